// CVellKeyPadHandler and CVellJogDialHandler: the handlers of the device kinds
// that this build has no device objects for. They enumerate no device and every
// lookup finds nothing (S_FALSE and no object). Creating one configures the debug
// log, as every handler does. Members may be called from any thread.
#pragma once

#include "vjm/Dispatch.h"

namespace vjm::automation {

class CVellKeyPadHandler : public DispatchImpl<IVellKeyPadHandler> {
  public:
    CVellKeyPadHandler();

    HRESULT EnumerateKeyPads(std::int32_t* nbrKeyPads) override;
    HRESULT GetKeyPad(std::int32_t, IVellKeyPad** keyPad) override { return NotFound(keyPad); }
    HRESULT GetKeyPadById(std::int32_t, IVellKeyPad** keyPad) override { return NotFound(keyPad); }
    HRESULT GetKeyPadByName(std::string_view, IVellKeyPad** keyPad) override {
        return NotFound(keyPad);
    }

  protected:
    void* FindInterface(const IID& iid);

  private:
    static HRESULT NotFound(IVellKeyPad** keyPad);
};

class CVellJogDialHandler : public DispatchImpl<IVellJogDialHandler> {
  public:
    CVellJogDialHandler();

    HRESULT EnumerateJogDials(std::int32_t* nbrJogDials) override;
    HRESULT GetJogDial(std::int32_t, IVellJogDial** jogDial) override { return NotFound(jogDial); }
    HRESULT GetJogDialById(std::int32_t, IVellJogDial** jogDial) override {
        return NotFound(jogDial);
    }
    HRESULT GetJogDialByName(std::string_view, IVellJogDial** jogDial) override {
        return NotFound(jogDial);
    }

  protected:
    void* FindInterface(const IID& iid);

  private:
    static HRESULT NotFound(IVellJogDial** jogDial);
};

}  // namespace vjm::automation
