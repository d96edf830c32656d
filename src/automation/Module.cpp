// The module: its lock count, the class factories and creation by name or class id.
#include "vjm/Module.h"

#include <atomic>

#include "automation/Classes.h"
#include "automation/ComObject.h"
#include "vjm/Ids.h"
#include "vjm/TypeLibrary.h"

namespace vjm {

namespace automation {

namespace {
// Atomic because clients may lock and unlock from different threads; DllCanUnloadNow compares it
// with zero.
std::atomic<std::int32_t> theModuleLocks{0};
}  // namespace

void AddModuleLock() {
    theModuleLocks.fetch_add(1);
}
void ReleaseModuleLock() {
    // Must pair with one earlier AddModuleLock. A surplus call takes the count below zero, which
    // DllCanUnloadNow also answers with S_FALSE.
    theModuleLocks.fetch_sub(1);
}
std::int32_t ModuleLocks() {
    // A snapshot: another thread may change the count before the caller acts on it.
    return theModuleLocks.load();
}

namespace {

using Creator = HRESULT (*)(const IID&, void**);

// One factory per class, kept for the life of the module; its references do not
// count, its locks do.
class ClassFactory final : public IClassFactory {
  public:
    explicit ClassFactory(Creator creator) : myCreator(creator) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both ids get the same pointer. No reference is taken here because the factories are
        // static objects that no count keeps alive.
        if (iid == IUnknown::kIid || iid == IClassFactory::kIid) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed values that never reach zero, so a client's final Release destroys nothing.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Aggregation is refused after the result was cleared, so the caller is left with null and
        // not a stale pointer.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return myCreator(iid, object);
    }
    // Both directions use the one module-wide count, so a lock taken through one factory also
    // holds the other classes.
    HRESULT LockServer(bool lock) override {
        if (lock)
            AddModuleLock();
        else
            ReleaseModuleLock();
        return S_OK;
    }

  private:
    const Creator myCreator;
};

// A new class needs a factory here, a branch in FactoryOf and, to be created by name, an entry in
// typelib's kClasses.
ClassFactory theJoystickHandlerFactory(&CreateVellJoystickHandler);
ClassFactory theJoystickFactory(&CreateVellJoystick);
ClassFactory theJogDialHandlerFactory(&CreateVellJogDialHandler);
ClassFactory theJogDialFactory(&CreateVellJogDial);
ClassFactory theKeyPadHandlerFactory(&CreateVellKeyPadHandler);
ClassFactory theKeyPadFactory(&CreateVellKeyPad);

// Returns null for an unknown class id; both callers turn that into CLASS_E_CLASSNOTAVAILABLE.
ClassFactory* FactoryOf(const CLSID& clsid) {
    if (clsid == CLSID_VellJoystickHandler)
        return &theJoystickHandlerFactory;
    if (clsid == CLSID_VellJoystick)
        return &theJoystickFactory;
    if (clsid == CLSID_VellJogDialHandler)
        return &theJogDialHandlerFactory;
    if (clsid == CLSID_VellJogDial)
        return &theJogDialFactory;
    if (clsid == CLSID_VellKeyPadHandler)
        return &theKeyPadHandlerFactory;
    if (clsid == CLSID_VellKeyPad)
        return &theKeyPadFactory;
    return nullptr;
}

}  // namespace

}  // namespace automation

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    automation::ClassFactory* factory = automation::FactoryOf(clsid);
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The iid here selects an interface of the factory itself, not of the objects it creates.
    return factory->QueryInterface(iid, object);
}

HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    automation::ClassFactory* factory = automation::FactoryOf(clsid);
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Null means no outer object, so the factory's aggregation check passes.
    return factory->CreateInstance(nullptr, iid, object);
}

HRESULT CreateInstance(std::string_view name, const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Text that parses as a class id goes straight to the factories, so an unknown id gives
    // CLASS_E_CLASSNOTAVAILABLE, while an unknown name gives CO_E_CLASSSTRING below.
    if (const std::optional<Uuid> clsid = UuidFromString(name))
        return CreateInstance(*clsid, iid, object);
    const typelib::Class* cls = typelib::FindClass(name);
    if (!cls)
        return CO_E_CLASSSTRING;
    return CreateInstance(cls->clsid, iid, object);
}

HRESULT DllCanUnloadNow() {
    // S_FALSE is a success code too, so callers must compare with S_OK and not use a SUCCEEDED
    // test.
    return automation::ModuleLocks() == 0 ? S_OK : S_FALSE;
}

std::int32_t ModuleLockCount() {
    return automation::ModuleLocks();
}

// Reports success without touching the registry; typelib::RegistrationOf only returns the entries
// as data.
HRESULT DllRegisterServer() {
    return S_OK;
}
HRESULT DllUnregisterServer() {
    return S_OK;
}

}  // namespace vjm
