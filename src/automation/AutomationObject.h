// The part every device automation class shares with the platform's object model:
// the dual interface, the connection-point container with its one connection
// point for the event interface, and the interface table for QueryInterface.
//
// The connection point may be used from any thread (see ConnectionList); the
// rest of the class says which thread runs it.
#pragma once

#include "automation/ConnectionPoint.h"
#include "vjm/ConnectionPoint.h"
#include "vjm/Dispatch.h"

namespace vjm::automation {

template <class Interface, class Events>
class AutomationObject : public DispatchImpl<Interface>, public IConnectionPointContainer {
  public:
    HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) override {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (events != Events::kIid)
            return CONNECT_E_NOCONNECTION;
        myConnectionPoint.AddRef();
        *point = &myConnectionPoint;
        return S_OK;
    }

  protected:
    AutomationObject() : myConnectionPoint(*static_cast<Interface*>(this)) {}
    ~AutomationObject() { myConnectionPoint.List().Clear(); }

    void* FindInterface(const IID& iid) {
        if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == Interface::kIid)
            return static_cast<Interface*>(this);
        if (iid == IConnectionPointContainer::kIid)
            return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }

    ConnectionList& Connections() { return myConnectionPoint.List(); }

  private:
    ConnectionPointFor<Events> myConnectionPoint;
};

}  // namespace vjm::automation
