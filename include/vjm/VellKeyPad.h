// The keypad interfaces: IVellKeyPadHandler (enumeration and lookups),
// IVellKeyPad (one keypad with key lamps and display) and _IVellKeyPadEvents.
//
// Conventions as in vjm/VellJoystick.h: HRESULT results, pointer out parameters,
// UTF-8 text, members on the caller's thread, events on a thread of the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vjm/Unknown.h"

namespace vjm {

// Declared ahead because the handler's lookups name this type in their out parameters before its
// definition further down.
class IVellKeyPad;

// The numbers beside the members are their DISPIDs, by which late-bound callers reach them.
// Compiled callers depend on the order of declaration instead, so a member moved or inserted here
// breaks clients that are not rebuilt.
class IVellKeyPadHandler : public IDispatch {
  public:
    // The identity under which clients ask for this interface. By COM custom a changed set of
    // members gets a new IID, so that old clients are not handed a layout they do not know.
    static constexpr IID kIid = MakeUuid("15FCBDC0-CD5E-4CF1-B1FE-1C17162E572E");

    virtual HRESULT EnumerateKeyPads(std::int32_t* nbrKeyPads) = 0;                    // 1
    virtual HRESULT GetKeyPad(std::int32_t index, IVellKeyPad** jogKeyPad) = 0;        // 2
    virtual HRESULT GetKeyPadById(std::int32_t keyPadId, IVellKeyPad** keyPad) = 0;    // 3
    virtual HRESULT GetKeyPadByName(std::string_view Name, IVellKeyPad** keyPad) = 0;  // 4

  protected:
    // Protected and not virtual: a client cannot delete through the interface pointer and must
    // give up its reference with Release instead.
    ~IVellKeyPadHandler() = default;
};

class IVellKeyPad : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("D481A319-5453-4514-B0AD-8A7A410FBBAC");

    virtual HRESULT Activate() = 0;                                                // 1
    virtual HRESULT DeActivate() = 0;                                              // 2
    virtual HRESULT Close() = 0;                                                   // 3
    virtual HRESULT SetBackLight(std::int32_t theKey, VARIANT_BOOL theState) = 0;  // 4
    // Getter and setter share DISPID 5, because a late-bound caller sees one property and picks
    // reading or writing by the kind of call. Name has only a getter, so it is read-only.
    virtual HRESULT get_Id(std::int32_t* value) = 0;                               // 5
    virtual HRESULT put_Id(std::int32_t value) = 0;                                // 5
    virtual HRESULT get_Name(std::string* value) = 0;                              // 6
    virtual HRESULT SetAllKeysBackLight(VARIANT_BOOL theState) = 0;                // 7
    virtual HRESULT SetAllKeysBackLightBrightness(std::int32_t theLevel) = 0;      // 8
    virtual HRESULT SetDisplayState(VARIANT_BOOL theState) = 0;                    // 9
    virtual HRESULT SetDisplayContrast(std::int32_t theLevel) = 0;                 // 10
    virtual HRESULT ClearDisplay() = 0;                                            // 11
    // allign is a KEYPAD_DISPLAY_ALLIGNMENT value.
    virtual HRESULT SetDisplayTextRow(std::int32_t row, std::string_view text,
                                      std::int32_t allign) = 0;    // 12
    virtual HRESULT SetDisplayText(std::string_view text) = 0;     // 13
    virtual HRESULT get_NbrDisplayRows(std::int32_t* value) = 0;   // 14
    virtual HRESULT get_NbrDisplayChars(std::int32_t* value) = 0;  // 15

  protected:
    ~IVellKeyPad() = default;
};

// DISPIDs 3 and 4 are not used.
class _IVellKeyPadEvents : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("788CB7CD-02F7-4414-9DB8-FC2904F30592");

    // A sink tells events apart by these DISPIDs. Error keeps 5, the number it also has in
    // _IVellJoystickEvents, which is why 3 and 4 stay free here.
    virtual HRESULT ButtonDown(std::int32_t keyPadId, std::int32_t buttonIndex) = 0;  // 1
    virtual HRESULT ButtonUp(std::int32_t keyPadId, std::int32_t buttonIndex) = 0;    // 2
    virtual HRESULT Error(std::int32_t keyPadId, std::int32_t errorCode,
                          std::string_view errorInfo) = 0;  // 5

  protected:
    ~_IVellKeyPadEvents() = default;
};

}  // namespace vjm
