// CVellKeyPad: the automation object of one keypad (IVellKeyPad, events
// _IVellKeyPadEvents).
//
// Keypad device objects are not part of this build, so a CVellKeyPad is never
// attached (see UnattachedObject for what its members answer).
#pragma once

#include "automation/UnattachedObject.h"

namespace vjm::automation {

class CVellKeyPad : public UnattachedObject<IVellKeyPad, _IVellKeyPadEvents> {
  public:
    HRESULT Activate() override { return NoDevice(); }
    HRESULT DeActivate() override { return NoDevice(); }
    HRESULT SetBackLight(std::int32_t, VARIANT_BOOL) override { return NoDevice(); }
    HRESULT get_Id(std::int32_t* value) override { return NoDevice(value); }
    HRESULT put_Id(std::int32_t) override { return NoDevice(); }
    HRESULT get_Name(std::string* value) override { return NoDevice(value); }
    HRESULT SetAllKeysBackLight(VARIANT_BOOL) override { return NoDevice(); }
    HRESULT SetAllKeysBackLightBrightness(std::int32_t) override { return NoDevice(); }
    HRESULT SetDisplayState(VARIANT_BOOL) override { return NoDevice(); }
    HRESULT SetDisplayContrast(std::int32_t) override { return NoDevice(); }
    HRESULT ClearDisplay() override { return NoDevice(); }
    HRESULT SetDisplayTextRow(std::int32_t, std::string_view, std::int32_t) override {
        return NoDevice();
    }
    HRESULT SetDisplayText(std::string_view) override { return NoDevice(); }
    HRESULT get_NbrDisplayRows(std::int32_t* value) override { return NoDevice(value); }
    HRESULT get_NbrDisplayChars(std::int32_t* value) override { return NoDevice(value); }

  protected:
    using UnattachedObject::FindInterface;
};

}  // namespace vjm::automation
