// CVellKeyPad: the automation object of one keypad (IVellKeyPad, events
// _IVellKeyPadEvents).
//
// Keypad device objects are not part of this build, so a CVellKeyPad is never
// attached to a keypad: created directly by a client it answers E_FAIL from every
// member except Close (nothing to work on), and E_ACCESSDENIED after Close. Sinks
// may connect; no event is ever fired. Members may be called from any thread.
#pragma once

#include <atomic>

#include "automation/AutomationObject.h"

namespace vjm::automation {

class CVellKeyPad : public AutomationObject<IVellKeyPad, _IVellKeyPadEvents> {
  public:
    HRESULT Activate() override { return NoDevice(); }
    HRESULT DeActivate() override { return NoDevice(); }
    HRESULT Close() override;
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
