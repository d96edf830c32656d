/*
 * Orders, describes and identifies the commands that pass through the queue. CommandQueue::Push
 * places a command by Compare, and its removal methods select by id and Key. The Describe versions
 * format through WriteDescription, and AsRequest lets the queue and the command loop tell a
 * request with a waiting caller from an ordinary command.
 */
#include "core/CommandItem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vjm {

std::int32_t CommandItem::Compare(const CommandItem* other) const {
    if (other == nullptr)
        return 1;
    // In 64 bits: extreme priorities must not overflow into the wrong sign.
    const std::int64_t difference = std::int64_t{priority} - std::int64_t{other->priority};
    // Clamped before narrowing: 2147483647 against -1 differs by 2147483648, which becomes
    // 2147483647 and so stays positive.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(difference, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

void CommandItem::WriteDescription(char* buffer, std::size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so 300 becomes 255 here; a buffer of 10 then
    // lowers it to 9, leaving room for the terminator.
    std::size_t length = written < 0 ? 0 : std::min<std::size_t>(written, sizeof text - 1);
    length = std::min(length, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void CommandItem::Describe(char* buffer, std::size_t size) const {
    WriteDescription(buffer, size, "Command %d with priority %d", static_cast<int>(id), priority);
}

void PauseCommand::Describe(char* buffer, std::size_t size) const {
    WriteDescription(buffer, size, "PauseCommand with priority %d", priority);
}

void Request::Describe(char* buffer, std::size_t size) const {
    WriteDescription(buffer, size, "Request %d with priority %d. Result: %d",
                     static_cast<int>(requestId), priority, static_cast<int>(result));
}

void Request::Abort() {
    // Stored before the event is set, because the woken caller reads result at once.
    result = E_ABORT;
    doneEvent.Set();
}

std::optional<std::uint32_t> CommandItem::Key() const {
    // id is a public field and may not fit the object's type, so each cast is checked; a mismatch
    // ends in nullopt.
    switch (id) {
        case kTimedCommandId:
            if (auto* timed = dynamic_cast<const TimedCommand*>(this))
                return timed->key;
            break;
        case kRequestCommandId:
            if (auto* request = dynamic_cast<const Request*>(this))
                return request->requestId;
            break;
        case kSetCommandId:
            if (auto* set = dynamic_cast<const SetCommand*>(this))
                return set->propertyId;
            break;
        case kKeyedCommandId:
            if (auto* keyed = dynamic_cast<const KeyedCommand*>(this))
                return keyed->key;
            break;
        default:
            break;
    }
    return std::nullopt;
}

Request* AsRequest(CommandItem* command) {
    if (command == nullptr || command->id != kRequestCommandId)
        return nullptr;
    return dynamic_cast<Request*>(command);
}

}  // namespace vjm
