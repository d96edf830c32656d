/*
 * Keeps the sinks in a vector under one mutex and does whatever may run a sink's code, calling or
 * releasing it, outside that mutex. Remove, Clear and Fire first move or copy entries out under
 * the lock. Without this, a sink calling back into the list would lock a std::mutex its own thread
 * already holds.
 */
#include "automation/ConnectionPoint.h"

#include <algorithm>

namespace vjm::automation {

std::uint32_t ConnectionList::Add(ComPtr<IDispatch> sink) {
    std::lock_guard<std::mutex> lock(myLock);
    // Skips zero on wrap-around: after 4294967295 the increment gives 0, and the second one makes
    // the cookie 1.
    if (++myLastCookie == 0)
        ++myLastCookie;
    myConnections.push_back({myLastCookie, std::move(sink)});
    return myLastCookie;
}

bool ConnectionList::Remove(std::uint32_t cookie) {
    ComPtr<IDispatch> released;  // released after the lock: a sink may run code there
    std::lock_guard<std::mutex> lock(myLock);
    const auto found = std::find_if(myConnections.begin(), myConnections.end(),
                                    [&](const Connection& c) { return c.cookie == cookie; });
    if (found == myConnections.end())
        return false;
    released = std::move(found->sink);
    myConnections.erase(found);
    return true;
}

void ConnectionList::Clear() {
    std::vector<Connection> released;
    {
        std::lock_guard<std::mutex> lock(myLock);
        released.swap(myConnections);
    }
}

bool ConnectionList::IsEmpty() const {
    std::lock_guard<std::mutex> lock(myLock);
    return myConnections.empty();
}

bool ConnectionList::IsConnected(std::uint32_t cookie) const {
    std::lock_guard<std::mutex> lock(myLock);
    return std::any_of(myConnections.begin(), myConnections.end(),
                       [&](const Connection& c) { return c.cookie == cookie; });
}

HRESULT ConnectionList::Fire(DISPID dispId, std::span<const Variant> args,
                             const std::function<bool()>& open) {
    std::vector<Connection> snapshot;
    {
        std::lock_guard<std::mutex> lock(myLock);
        // The copy holds its own reference to each sink, so a sink removed during the event stays
        // alive until the loop ends.
        snapshot = myConnections;
    }
    HRESULT last = S_OK;
    for (const Connection& connection : snapshot) {
        if (open && !open())
            break;
        // With sinks 1, 2 and 3, if sink 1 disconnects 2, only 1 and 3 are called. A sink added
        // meanwhile waits for the next event.
        if (!IsConnected(connection.cookie))
            continue;
        // Each sink gets its own copy: a sink may change the arguments it is given.
        std::vector<Variant> copy(args.begin(), args.end());
        last = connection.sink->Invoke(dispId, DISPATCH_METHOD, copy, nullptr, nullptr);
    }
    return last;
}

}  // namespace vjm::automation
