// Command objects that other threads hand to a command thread (MainThread).
//
// A command is created on the heap by its poster and handed over by pointer; from
// the moment a queue accepts it until it has been executed or discarded, the queue
// and then the command thread own it and destroy it (deleteAfterUse true, the
// default). A Request is the exception: its caller builds it (usually on its own
// stack), MainThread::SendRequest clears deleteAfterUse, and the caller waits on
// doneEvent and reads result and the value fields afterwards.
//
// Commands carry no lock: a command is touched by one thread at a time (poster,
// then queue under its lock, then the command thread). A Request's fields are
// written by the command thread before doneEvent is set and read by the caller
// after its wait returned.
//
// Framework ids are 10000 and above; every other command id is below 100 and
// belongs to the object that executes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Event.h"
#include "platform/Result.h"
#include "platform/SharedText.h"

namespace vjm {

// Framework command ids.
constexpr std::uint32_t kTimedCommandId = 10000;  // run once the thread clock passed its due time
constexpr std::uint32_t kPauseCommandId = 10001;
constexpr std::uint32_t kRequestCommandId = 10002;
constexpr std::uint32_t kSetCommandId = 10003;
constexpr std::uint32_t kKeyedCommandId = 10004;

// Request kinds (Request::requestId).
constexpr std::uint32_t kPauseRequestId = 10001;
constexpr std::uint32_t kConfigurationRequestId = 121;
constexpr std::uint32_t kGetRequestId = 20001;

// Priorities: every command and request uses 20, the pause command 99. A command
// of priority 100 jumps to the very front of the queue (last in, first out).
constexpr std::int32_t kCommandPriority = 20;
constexpr std::int32_t kPausePriority = 99;
constexpr std::int32_t kFrontPriority = 100;

// Shared property ids of the device objects (SetCommand / GetRequest).
constexpr std::uint32_t kPropertyStatus = 2;
constexpr std::uint32_t kPropertyPollInterval = 7;
constexpr std::uint32_t kPropertyId = 14;

class CommandItem {
  public:
    CommandItem(std::uint32_t commandId, std::int32_t commandPriority)
        : id(commandId), priority(commandPriority) {}
    virtual ~CommandItem() = default;
    CommandItem(const CommandItem&) = delete;
    CommandItem& operator=(const CommandItem&) = delete;

    // S_OK; MainThread::Post refuses a command whose Validate() is negative.
    virtual HRESULT Validate() { return S_OK; }

    // Positive if this command runs before `other` (higher priority); 1 if other is null.
    virtual std::int32_t Compare(const CommandItem* other) const;

    // One-line description, cut to size - 1 characters and always terminated.
    // A size of 0 writes nothing.
    virtual void Describe(char* buffer, std::size_t size) const;

    // The key of a framework command (ids 10000, 10002, 10003, 10004): the timed or
    // keyed command's key, a Request's requestId, a SetCommand's propertyId. None for
    // any other command (or one whose id does not match its type).
    std::optional<std::uint32_t> Key() const;

    std::uint32_t id;
    std::int32_t priority;
    bool deleteAfterUse = true;

  protected:
    // Formats into the buffer as Describe() promises.
    static void WriteDescription(char* buffer, std::size_t size, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
};

// Pauses the command thread that takes it.
class PauseCommand : public CommandItem {
  public:
    PauseCommand() : CommandItem(kPauseCommandId, kPausePriority) {}
    void Describe(char* buffer, std::size_t size) const override;
};

// Runs only once the thread clock has passed dueTime (thread-clock milliseconds).
class TimedCommand : public CommandItem {
  public:
    TimedCommand(std::int32_t commandPriority, std::uint32_t commandKey, std::int64_t due)
        : CommandItem(kTimedCommandId, commandPriority), key(commandKey), dueTime(due) {}
    std::uint32_t key;
    std::int64_t dueTime;
};

// A command with a key that PostReplace matches.
class KeyedCommand : public CommandItem {
  public:
    KeyedCommand(std::int32_t commandPriority, std::uint32_t commandKey)
        : CommandItem(kKeyedCommandId, commandPriority), key(commandKey) {}
    std::uint32_t key;
};

// A synchronous command: the caller waits on doneEvent (see MainThread::SendRequest).
class Request : public CommandItem {
  public:
    explicit Request(std::uint32_t kind)
        : CommandItem(kRequestCommandId, kCommandPriority), requestId(kind) {}
    void Describe(char* buffer, std::size_t size) const override;

    // Completes the request as abandoned: result E_ABORT, doneEvent signalled.
    void Abort();

    std::uint32_t requestId;
    HRESULT result = E_ABORT;
    Event doneEvent{Event::Mode::kManualReset};
};

// The value fields of a property; which one counts depends on the property.
struct PropertyValue {
    SharedText stringValue;
    std::int32_t intValue = 0;
    bool boolValue = false;
};

// Sets one property of a device object.
class SetCommand : public CommandItem, public PropertyValue {
  public:
    explicit SetCommand(std::uint32_t property)
        : CommandItem(kSetCommandId, kCommandPriority), propertyId(property) {}
    SetCommand(std::uint32_t property, std::int32_t value) : SetCommand(property) {
        intValue = value;
    }
    SetCommand(std::uint32_t property, SharedText value) : SetCommand(property) {
        stringValue = std::move(value);
    }

    std::uint32_t propertyId;
};

// Reads one property of a device object into the value field that the property uses.
// Built on the caller's stack (deleteAfterUse is false from the start).
class GetRequest : public Request, public PropertyValue {
  public:
    explicit GetRequest(std::uint32_t property) : Request(kGetRequestId), propertyId(property) {
        deleteAfterUse = false;
    }

    std::uint32_t propertyId;
};

// Asks a joystick for the configuration record of one axis. The record belongs to
// the caller and its type to the joystick; `configuration` points at it.
class ConfigurationRequest : public Request {
  public:
    ConfigurationRequest(std::uint32_t axisIndex, void* record)
        : Request(kConfigurationRequestId), axis(axisIndex), configuration(record) {}

    template <class Record>
    Record* ConfigurationAs() const {
        return static_cast<Record*>(configuration);
    }

    std::uint32_t axis;
    void* configuration;
};

// The Request behind a command, or null if the command is not one (id 10002).
Request* AsRequest(CommandItem* command);

}  // namespace vjm
