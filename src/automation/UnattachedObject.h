// UnattachedObject: the frame of an automation object whose kind of device is not
// part of this build (keypads, jog dials), so it is never attached to a device.
//
// Every member answers E_FAIL (nothing to work on), E_POINTER for a missing out
// parameter, and E_ACCESSDENIED after Close. Sinks may connect; no event is ever
// fired. Members may be called from any thread.
#pragma once

#include <atomic>

#include "automation/AutomationObject.h"

namespace vjm::automation {

template <class Interface, class Events>
class UnattachedObject : public AutomationObject<Interface, Events> {
  public:
    HRESULT Close() override {
        myClosed.store(true);
        return S_OK;
    }

  protected:
    using AutomationObject<Interface, Events>::FindInterface;

    HRESULT NoDevice() const { return myClosed.load() ? E_ACCESSDENIED : E_FAIL; }
    template <class T>
    HRESULT NoDevice(T* value) const {
        if (!myClosed.load() && !value)
            return E_POINTER;
        return NoDevice();
    }

  private:
    std::atomic<bool> myClosed{false};
};

}  // namespace vjm::automation
