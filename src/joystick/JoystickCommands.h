// The commands a Joystick executes, with their ids and the joystick's property ids.
//
// Commands are created on the heap by their poster and owned by the joystick's
// queue once posted (see core/CommandItem.h); each is touched by one thread at a
// time. All have priority 20.
#pragma once

#include <cstdint>
#include <memory>

#include "core/CommandItem.h"
#include "joystick/AxisConfiguration.h"
#include "joystick/MoveValues.h"
#include "platform/SharedText.h"
#include "platform/WindowSystem.h"

namespace vjm {

constexpr std::uint32_t kConfigurationCommandId = 21;
constexpr std::uint32_t kMapAxisCommandId = 24;
constexpr std::uint32_t kActivateCommandId = 25;
constexpr std::uint32_t kDeactivateCommandId = 26;
constexpr std::uint32_t kCooperativeLevelCommandId = 27;
constexpr std::uint32_t kButtonCommandId = 31;
constexpr std::uint32_t kMoveCommandId = 32;
constexpr std::uint32_t kAcquiredCommandId = 40;      // the controller has become readable
constexpr std::uint32_t kLostCommandId = 41;          // focus lost or acquisition failed
constexpr std::uint32_t kNotConnectedCommandId = 42;  // reading the state failed
constexpr std::uint32_t kMoveSentCommandId = 51;
constexpr std::uint32_t kSendErrorCommandId = 52;
constexpr std::uint32_t kSetJoystickProxyCommandId = 53;

// Joystick properties (besides status 2, poll interval 7 and id 14 of CommandItem.h).
constexpr std::uint32_t kPropertyNetworkTimeout = 6;
constexpr std::uint32_t kPropertyPtzControlUrl = 8;
constexpr std::uint32_t kPropertyUsername = 9;
constexpr std::uint32_t kPropertyPassword = 10;
constexpr std::uint32_t kPropertyShowLoginDialog = 15;

// Cooperative flags the automation layer passes: foreground required, or not.
constexpr std::uint32_t kCooperativeFlagsForeground = 6;
constexpr std::uint32_t kCooperativeFlagsBackground = 10;

// A plain command of one of the ids without fields (25, 26, 40, 41, 42).
inline CommandItem* NewPlainCommand(std::uint32_t id) {
    return new CommandItem(id, kCommandPriority);
}

class ConfigurationCommand : public CommandItem {
  public:
    ConfigurationCommand(std::uint32_t axisIndex, const AxisConfiguration& record)
        : CommandItem(kConfigurationCommandId, kCommandPriority),
          axis(axisIndex),
          configuration(std::make_unique<AxisConfiguration>(record)) {}
    std::uint32_t axis;
    std::unique_ptr<AxisConfiguration> configuration;  // an owned copy
};

class MapAxisCommand : public CommandItem {
  public:
    MapAxisCommand(std::uint32_t joystick, std::uint32_t camera)
        : CommandItem(kMapAxisCommandId, kCommandPriority),
          joystickAxis(joystick),
          cameraAxis(camera) {}
    std::uint32_t joystickAxis;
    std::uint32_t cameraAxis;
};

class CooperativeLevelCommand : public CommandItem {
  public:
    CooperativeLevelCommand(WindowHandle parent, std::uint32_t cooperativeFlags)
        : CommandItem(kCooperativeLevelCommandId, kCommandPriority),
          window(parent),
          flags(cooperativeFlags) {}
    WindowHandle window;
    std::uint32_t flags;
};

class ButtonCommand : public CommandItem {
  public:
    ButtonCommand(std::int32_t index, std::int32_t pressed)
        : CommandItem(kButtonCommandId, kCommandPriority), button(index), state(pressed) {}
    void Describe(char* buffer, std::size_t size) const override {
        WriteDescription(buffer, size, "ButtonCommand %d %d", button, state);
    }
    std::int32_t button;
    std::int32_t state;  // 1 pressed, 0 released
};

class MoveCommand : public CommandItem {
  public:
    MoveCommand(std::uint32_t changeMask, std::int32_t x, std::int32_t y, std::int32_t z)
        : CommandItem(kMoveCommandId, kCommandPriority), move{changeMask, {x, y, z}} {}
    void Describe(char* buffer, std::size_t size) const override {
        WriteDescription(buffer, size, "MoveCommand %u %d %d %d", move.changeMask, move.value[0],
                         move.value[1], move.value[2]);
    }
    MoveValues move;
};

class MoveSentCommand : public CommandItem {
  public:
    MoveSentCommand(std::int32_t panSpeed, std::int32_t tiltSpeed, std::int32_t zoomSpeed)
        : CommandItem(kMoveSentCommandId, kCommandPriority),
          pan(panSpeed),
          tilt(tiltSpeed),
          zoom(zoomSpeed) {}
    std::int32_t pan;
    std::int32_t tilt;
    std::int32_t zoom;
};

class SendErrorCommand : public CommandItem {
  public:
    explicit SendErrorCommand(SharedText errorText)
        : CommandItem(kSendErrorCommandId, kCommandPriority), text(std::move(errorText)) {}
    SharedText text;
};

class SetJoystickProxyCommand : public CommandItem {
  public:
    SetJoystickProxyCommand(SharedText name, SharedText user, SharedText secret)
        : CommandItem(kSetJoystickProxyCommandId, kCommandPriority),
          proxyName(std::move(name)),
          userName(std::move(user)),
          password(std::move(secret)) {}
    SharedText proxyName;
    SharedText userName;
    SharedText password;
};

}  // namespace vjm
