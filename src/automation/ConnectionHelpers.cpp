// Advise / Unadvise through an object's connection-point container.
#include "vjm/ComPtr.h"
#include "vjm/ConnectionPoint.h"

namespace vjm {

namespace {

// Asks the source for its container and the container for the point of `events`. A source without
// a container answers CONNECT_E_NOCONNECTION, so callers need not tell the two cases apart.
HRESULT FindPoint(IUnknown* source, const IID& events, ComPtr<IConnectionPoint>& point) {
    if (!source)
        return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    if (Failed(source->QueryInterface(IConnectionPointContainer::kIid, container.PutVoid())) ||
        !container)
        return CONNECT_E_NOCONNECTION;
    return container->FindConnectionPoint(events, point.Put());
}

}  // namespace

// The cookie is zeroed before anything can fail; ConnectionList never hands out zero, so zero can
// stand for "not connected".
HRESULT Advise(IUnknown* source, const IID& events, IUnknown* sink, std::uint32_t* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    ComPtr<IConnectionPoint> point;
    const HRESULT hr = FindPoint(source, events, point);
    if (Failed(hr))
        return hr;
    return point->Advise(sink, cookie);
}

HRESULT Unadvise(IUnknown* source, const IID& events, std::uint32_t cookie) {
    ComPtr<IConnectionPoint> point;
    const HRESULT hr = FindPoint(source, events, point);
    if (Failed(hr))
        return hr;
    return point->Unadvise(cookie);
}

}  // namespace vjm
