// CVellJogDial: the automation object of one jog dial (IVellJogDial, events
// _IVellJogDialEvents).
//
// Jog dial device objects are not part of this build, so a CVellJogDial is never
// attached (see UnattachedObject for what its members answer).
#pragma once

#include "automation/UnattachedObject.h"

namespace vjm::automation {

class CVellJogDial : public UnattachedObject<IVellJogDial, _IVellJogDialEvents> {
  public:
    HRESULT Activate() override { return NoDevice(); }
    HRESULT DeActivate() override { return NoDevice(); }
    HRESULT get_Id(std::int32_t* value) override { return NoDevice(value); }
    HRESULT put_Id(std::int32_t) override { return NoDevice(); }
    HRESULT get_Name(std::string* value) override { return NoDevice(value); }

  protected:
    using UnattachedObject::FindInterface;
};

}  // namespace vjm::automation
