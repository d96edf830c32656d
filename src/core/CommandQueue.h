// The priority queue of one command thread.
//
// Owns the commands it holds (those with deleteAfterUse) and destroys or completes
// them when it discards them: a discarded command with deleteAfterUse is destroyed;
// a discarded Request that its caller owns is completed with E_ABORT so that the
// waiting caller wakes up. Higher priorities run first; equal priorities run in the
// order pushed; priority 100 goes to the very front (last in, first out). At most
// 10000 commands are held: beyond that the back (lowest priority, newest) is dropped.
//
// Any thread may call any member; one internal lock serialises them and is never
// held while calling out (it is held while a discarded command is destroyed or a
// request's event is set). Destruction closes the queue first: from then on
// every operation finds nothing and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "core/CommandItem.h"
#include "platform/Result.h"

namespace vjm {

class CommandQueue {
  public:
    static constexpr std::int32_t kCapacity = 10000;

    CommandQueue() = default;
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // S_OK, or E_FAIL on a closed queue (an owned command is then destroyed, a
    // request is not completed). The caller must not pass null.
    HRESULT Push(CommandItem* command);

    // Removes and returns the front command (the caller owns it); null if empty or closed.
    CommandItem* Pop();
    // The front command without removing it; null if empty or closed. The pointer
    // stays valid only as long as nothing else pops or discards it.
    CommandItem* Peek();

    // Discards every queued command, front to back.
    void Clear();
    // Removes every occurrence of the pointer and disposes of the command; the count.
    // On a non-empty queue a caller-owned request is completed even if it was not
    // queued; on an empty or closed queue nothing happens at all.
    std::size_t Remove(CommandItem* command);
    // Discards every queued command with this id; the count.
    std::size_t RemoveById(std::uint32_t id);
    // Discards every queued framework command (10000, 10002, 10003, 10004) with this
    // id and key; 0 for any other id.
    std::size_t RemoveByIdAndKey(std::uint32_t id, std::uint32_t key);

    // Pop() for the command loop: none if the queue is empty or the front is a timed
    // command (10000) whose due time is not below threadClock. pausing tells whether
    // the command returned is the pause command (10001). Deciding under the queue's
    // lock keeps a concurrent discard from freeing the front while it is looked at.
    CommandItem* PopReady(std::int64_t threadClock, bool& pausing);

    std::size_t Size() const;
    bool IsEmpty() const { return Size() == 0; }

  private:
    std::size_t RemoveLocked(CommandItem* command);
    template <class Predicate>
    std::size_t RemoveIfLocked(Predicate matches);
    // Destroys an owned command that was found in the queue; completes a request.
    static void Dispose(CommandItem* command, bool found);

    mutable std::mutex myLock;
    std::deque<CommandItem*> myItems;  // front = next to run; guarded by myLock
    bool myClosed = false;             // guarded by myLock
    std::int32_t myCapacity = kCapacity;
};

}  // namespace vjm
