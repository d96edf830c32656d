// ComPtr<T>: a smart pointer that holds one reference to a reference-counted object.
//
//   ComPtr<IVellJoystickHandler> handler;
//   CreateInstance("VellJoystickModule.VellJoystickHandler", handler);
//   ComPtr<IVellJoystick> joystick;
//   handler->GetJoystick(0, joystick.Put());
//   ComPtr<IDispatch> dispatch = joystick.As<IDispatch>();
//
// A ComPtr belongs to one thread at a time, like any value; the object it points
// to says which threads may call it.
#pragma once

#include <cstdint>
#include <utility>

#include "vjm/Unknown.h"

namespace vjm {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference.
    ComPtr(T* object) : myObject(object) {
        if (myObject)
            myObject->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.myObject) {}
    ComPtr(ComPtr&& other) noexcept : myObject(std::exchange(other.myObject, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(myObject, other.myObject);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Adopts a reference the caller already owns (no AddRef).
    static ComPtr Adopt(T* object) {
        ComPtr pointer;
        pointer.myObject = object;
        return pointer;
    }

    T* Get() const { return myObject; }
    T* operator->() const { return myObject; }
    T& operator*() const { return *myObject; }
    explicit operator bool() const { return myObject != nullptr; }

    void Reset() {
        if (T* object = std::exchange(myObject, nullptr))
            object->Release();
    }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(myObject, nullptr); }

    // Releases what is held and returns the address for an out parameter (T**).
    T** Put() {
        Reset();
        return &myObject;
    }
    // The same for out parameters typed void** (QueryInterface, CreateInstance).
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // QueryInterface for I; empty if the object does not answer I.
    template <class I>
    ComPtr<I> As() const {
        ComPtr<I> other;
        if (myObject)
            myObject->QueryInterface(I::kIid, other.PutVoid());
        return other;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.myObject == b.myObject; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.myObject == nullptr; }

  private:
    T* myObject = nullptr;
};

}  // namespace vjm
