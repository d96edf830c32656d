// ComObject<T>: the reference count and module lock of one automation object.
//
// T is an automation class that implements its interfaces' members and answers
// `void* FindInterface(const IID&)` (null for interfaces it does not answer).
// ComObject<T> adds AddRef/Release (the object deletes itself at the last
// Release, after calling T::FinalRelease() if T has one: a class that runs threads
// stops them there, before any destructor changes the object under a running
// thread) and QueryInterface, and holds one module lock for the object's whole
// life: the lock is taken before T is constructed and given back after T's
// destructor has finished, so DllCanUnloadNow answers S_OK only once the object's
// teardown (its threads included) is complete.
//
// AddRef, Release and QueryInterface may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>

#include "vjm/Unknown.h"

namespace vjm::automation {

// The module's lock count: live objects plus factory locks.
void AddModuleLock();
void ReleaseModuleLock();
std::int32_t ModuleLocks();

class ModuleLockHolder {
  protected:
    ModuleLockHolder() { AddModuleLock(); }
    ~ModuleLockHolder() { ReleaseModuleLock(); }
    ModuleLockHolder(const ModuleLockHolder&) = delete;
    ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;
};

template <class T>
class ComObject final : private ModuleLockHolder, public T {
  public:
    template <class... Args>
    explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = T::FindInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return myReferences.fetch_add(1) + 1; }
    std::uint32_t Release() override {
        const std::uint32_t left = myReferences.fetch_sub(1) - 1;
        if (left == 0) {
            if constexpr (requires(const T& object) { object.IsOnOwnThread(); }) {
                // The last reference went inside a call on the object's own thread
                // (a sink letting go in an event): that thread is still in the call,
                // so another thread destroys the object once the call has returned.
                if (T::IsOnOwnThread()) {
                    std::thread([this] { Destroy(); }).detach();
                    return 0;
                }
            }
            Destroy();
        }
        return left;
    }

    // A new object asked for `iid`: S_OK and one reference in *object, or a failure
    // and null (the object is then destroyed again).
    template <class... Args>
    static HRESULT Create(const IID& iid, void** object, Args&&... args) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        auto* created = new (std::nothrow) ComObject<T>(std::forward<Args>(args)...);
        if (!created)
            return E_OUTOFMEMORY;
        created->AddRef();
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }

  private:
    void Destroy() {
        if constexpr (requires(T & object) { object.FinalRelease(); })
            T::FinalRelease();
        delete this;
    }

    ~ComObject() = default;
    std::atomic<std::uint32_t> myReferences{0};
};

}  // namespace vjm::automation
