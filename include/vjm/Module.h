// Creating the library's objects, and the module's life.
//
// The six classes are created by name: by ProgID (either form, exactly as
// registered, e.g. "VellJoystickModule.VellJoystickHandler" or
// "VellJoystickModule.VellJoystickHandle.1"), by class id text (with or without
// braces, either letter case), or by class name ("CVellJoystickHandler" or
// "VellJoystickHandler"); names are matched in any letter case, as the registry
// matched them.
//
//   ComPtr<IVellJoystickHandler> handler;
//   HRESULT hr = CreateInstance("VellJoystickModule.VellJoystickHandler", handler);
//
// All functions here may be called from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "vjm/ComPtr.h"
#include "vjm/Unknown.h"

namespace vjm {

// A class's factory, as DllGetClassObject hands it out.
class IClassFactory : public IUnknown {
  public:
    static constexpr IID kIid = MakeUuid("00000001-0000-0000-C000-000000000046");

    // `outer` must be null: the classes are not aggregated (CLASS_E_NOAGGREGATION).
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    // Keeps the module loaded while locked; calls nest.
    virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

// S_OK and a new object answering `iid`; CO_E_CLASSSTRING for a name that is no
// class, CLASS_E_CLASSNOTAVAILABLE for a class id that is not one of the six,
// E_NOINTERFACE if the class does not answer `iid`.
HRESULT CreateInstance(std::string_view name, const IID& iid, void** object);
HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** object);

template <class Interface>
HRESULT CreateInstance(std::string_view name, ComPtr<Interface>& object) {
    return CreateInstance(name, Interface::kIid, object.PutVoid());
}
template <class Interface>
HRESULT CreateInstance(const CLSID& clsid, ComPtr<Interface>& object) {
    return CreateInstance(clsid, Interface::kIid, object.PutVoid());
}

// The class's factory (IClassFactory); CLASS_E_CLASSNOTAVAILABLE for another id.
HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object);

// S_FALSE while any object of the six classes lives or a factory is locked, S_OK
// otherwise.
HRESULT DllCanUnloadNow();
inline HRESULT CanUnloadNow() {
    return DllCanUnloadNow();
}

// Live objects plus factory locks.
std::int32_t ModuleLockCount();

// There is no system registry of classes to write on this platform: both answer
// S_OK and change nothing. TypeLibrary.h lists what a registration would hold.
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();

}  // namespace vjm
