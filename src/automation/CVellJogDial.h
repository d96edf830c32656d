// CVellJogDial: the automation object of one jog dial (IVellJogDial, events
// _IVellJogDialEvents).
//
// Jog dial device objects are not part of this build, so a CVellJogDial is never
// attached to a jog dial: created directly by a client it answers E_FAIL from every
// member except Close (nothing to work on), and E_ACCESSDENIED after Close. Sinks
// may connect; no event is ever fired. Members may be called from any thread.
#pragma once

#include <atomic>

#include "automation/AutomationObject.h"

namespace vjm::automation {

class CVellJogDial : public AutomationObject<IVellJogDial, _IVellJogDialEvents> {
  public:
    HRESULT Activate() override { return NoDevice(); }
    HRESULT DeActivate() override { return NoDevice(); }
    HRESULT Close() override;
    HRESULT get_Id(std::int32_t* value) override { return NoDevice(value); }
    HRESULT put_Id(std::int32_t) override { return NoDevice(); }
    HRESULT get_Name(std::string* value) override { return NoDevice(value); }

  protected:
    using AutomationObject::FindInterface;

  private:
    HRESULT NoDevice() const { return myClosed.load() ? E_ACCESSDENIED : E_FAIL; }
    template <class T>
    HRESULT NoDevice(T* value) const {
        if (!myClosed.load() && !value)
            return E_POINTER;
        return NoDevice();
    }

    std::atomic<bool> myClosed{false};
};

}  // namespace vjm::automation
