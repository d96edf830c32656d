/*
 * Implements two handlers that answer successfully but empty: a count of zero, or S_FALSE with a
 * null object. Neither keeps any state, and the lookups ignore their key and go straight to
 * NotFound.
 */
#include "automation/DevicelessHandlers.h"

#include "automation/Classes.h"
#include "automation/ComObject.h"
#include "automation/LogSettings.h"

namespace vjm::automation {

CVellKeyPadHandler::CVellKeyPadHandler() {
    ConfigureLog();
}

HRESULT CVellKeyPadHandler::EnumerateKeyPads(std::int32_t* nbrKeyPads) {
    if (!nbrKeyPads)
        return E_POINTER;
    *nbrKeyPads = 0;
    return S_OK;
}

// S_FALSE counts as success, so the pointer must be nulled: a caller that tests only the result
// code would otherwise use whatever it held before.
HRESULT CVellKeyPadHandler::NotFound(IVellKeyPad** keyPad) {
    if (!keyPad)
        return E_POINTER;
    *keyPad = nullptr;
    return S_FALSE;
}

// Unlike the joystick handler, this one does not answer IConnectionPointContainer, so Advise on it
// ends with CONNECT_E_NOCONNECTION.
void* CVellKeyPadHandler::FindInterface(const IID& iid) {
    if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == IVellKeyPadHandler::kIid)
        return static_cast<IVellKeyPadHandler*>(this);
    return nullptr;
}

CVellJogDialHandler::CVellJogDialHandler() {
    ConfigureLog();
}

HRESULT CVellJogDialHandler::EnumerateJogDials(std::int32_t* nbrJogDials) {
    if (!nbrJogDials)
        return E_POINTER;
    *nbrJogDials = 0;
    return S_OK;
}

HRESULT CVellJogDialHandler::NotFound(IVellJogDial** jogDial) {
    if (!jogDial)
        return E_POINTER;
    *jogDial = nullptr;
    return S_FALSE;
}

void* CVellJogDialHandler::FindInterface(const IID& iid) {
    if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == IVellJogDialHandler::kIid)
        return static_cast<IVellJogDialHandler*>(this);
    return nullptr;
}

HRESULT CreateVellKeyPadHandler(const IID& iid, void** object) {
    return ComObject<CVellKeyPadHandler>::Create(iid, object);
}

HRESULT CreateVellJogDialHandler(const IID& iid, void** object) {
    return ComObject<CVellJogDialHandler>::Create(iid, object);
}

}  // namespace vjm::automation
