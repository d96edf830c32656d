/*
 * Keeps the pending commands in one deque sorted by priority, from which the command loop takes
 * the front. Push finds the place on insertion, so popping needs no search. Commands discarded by
 * Clear, the Remove methods, overflow or destruction end in Dispose, which deletes an owned
 * command or completes a request. The methods with Locked in their name expect myLock to be held
 * already, as the mutex is not recursive.
 */
#include "core/CommandQueue.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vjm {

CommandQueue::~CommandQueue() {
    std::lock_guard<std::mutex> lock(myLock);
    myClosed = true;
    while (!myItems.empty()) RemoveLocked(myItems.front());
}

HRESULT CommandQueue::Push(CommandItem* command) {
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed || myCapacity <= 0) {
        if (command->deleteAfterUse)
            delete command;
        return E_FAIL;
    }
    // Priority 100 skips the walk, so the newest goes first. Otherwise, pushing 50 onto 99, 20, 20
    // passes both 20s and stops behind 99.
    if (command->priority == kFrontPriority) {
        myItems.push_front(command);
    } else {
        // Walk from the back past every command of lower priority: equal priorities
        // keep the order in which they were pushed.
        auto position = myItems.end();
        while (position != myItems.begin() && command->Compare(*(position - 1)) > 0) --position;
        myItems.insert(position, command);
    }
    while (myItems.size() > static_cast<std::size_t>(myCapacity)) RemoveLocked(myItems.back());
    // Also returned when the new command was itself dropped as the back, so the caller must not
    // use an owned command after Push.
    return S_OK;
}

CommandItem* CommandQueue::Pop() {
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed || myItems.empty())
        return nullptr;
    CommandItem* front = myItems.front();
    myItems.pop_front();
    return front;
}

CommandItem* CommandQueue::PopReady(std::int64_t threadClock, bool& pausing) {
    pausing = false;
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed || myItems.empty())
        return nullptr;
    CommandItem* front = myItems.front();
    if (front->id == kTimedCommandId) {
        auto* timed = dynamic_cast<TimedCommand*>(front);
        // A due time of 500 is held at clock 500 and released at 501. A held front also holds back
        // the commands behind it.
        if (timed != nullptr && timed->dueTime >= threadClock)
            return nullptr;
    }
    pausing = front->id == kPauseCommandId;
    myItems.pop_front();
    return front;
}

CommandItem* CommandQueue::Peek() {
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed || myItems.empty())
        return nullptr;
    return myItems.front();
}

void CommandQueue::Clear() {
    std::lock_guard<std::mutex> lock(myLock);
    while (!myClosed && !myItems.empty()) RemoveLocked(myItems.front());
}

std::size_t CommandQueue::Remove(CommandItem* command) {
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed || myItems.empty() || command == nullptr)
        return 0;
    return RemoveLocked(command);
}

void CommandQueue::Dispose(CommandItem* command, bool found) {
    // A command that was not found is not deleted, since the queue does not own it.
    if (found && command->deleteAfterUse) {
        delete command;
    } else if (Request* request = AsRequest(command)) {
        request->Abort();
    }
}

template <class Predicate>
std::size_t CommandQueue::RemoveIfLocked(Predicate matches) {
    // One pass: take the matches out in queue order, then dispose of each command
    // once, however often it was queued.
    std::vector<CommandItem*> removed;
    // With A, B, A, C and A matching, B and C move forward, A is collected twice but disposed of
    // once, and 2 is returned.
    auto kept = myItems.begin();
    for (auto it = myItems.begin(); it != myItems.end(); ++it) {
        if (matches(*it))
            removed.push_back(*it);
        else
            *kept++ = *it;
    }
    myItems.erase(kept, myItems.end());
    std::unordered_set<CommandItem*> disposed;
    for (CommandItem* command : removed) {
        if (disposed.insert(command).second)
            Dispose(command, true);
    }
    return removed.size();
}

std::size_t CommandQueue::RemoveLocked(CommandItem* command) {
    // Takes out every occurrence of the pointer, so no dangling copy stays queued once Dispose has
    // deleted the command.
    const auto first = std::remove(myItems.begin(), myItems.end(), command);
    const std::size_t count = static_cast<std::size_t>(myItems.end() - first);
    myItems.erase(first, myItems.end());
    Dispose(command, count > 0);
    return count;
}

std::size_t CommandQueue::RemoveById(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed)
        return 0;
    return RemoveIfLocked([id](const CommandItem* item) { return item->id == id; });
}

std::size_t CommandQueue::RemoveByIdAndKey(std::uint32_t id, std::uint32_t key) {
    if (id != kTimedCommandId && id != kRequestCommandId && id != kSetCommandId &&
        id != kKeyedCommandId)
        return 0;
    std::lock_guard<std::mutex> lock(myLock);
    if (myClosed)
        return 0;
    // An empty Key() equals no number, so an item whose type does not match its id stays queued.
    return RemoveIfLocked(
        [id, key](const CommandItem* item) { return item->id == id && item->Key() == key; });
}

std::size_t CommandQueue::Size() const {
    std::lock_guard<std::mutex> lock(myLock);
    return myClosed ? 0 : myItems.size();
}

}  // namespace vjm
