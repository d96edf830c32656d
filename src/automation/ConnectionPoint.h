// The connection list of one event interface and the connection point over it.
//
// ConnectionList keeps the connected sinks in connection order, each with its
// cookie and one reference. Fire() calls every sink connected when the event
// starts, in that order, skipping any that has been disconnected meanwhile; a sink
// that fails does not stop the others. The list's lock is never held while a sink
// runs, so sinks may connect and disconnect (themselves too) while an event is
// being fired. Any thread may call any member.
//
// ConnectionPointFor<Events> is the IConnectionPoint a client reaches through the
// owner's FindConnectionPoint; it lives inside its owner and counts references on it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

#include "vjm/ComPtr.h"
#include "vjm/ConnectionPoint.h"

namespace vjm::automation {

class ConnectionList {
  public:
    ConnectionList() = default;
    ConnectionList(const ConnectionList&) = delete;
    ConnectionList& operator=(const ConnectionList&) = delete;

    // A non-zero cookie for the new connection.
    std::uint32_t Add(ComPtr<IDispatch> sink);
    // False if the cookie is not connected.
    bool Remove(std::uint32_t cookie);
    // Releases every sink.
    void Clear();
    bool IsEmpty() const;

    // S_OK with no sink, else the result of the last sink called.
    // `open` (if given) is asked before each sink: once it says no (the object was
    // closed by an earlier sink), the rest of the sinks are skipped.
    HRESULT Fire(DISPID dispId, std::span<const Variant> args,
                 const std::function<bool()>& open = nullptr);

  private:
    struct Connection {
        std::uint32_t cookie;
        ComPtr<IDispatch> sink;
    };
    bool IsConnected(std::uint32_t cookie) const;

    mutable std::mutex myLock;
    std::vector<Connection> myConnections;  // guarded by myLock
    std::uint32_t myLastCookie = 0;         // guarded by myLock
};

template <class Events>
class ConnectionPointFor final : public IConnectionPoint {
  public:
    explicit ConnectionPointFor(IUnknown& owner) : myOwner(owner) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IUnknown::kIid || iid == IConnectionPoint::kIid) {
            *object = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return myOwner.AddRef(); }
    std::uint32_t Release() override { return myOwner.Release(); }

    HRESULT GetConnectionInterface(IID* iid) override {
        if (!iid)
            return E_POINTER;
        *iid = Events::kIid;
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override {
        if (!cookie)
            return E_POINTER;
        *cookie = 0;
        if (!sink)
            return E_POINTER;
        ComPtr<IDispatch> dispatch;
        void* typed = nullptr;
        if (Succeeded(sink->QueryInterface(Events::kIid, &typed)) && typed) {
            dispatch = ComPtr<IDispatch>::Adopt(static_cast<Events*>(typed));
        } else if (Succeeded(sink->QueryInterface(IDispatch::kIid, &typed)) && typed) {
            dispatch = ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(typed));
        } else {
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = myList.Add(std::move(dispatch));
        return S_OK;
    }
    HRESULT Unadvise(std::uint32_t cookie) override {
        return myList.Remove(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
    }

    ConnectionList& List() { return myList; }

  private:
    IUnknown& myOwner;
    ConnectionList myList;
};

}  // namespace vjm::automation
