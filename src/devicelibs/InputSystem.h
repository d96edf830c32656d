// The input-system interface through which joysticks are found and read.
//
// Shaped like DirectInput 8: an InputSystem enumerates the attached game
// controllers and creates an InputDevice for one of them by its instance GUID; the
// device lists its objects (axes, buttons), takes an axis range, describes itself,
// is acquired and polled, and hands out its state in the 272-byte layout of the
// DirectInput joystick state. Backends: evdev (real controllers) and sim (a
// scenario file or a test). CreateInputSystem() picks one for the process.
//
//   std::unique_ptr<InputSystem> input;
//   if (Succeeded(CreateInputSystem(input)))
//       input->EnumDevices(kDeviceClassGameController, kEnumAttachedOnly,
//                          [&](const InputDeviceInstance& d) { ...; return true; });
//
// Threads: an InputSystem is used by the thread that enumerates. An InputDevice is
// read by one poll thread at a time, configured by its owner's command thread while
// the poll thread is paused, and RunControlPanel may come from any thread at any
// time: backends make each device safe for such concurrent calls. A device does
// not depend on the InputSystem that created it and may outlive it; destroying
// the device releases it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Guid.h"
#include "platform/Result.h"
#include "platform/WindowSystem.h"

namespace vjm {

// EnumDevices: device class and flags.
constexpr std::uint32_t kDeviceClassGameController = 4;
constexpr std::uint32_t kEnumAttachedOnly = 1;

// EnumObjects: object-type filter (all objects).
constexpr std::uint32_t kObjectsAll = 0;

// Object type word: the low byte is the kind, bits 8-23 the instance number; the
// whole word is the object id used by SetAxisRange.
constexpr std::uint32_t kObjectRelativeAxis = 0x01;
constexpr std::uint32_t kObjectAbsoluteAxis = 0x02;
constexpr std::uint32_t kObjectAxis = kObjectRelativeAxis | kObjectAbsoluteAxis;
constexpr std::uint32_t kObjectPushButton = 0x04;
constexpr std::uint32_t kObjectToggleButton = 0x08;
constexpr std::uint32_t kObjectButton = kObjectPushButton | kObjectToggleButton;
constexpr std::uint32_t kObjectPov = 0x10;
constexpr std::uint32_t MakeObjectType(std::uint32_t kind, std::uint32_t instance) {
    return kind | ((instance & 0xFFFFu) << 8);
}

// SetCooperativeLevel flags.
constexpr std::uint32_t kCooperativeExclusive = 1;
constexpr std::uint32_t kCooperativeNonExclusive = 2;
constexpr std::uint32_t kCooperativeForeground = 4;
constexpr std::uint32_t kCooperativeBackground = 8;

// Device results (DirectInput's values).
constexpr HRESULT kInputNoEffect = S_FALSE;  // poll not needed
constexpr HRESULT kInputErrNotAcquired = MakeResult(0x8007000Cu);
constexpr HRESULT kInputErrInputLost = MakeResult(0x8007001Eu);
constexpr HRESULT kInputErrUnplugged = MakeResult(0x80040209u);
constexpr HRESULT kInputErrDeviceNotRegistered = MakeResult(0x80040154u);

// Object type GUIDs.
constexpr Guid kGuidXAxis{
    0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidYAxis{
    0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidZAxis{
    0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidRzAxis{
    0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidSlider{
    0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidButton{
    0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidPov{
    0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidRxAxis{
    0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr Guid kGuidRyAxis{
    0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The instance description of one device (EnumDevices, GetDeviceInfo). Names are UTF-8.
struct InputDeviceInstance {
    Guid instanceGuid;
    Guid productGuid;
    std::string instanceName;
    std::string productName;
};

// One object of a device (EnumObjects).
struct InputDeviceObject {
    Guid typeGuid;           // kGuidXAxis, kGuidButton, ...
    std::uint32_t type = 0;  // type word, also the object id
    std::string name;
};

// The 272-byte joystick state (the layout of DirectInput's DIJOYSTATE2). A button
// is pressed while the high bit of its byte is set; a centred POV reads 0xFFFFFFFF.
struct JoystickState {
    std::int32_t x, y, z, rx, ry, rz;
    std::int32_t slider[2];
    std::uint32_t pov[4];
    std::uint8_t buttons[128];
    std::int32_t velocityX, velocityY, velocityZ, angularVelocityX, angularVelocityY,
        angularVelocityZ;
    std::int32_t velocitySlider[2];
    std::int32_t accelerationX, accelerationY, accelerationZ, angularAccelerationX,
        angularAccelerationY, angularAccelerationZ;
    std::int32_t accelerationSlider[2];
    std::int32_t forceX, forceY, forceZ, torqueX, torqueY, torqueZ;
    std::int32_t forceSlider[2];
};
static_assert(sizeof(JoystickState) == 272, "the joystick state is 272 bytes");
constexpr std::uint8_t kButtonPressed = 0x80;

// The data formats a device can be given; the system uses only the joystick state.
enum class InputDataFormat { kJoystickState };

class InputDevice {
  public:
    virtual ~InputDevice() = default;  // releases the device

    // Calls `callback` for each object of the kinds in `typeFilter` (kObjectsAll:
    // every object); the enumeration stops early when the callback returns false.
    // The callback may call SetAxisRange on this device.
    virtual HRESULT EnumObjects(const std::function<bool(const InputDeviceObject&)>& callback,
                                std::uint32_t typeFilter) = 0;
    // Sets the range of the axis with this object id; positions then run from
    // `minimum` to `maximum`. Fails for an object id that is not an axis.
    virtual HRESULT SetAxisRange(std::uint32_t objectId, std::int32_t minimum,
                                 std::int32_t maximum) = 0;
    virtual HRESULT GetDeviceInfo(InputDeviceInstance& info) = 0;
    virtual HRESULT SetDataFormat(InputDataFormat format) = 0;
    virtual HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) = 0;
    // Non-negative while the device can be read (kInputNoEffect if it needs no poll);
    // kInputErrNotAcquired before Acquire, kInputErrInputLost once it is gone.
    virtual HRESULT Poll() = 0;
    // Non-negative if the device is (again) acquired.
    virtual HRESULT Acquire() = 0;
    // Fills `state` with the current state; negative if the device cannot be read.
    virtual HRESULT GetDeviceState(JoystickState& state) = 0;
    // Shows the device's settings to the user; without a settings panel S_FALSE.
    virtual HRESULT RunControlPanel(WindowHandle owner, std::uint32_t flags) = 0;
};

class InputSystem {
  public:
    virtual ~InputSystem() = default;

    // Calls `callback` for each device of `deviceClass` (kEnumAttachedOnly: only
    // attached ones); stops early when the callback returns false. The callback may
    // call CreateDevice on this system.
    virtual HRESULT EnumDevices(
        std::uint32_t deviceClass, std::uint32_t flags,
        const std::function<bool(const InputDeviceInstance&)>& callback) = 0;
    // Creates the device of this instance GUID; negative (and `device` empty) if
    // there is none or it cannot be opened.
    virtual HRESULT CreateDevice(const Guid& instanceGuid,
                                 std::unique_ptr<InputDevice>& device) = 0;
};

// Creates the process's input system: the simulated one when VJM_SIMULATION names
// a scenario file, else evdev. S_OK and `system` set, or a failure (a scenario that
// cannot be read or evdev not available) with the reason in the log.
HRESULT CreateInputSystem(std::unique_ptr<InputSystem>& system);

// Replaces what CreateInputSystem creates (tests); an empty factory restores the
// choice by environment. Any thread.
using InputSystemFactory = std::function<std::unique_ptr<InputSystem>()>;
void SetInputSystemFactory(InputSystemFactory factory);

}  // namespace vjm
