// The event commands an automation object posts to itself and fires from its own
// command thread: status changes (33) and errors (34). Buttons (31) and moves (32)
// travel as the joystick's ButtonCommand and MoveCommand, which carry the same fields.
//
// Created on the heap by a notification callback and owned by the queue once
// posted; touched by one thread at a time. Priority 20.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/CommandItem.h"
#include "platform/SharedText.h"

namespace vjm::automation {

constexpr std::uint32_t kButtonEventCommandId = 31;
constexpr std::uint32_t kMoveEventCommandId = 32;
constexpr std::uint32_t kStatusEventCommandId = 33;
constexpr std::uint32_t kErrorEventCommandId = 34;
constexpr std::uint32_t kJogEventCommandId = 36;

class StatusCommand : public CommandItem {
  public:
    StatusCommand(std::int32_t oldValue, std::int32_t newValue)
        : CommandItem(kStatusEventCommandId, kCommandPriority),
          oldStatus(oldValue),
          newStatus(newValue) {}
    void Describe(char* buffer, std::size_t size) const override {
        WriteDescription(buffer, size, "StatusCommand %d %d", oldStatus, newStatus);
    }
    std::int32_t oldStatus;
    std::int32_t newStatus;
};

class ErrorCommand : public CommandItem {
  public:
    // The info text arrives narrow (UTF-8) from the device object.
    ErrorCommand(HRESULT code, std::string_view info)
        : CommandItem(kErrorEventCommandId, kCommandPriority), errorCode(code), text(info) {}
    void Describe(char* buffer, std::size_t size) const override {
        WriteDescription(buffer, size, "ErrorCommand 0x%08x", static_cast<unsigned>(errorCode));
    }
    HRESULT errorCode;
    SharedText text;
};

}  // namespace vjm::automation
