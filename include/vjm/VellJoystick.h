// The joystick interfaces: IVellJoystickHandler (enumeration and lookups),
// IVellJoystick (one joystick) and _IVellJoystickEvents (its events).
//
// Every method returns an HRESULT; out parameters are pointers, the last one of a
// lookup or getter being the value a late-bound caller receives. Text is UTF-8.
// Members run on the caller's thread; setters, activation and configuration are
// posted to the joystick and return at once, their failures arriving later as
// Error events. Objects handed out through an IVellJoystick** carry one reference
// that the caller owns.
//
//   ComPtr<IVellJoystickHandler> handler;
//   CreateInstance("VellJoystickModule.VellJoystickHandler", handler);
//   std::int32_t count = 0;
//   handler->EnumerateJoysticks(&count);
//   ComPtr<IVellJoystick> joystick;
//   if (handler->GetJoystick(0, joystick.Put()) == S_OK) joystick->Activate();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vjm/Unknown.h"

namespace vjm {

class IVellJoystick;

class IVellJoystickHandler : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("45C79371-EDF2-4F9B-A927-25FFC2A9BDEF");

    // DISPID 1. The number of attached joysticks with at least two axes.
    virtual HRESULT EnumerateJoysticks(std::int32_t* nbrJoysticks) = 0;
    // DISPIDs 2 to 6. S_OK and a new joystick object, or S_FALSE and null when
    // nothing matches. Every call gives a new object.
    virtual HRESULT GetJoystick(std::int32_t index, IVellJoystick** joystick) = 0;
    virtual HRESULT GetJoystickById(std::int32_t joystickId, IVellJoystick** joystick) = 0;
    // Case-sensitive prefix of the name; the empty name matches the first joystick.
    virtual HRESULT GetJoystickByName(std::string_view Name, IVellJoystick** joystick) = 0;
    // The 36-character form of the Guid property, either letter case, no braces.
    virtual HRESULT GetJoystickByGuid(std::string_view instanceGuid, IVellJoystick** joystick) = 0;
    virtual HRESULT GetJoystickByProductGuid(std::string_view ProductGuid,
                                             IVellJoystick** joystick) = 0;

  protected:
    ~IVellJoystickHandler() = default;
};

class IVellJoystick : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("734363E5-427A-4D69-90AB-51D1451CA2C4");

    virtual HRESULT get_Id(std::int32_t* value) = 0;              // DISPID 1
    virtual HRESULT put_Id(std::int32_t value) = 0;               // DISPID 1
    virtual HRESULT get_Status(std::int32_t* value) = 0;          // DISPID 2, JOYSTICK_STATUS bits
    virtual HRESULT get_NbrAxes(std::int32_t* value) = 0;         // DISPID 3
    virtual HRESULT get_NbrButtons(std::int32_t* value) = 0;      // DISPID 4
    virtual HRESULT get_Name(std::string* value) = 0;             // DISPID 5
    virtual HRESULT get_NetworkTimeout(std::int32_t* value) = 0;  // DISPID 6, ms
    virtual HRESULT put_NetworkTimeout(std::int32_t value) = 0;   // DISPID 6
    virtual HRESULT get_PollInterval(std::int32_t* value) = 0;    // DISPID 7, ms
    virtual HRESULT put_PollInterval(std::int32_t value) = 0;     // DISPID 7
    virtual HRESULT get_PTZControlURL(std::string* value) = 0;    // DISPID 8
    virtual HRESULT put_PTZControlURL(std::string_view value) = 0;  // DISPID 8
    virtual HRESULT get_Username(std::string* value) = 0;           // DISPID 9
    virtual HRESULT put_Username(std::string_view value) = 0;       // DISPID 9
    virtual HRESULT get_Password(std::string* value) = 0;           // DISPID 10
    virtual HRESULT put_Password(std::string_view value) = 0;       // DISPID 10
    virtual HRESULT get_Guid(std::string* value) = 0;               // DISPID 11
    virtual HRESULT get_ProductGuid(std::string* value) = 0;        // DISPID 12
    virtual HRESULT Activate() = 0;                                 // DISPID 13
    virtual HRESULT DeActivate() = 0;                               // DISPID 14
    // DISPID 15. axis is a JOYSTICK_AXIS value.
    virtual HRESULT GetConfiguration(std::int32_t axis, std::int32_t* deadzone,
                                     std::int32_t* overlap, std::int32_t* threshold,
                                     float* sensitivity, float* curveCoeff,
                                     VARIANT_BOOL* inverted) = 0;
    // DISPID 16. inverted counts as true only when it is VARIANT_TRUE (-1).
    virtual HRESULT SetConfiguration(std::int32_t axis, std::int32_t deadzone, std::int32_t overlap,
                                     std::int32_t threshold, float sensitivity, float curveCoeff,
                                     VARIANT_BOOL inverted) = 0;
    // DISPID 17. JOYSTICK_AXIS to CAMERA_AXIS.
    virtual HRESULT MapAxis(std::int32_t joystickAxis, std::int32_t cameraAxis) = 0;
    // DISPID 18. A window handle as a 64-bit integer.
    virtual HRESULT SetParent(std::int64_t parentWindow, VARIANT_BOOL foregroundRequired) = 0;
    // DISPID 19. Stops events and lets go of the joystick; always S_OK. Every other
    // member answers E_ACCESSDENIED afterwards.
    virtual HRESULT Close() = 0;
    virtual HRESULT RunControlPanel(std::int64_t owningWindow) = 0;  // DISPID 20
    virtual HRESULT SetProxy(std::string_view proxyName, std::string_view Username,
                             std::string_view Password) = 0;  // DISPID 21

  protected:
    ~IVellJoystick() = default;
};

// The events of a joystick. Implement it through JoystickEventSink
// (vjm/EventSinks.h) and connect the sink with Advise (vjm/ConnectionPoint.h).
class _IVellJoystickEvents : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("9BE025DF-EFB6-42AC-AADE-E57DDC13C4D5");

    virtual HRESULT ButtonDown(std::int32_t joystickId, std::int32_t buttonIndex) = 0;  // 1
    virtual HRESULT ButtonUp(std::int32_t joystickId, std::int32_t buttonIndex) = 0;    // 2
    virtual HRESULT JoystickMove(std::int32_t joystickId, std::int32_t xValue, std::int32_t yValue,
                                 std::int32_t zValue) = 0;  // 3
    virtual HRESULT StatusChange(std::int32_t joystickId, std::int32_t oldStatus,
                                 std::int32_t newStatus) = 0;  // 4
    virtual HRESULT Error(std::int32_t joystickId, std::int32_t errorCode,
                          std::string_view errorInfo) = 0;  // 5

  protected:
    ~_IVellJoystickEvents() = default;
};

}  // namespace vjm
