// The type library's data as constant tables: what TypeLibrary.h hands out and
// what late binding (Dispatch.cpp) checks its typed bindings against at compile time.
//
// Constant data; any thread may read it.
#pragma once

#include <array>

#include "vjm/Enums.h"
#include "vjm/Ids.h"
#include "vjm/TypeLibrary.h"
#include "vjm/VellJogDial.h"
#include "vjm/VellJoystick.h"
#include "vjm/VellKeyPad.h"

namespace vjm::typelib::tables {

// The interface name stays empty in this and the next two helpers, so typelib::TypeName answers
// with the variant type's name.
constexpr Param In(std::string_view name, VarType type) {
    return {name, type, ParamKind::kIn, {}};
}
// For results delivered through variables the caller passes in; one member may have several, as
// GetConfiguration has.
constexpr Param Out(std::string_view name, VarType type) {
    return {name, type, ParamKind::kOut, {}};
}
// Marks the parameter that becomes the value of the call. COM allows one per member, in last
// place, and the lists below keep to that.
constexpr Param Retval(std::string_view name, VarType type) {
    return {name, type, ParamKind::kOutRetval, {}};
}
// The type is always VT_DISPATCH, and the name tells which interface the object has. Spell it as
// in kInterfaces, or FindInterface cannot resolve it; nothing in this table checks the match.
constexpr Param RetvalObject(std::string_view name, std::string_view interfaceName) {
    return {name, VT_DISPATCH, ParamKind::kOutRetval, interfaceName};
}

// The params argument is a span over an array defined elsewhere, so the lists below are named
// constants with static storage and not temporaries. The empty default serves members without
// parameters, such as Activate and Close.
constexpr Member Method(std::string_view name, DISPID id, std::span<const Param> params = {}) {
    return {name, id, MemberKind::kMethod, params};
}
// Has no default for params, since a property read needs at least the Retval entry that carries
// its value.
constexpr Member Get(std::string_view name, DISPID id, std::span<const Param> params) {
    return {name, id, MemberKind::kPropertyGet, params};
}
// Uses the same name and DISPID as the matching Get; only the member kind tells the two apart.
constexpr Member Put(std::string_view name, DISPID id, std::span<const Param> params) {
    return {name, id, MemberKind::kPropertyPut, params};
}

// Parameter lists shared by several members.
inline constexpr Param kGetLong[] = {Retval("value", VT_I4)};
// The Get and Put lists for one type differ only in direction: the value comes back as Retval or
// goes in as In.
inline constexpr Param kPutLong[] = {In("value", VT_I4)};
// Strings cross the interface as VT_BSTR, so a reader of the property receives a BSTR.
inline constexpr Param kGetString[] = {Retval("value", VT_BSTR)};
inline constexpr Param kPutString[] = {In("value", VT_BSTR)};
// Used by ButtonDown and ButtonUp of the joystick events only; the jog dial and keypad have lists
// of the same shape with their own id names.
inline constexpr Param kButtonEvent[] = {In("joystickId", VT_I4), In("buttonIndex", VT_I4)};

// IVellJoystickHandler
inline constexpr Param kEnumerateJoysticks[] = {Retval("nbrJoysticks", VT_I4)};
// Takes an index, whereas GetJoystickById takes an id. Both are VT_I4, so the type alone does not
// catch a mix-up.
inline constexpr Param kGetJoystick[] = {In("index", VT_I4),
                                         RetvalObject("joystick", "IVellJoystick")};
inline constexpr Param kGetJoystickById[] = {In("joystickId", VT_I4),
                                             RetvalObject("joystick", "IVellJoystick")};
inline constexpr Param kGetJoystickByName[] = {In("Name", VT_BSTR),
                                               RetvalObject("joystick", "IVellJoystick")};
// Guids are passed as text in a VT_BSTR, as the Guid and ProductGuid properties also return them.
inline constexpr Param kGetJoystickByGuid[] = {In("instanceGuid", VT_BSTR),
                                               RetvalObject("joystick", "IVellJoystick")};
inline constexpr Param kGetJoystickByProductGuid[] = {In("ProductGuid", VT_BSTR),
                                                      RetvalObject("joystick", "IVellJoystick")};
// The DISPIDs are what late-bound clients call with and may have stored, so existing numbers must
// not be changed or reused; new members take new numbers.
inline constexpr Member kJoystickHandlerMembers[] = {
    Method("EnumerateJoysticks", 1, kEnumerateJoysticks),
    Method("GetJoystick", 2, kGetJoystick),
    Method("GetJoystickById", 3, kGetJoystickById),
    Method("GetJoystickByName", 4, kGetJoystickByName),
    Method("GetJoystickByGuid", 5, kGetJoystickByGuid),
    Method("GetJoystickByProductGuid", 6, kGetJoystickByProductGuid),
};

// IVellJoystick
inline constexpr Param kGetConfiguration[] = {In("axis", VT_I4),         Out("deadzone", VT_I4),
                                              Out("overlap", VT_I4),     Out("threshold", VT_I4),
                                              Out("sensitivity", VT_R4), Out("curveCoeff", VT_R4),
                                              Out("inverted", VT_BOOL)};
// Mirrors kGetConfiguration in names, types and order, with the six settings turned from Out to
// In. Change the two lists together, so that values read with one can be handed to the other in
// the same order.
inline constexpr Param kSetConfiguration[] = {In("axis", VT_I4),        In("deadzone", VT_I4),
                                              In("overlap", VT_I4),     In("threshold", VT_I4),
                                              In("sensitivity", VT_R4), In("curveCoeff", VT_R4),
                                              In("inverted", VT_BOOL)};
// Both axes are plain VT_I4 values, so swapped arguments pass the type check; the joystick axis
// comes first.
inline constexpr Param kMapAxis[] = {In("joystickAxis", VT_I4), In("cameraAxis", VT_I4)};
// The window is declared as VT_I8, which has room for a 64-bit handle; kRunControlPanel does the
// same.
inline constexpr Param kSetParent[] = {In("parentWindow", VT_I8),
                                       In("foregroundRequired", VT_BOOL)};
inline constexpr Param kRunControlPanel[] = {In("owningWindow", VT_I8)};
// Three separate strings, in the order proxy name, user name, password; the types cannot reveal a
// swapped pair.
inline constexpr Param kSetProxy[] = {In("proxyName", VT_BSTR), In("Username", VT_BSTR),
                                      In("Password", VT_BSTR)};
// Holds 27 entries for 21 DISPIDs: ids 1 to 12 are properties and 13 to 21 methods. Six properties
// (Id, NetworkTimeout, PollInterval, PTZControlURL, Username and Password) have both a Get and a
// Put, with the Get first so that FindMember returns it. A property with only a Get, such as
// Status, is read-only to clients.
inline constexpr Member kJoystickMembers[] = {
    Get("Id", 1, kGetLong),
    Put("Id", 1, kPutLong),
    Get("Status", 2, kGetLong),
    Get("NbrAxes", 3, kGetLong),
    Get("NbrButtons", 4, kGetLong),
    Get("Name", 5, kGetString),
    Get("NetworkTimeout", 6, kGetLong),
    Put("NetworkTimeout", 6, kPutLong),
    Get("PollInterval", 7, kGetLong),
    Put("PollInterval", 7, kPutLong),
    Get("PTZControlURL", 8, kGetString),
    Put("PTZControlURL", 8, kPutString),
    Get("Username", 9, kGetString),
    Put("Username", 9, kPutString),
    Get("Password", 10, kGetString),
    Put("Password", 10, kPutString),
    Get("Guid", 11, kGetString),
    Get("ProductGuid", 12, kGetString),
    Method("Activate", 13),
    Method("DeActivate", 14),
    Method("GetConfiguration", 15, kGetConfiguration),
    Method("SetConfiguration", 16, kSetConfiguration),
    Method("MapAxis", 17, kMapAxis),
    Method("SetParent", 18, kSetParent),
    Method("Close", 19),
    Method("RunControlPanel", 20, kRunControlPanel),
    Method("SetProxy", 21, kSetProxy),
};

// _IVellJoystickEvents
inline constexpr Param kJoystickMove[] = {In("joystickId", VT_I4), In("xValue", VT_I4),
                                          In("yValue", VT_I4), In("zValue", VT_I4)};
// Carries both the old and the new status, so a receiver can see the transition without
// remembering the last one.
inline constexpr Param kStatusChange[] = {In("joystickId", VT_I4), In("oldStatus", VT_I4),
                                          In("newStatus", VT_I4)};
// The code is declared as VT_I4 and the text travels beside it, so a receiver gets both in one
// event.
inline constexpr Param kJoystickError[] = {In("joystickId", VT_I4), In("errorCode", VT_I4),
                                           In("errorInfo", VT_BSTR)};
// An event interface is implemented by the client and called by the device object, so these
// DISPIDs are the numbers a client's sink has to recognise.
inline constexpr Member kJoystickEventMembers[] = {
    Method("ButtonDown", 1, kButtonEvent),    Method("ButtonUp", 2, kButtonEvent),
    Method("JoystickMove", 3, kJoystickMove), Method("StatusChange", 4, kStatusChange),
    Method("Error", 5, kJoystickError),
};

// IVellJogDialHandler
inline constexpr Param kEnumerateJogDials[] = {Retval("nbrJogDials", VT_I4)};
// The retval's interface name links the handler to the device interface: a client learns from it
// that the object has the members in kJogDialMembers.
inline constexpr Param kGetJogDial[] = {In("index", VT_I4),
                                        RetvalObject("jogDial", "IVellJogDial")};
inline constexpr Param kGetJogDialById[] = {In("jogDialId", VT_I4),
                                            RetvalObject("jogDial", "IVellJogDial")};
inline constexpr Param kGetJogDialByName[] = {In("Name", VT_BSTR),
                                              RetvalObject("jogDial", "IVellJogDial")};
// Follows the joystick handler's numbering for ids 1 to 4 (enumerate, by index, by id, by name)
// and has no lookup by guid.
inline constexpr Member kJogDialHandlerMembers[] = {
    Method("EnumerateJogDials", 1, kEnumerateJogDials),
    Method("GetJogDial", 2, kGetJogDial),
    Method("GetJogDialById", 3, kGetJogDialById),
    Method("GetJogDialByName", 4, kGetJogDialByName),
};

// IVellJogDial
inline constexpr Member kJogDialMembers[] = {
    Method("Activate", 1),  Method("DeActivate", 2), Method("Close", 3),
    Get("Id", 4, kGetLong), Put("Id", 4, kPutLong),  Get("Name", 5, kGetString),
};

// _IVellJogDialEvents
inline constexpr Param kJogDialButton[] = {In("jogDialId", VT_I4), In("buttonIndex", VT_I4)};
// ShuttleMove and JogMove have the same types and differ only in the name of the second value, so
// the DISPID (3 or 4) is what tells a receiver which one arrived.
inline constexpr Param kShuttleMove[] = {In("jogDialId", VT_I4), In("DialState", VT_I4)};
inline constexpr Param kJogMove[] = {In("jogDialId", VT_I4), In("joggState", VT_I4)};
// Same shape as kJoystickError apart from the name of the id parameter.
inline constexpr Param kJogDialError[] = {In("jogDialId", VT_I4), In("errorCode", VT_I4),
                                          In("errorInfo", VT_BSTR)};
// ButtonDown, ButtonUp and Error have ids 1, 2 and 5 here as in the joystick events, but 3 and 4
// mean other events. A sink serving several device kinds must therefore check the interface before
// it reads the id.
inline constexpr Member kJogDialEventMembers[] = {
    Method("ButtonDown", 1, kJogDialButton), Method("ButtonUp", 2, kJogDialButton),
    Method("ShuttleMove", 3, kShuttleMove),  Method("JogMove", 4, kJogMove),
    Method("Error", 5, kJogDialError),
};

// IVellKeyPadHandler
inline constexpr Param kEnumerateKeyPads[] = {Retval("nbrKeyPads", VT_I4)};
// The parameter names are data that clients can see, so each is kept exactly as written, including
// where this result's name differs from that of the two lookups below.
inline constexpr Param kGetKeyPad[] = {In("index", VT_I4),
                                       RetvalObject("jogKeyPad", "IVellKeyPad")};
inline constexpr Param kGetKeyPadById[] = {In("keyPadId", VT_I4),
                                           RetvalObject("keyPad", "IVellKeyPad")};
inline constexpr Param kGetKeyPadByName[] = {In("Name", VT_BSTR),
                                             RetvalObject("keyPad", "IVellKeyPad")};
// The same ids 1 to 4 as in the jog dial handler, with keypad objects as results.
inline constexpr Member kKeyPadHandlerMembers[] = {
    Method("EnumerateKeyPads", 1, kEnumerateKeyPads),
    Method("GetKeyPad", 2, kGetKeyPad),
    Method("GetKeyPadById", 3, kGetKeyPadById),
    Method("GetKeyPadByName", 4, kGetKeyPadByName),
};

// IVellKeyPad
inline constexpr Param kSetBackLight[] = {In("theKey", VT_I4), In("theState", VT_BOOL)};
// Shared by SetAllKeysBackLight and SetDisplayState; unlike kSetBackLight it names no key.
inline constexpr Param kStateOnly[] = {In("theState", VT_BOOL)};
// Shared by SetAllKeysBackLightBrightness and SetDisplayContrast. The table gives only the type
// and no range for the level.
inline constexpr Param kLevelOnly[] = {In("theLevel", VT_I4)};
// The row comes before the text, and the alignment is a plain integer; the names LEFT, CENTER and
// RIGHT are published in kAlignmentValues.
inline constexpr Param kSetDisplayTextRow[] = {In("row", VT_I4), In("text", VT_BSTR),
                                               In("allign", VT_I4)};
inline constexpr Param kSetDisplayText[] = {In("text", VT_BSTR)};
// Ids 1 to 15 in 16 entries, because Id has both a Get and a Put. The numbering belongs to this
// interface alone: Activate is 1 here and 13 on the joystick, so a DISPID must never be carried
// from one interface to another.
inline constexpr Member kKeyPadMembers[] = {
    Method("Activate", 1),
    Method("DeActivate", 2),
    Method("Close", 3),
    Method("SetBackLight", 4, kSetBackLight),
    Get("Id", 5, kGetLong),
    Put("Id", 5, kPutLong),
    Get("Name", 6, kGetString),
    Method("SetAllKeysBackLight", 7, kStateOnly),
    Method("SetAllKeysBackLightBrightness", 8, kLevelOnly),
    Method("SetDisplayState", 9, kStateOnly),
    Method("SetDisplayContrast", 10, kLevelOnly),
    Method("ClearDisplay", 11),
    Method("SetDisplayTextRow", 12, kSetDisplayTextRow),
    Method("SetDisplayText", 13, kSetDisplayText),
    Get("NbrDisplayRows", 14, kGetLong),
    Get("NbrDisplayChars", 15, kGetLong),
};

// _IVellKeyPadEvents
inline constexpr Param kKeyPadButton[] = {In("keyPadId", VT_I4), In("buttonIndex", VT_I4)};
// Same shape as the other two Error lists, so the three device kinds report errors with the same
// argument types in the same order.
inline constexpr Param kKeyPadError[] = {In("keyPadId", VT_I4), In("errorCode", VT_I4),
                                         In("errorInfo", VT_BSTR)};
// Ids 3 and 4 are left out so that Error has 5, as in the other two event interfaces. Do not
// renumber it to close the gap.
inline constexpr Member kKeyPadEventMembers[] = {
    Method("ButtonDown", 1, kKeyPadButton),
    Method("ButtonUp", 2, kKeyPadButton),
    Method("Error", 5, kKeyPadError),
};

// Positions in kInterfaces.
enum InterfaceIndex : std::size_t {
    // Counts from 0 and must follow the order of kInterfaces exactly, since kClasses uses these
    // values to take addresses there. For example, kJogDialIndex is 4 and the fifth entry is
    // IVellJogDial. An interface inserted in only one of the two places would silently link
    // classes to the wrong interface.
    kJoystickHandlerIndex,
    kJoystickIndex,
    // Event interfaces are referenced only by the device classes; the handler classes have a null
    // pointer in that place.
    kJoystickEventsIndex,
    kJogDialHandlerIndex,
    kJogDialIndex,
    kJogDialEventsIndex,
    kKeyPadHandlerIndex,
    kKeyPadIndex,
    kKeyPadEventsIndex,
};

// Defined before kClasses, which points into it. As an inline variable it is one object across all
// translation units, so the addresses of its entries agree everywhere.
inline constexpr Interface kInterfaces[] = {
    {"IVellJoystickHandler", IVellJoystickHandler::kIid, InterfaceKind::kDual,
     kJoystickHandlerMembers},
    {"IVellJoystick", IVellJoystick::kIid, InterfaceKind::kDual, kJoystickMembers},
    {"_IVellJoystickEvents", _IVellJoystickEvents::kIid, InterfaceKind::kEvents,
     kJoystickEventMembers},
    {"IVellJogDialHandler", IVellJogDialHandler::kIid, InterfaceKind::kDual,
     kJogDialHandlerMembers},
    {"IVellJogDial", IVellJogDial::kIid, InterfaceKind::kDual, kJogDialMembers},
    {"_IVellJogDialEvents", _IVellJogDialEvents::kIid, InterfaceKind::kEvents,
     kJogDialEventMembers},
    {"IVellKeyPadHandler", IVellKeyPadHandler::kIid, InterfaceKind::kDual, kKeyPadHandlerMembers},
    {"IVellKeyPad", IVellKeyPad::kIid, InterfaceKind::kDual, kKeyPadMembers},
    {"_IVellKeyPadEvents", _IVellKeyPadEvents::kIid, InterfaceKind::kEvents, kKeyPadEventMembers},
};

// In registration order.
inline constexpr Class kClasses[] = {
    {"CVellJogDial", "VellJogDial", CLSID_VellJogDial, "VellJogDial Class",
     "VellJoystickModule.VellJogDial.1", "VellJoystickModule.VellJogDial",
     &kInterfaces[kJogDialIndex], &kInterfaces[kJogDialEventsIndex], 111},
    {"CVellJogDialHandler", "VellJogDialHandler", CLSID_VellJogDialHandler,
     "VellJogDialHandler Class", "VellJoystickModule.VellJogDialHand.1",
     "VellJoystickModule.VellJogDialHandle", &kInterfaces[kJogDialHandlerIndex], nullptr, 109},
    {"CVellJoystick", "VellJoystick", CLSID_VellJoystick, "VellJoystick Class",
     "VellJoystickModule.VellJoystick.1", "VellJoystickModule.VellJoystick",
     &kInterfaces[kJoystickIndex], &kInterfaces[kJoystickEventsIndex], 103},
    {"CVellJoystickHandler", "VellJoystickHandler", CLSID_VellJoystickHandler,
     "VellJoystickHandler Class", "VellJoystickModule.VellJoystickHandle.1",
     "VellJoystickModule.VellJoystickHandler", &kInterfaces[kJoystickHandlerIndex], nullptr, 102},
    {"CVellKeyPad", "VellKeyPad", CLSID_VellKeyPad, "VellKeyPad Class",
     "VellJoystickModule.VellKeyPad.1", "VellJoystickModule.VellKeyPad", &kInterfaces[kKeyPadIndex],
     &kInterfaces[kKeyPadEventsIndex], 116},
    {"CVellKeyPadHandler", "VellKeyPadHandler", CLSID_VellKeyPadHandler, "VellKeyPadHandler Class",
     "VellJoystickModule.VellKeyPadHandler.1", "VellJoystickModule.VellKeyPadHandler",
     &kInterfaces[kKeyPadHandlerIndex], nullptr, 117},
};

// Pairs each name with the constant itself and not a copied number, so a changed value in the enum
// reaches the type library by itself. A new enumerator, however, has to be added here by hand.
inline constexpr EnumValue kJoystickErrorValues[] = {
    {"JOYSTICK_E_FAILED_ACTIVATE", JOYSTICK_E_FAILED_ACTIVATE},
    {"JOYSTICK_E_FAILED_DEACTIVATE", JOYSTICK_E_FAILED_DEACTIVATE},
    {"JOYSTICK_E_FAILED_SEND", JOYSTICK_E_FAILED_SEND},
    {"JOYSTICK_E_FAILED_SET_PROPERTY", JOYSTICK_E_FAILED_SET_PROPERTY},
    {"JOYSTICK_E_FAILED_SET_CONFIGURATION", JOYSTICK_E_FAILED_SET_CONFIGURATION},
    {"JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL", JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL},
    {"JOYSTICK_E_FAILED_REQUEST", JOYSTICK_E_FAILED_REQUEST},
    {"JOYSTICK_E_INTERNAL", JOYSTICK_E_INTERNAL},
};
inline constexpr EnumValue kJogDialErrorValues[] = {
    {"JOGDIAL_E_FAILED_ACTIVATE", JOGDIAL_E_FAILED_ACTIVATE},
    {"JOGDIAL_E_FAILED_DEACTIVATE", JOGDIAL_E_FAILED_DEACTIVATE},
    {"JOGDIAL_E_FAILED_SET_PROPERTY", JOGDIAL_E_FAILED_SET_PROPERTY},
    {"JOGDIAL_E_FAILED_REQUEST", JOGDIAL_E_FAILED_REQUEST},
    {"JOGDIAL_E_INTERNAL", JOGDIAL_E_INTERNAL},
};
// The entries need not follow numeric order, because each one carries its own value.
inline constexpr EnumValue kKeyPadErrorValues[] = {
    {"KEYPAD_E_FAILED_ACTIVATE", KEYPAD_E_FAILED_ACTIVATE},
    {"KEYPAD_E_FAILED_DEACTIVATE", KEYPAD_E_FAILED_DEACTIVATE},
    {"KEYPAD_E_FAILED_SET_PROPERTY", KEYPAD_E_FAILED_SET_PROPERTY},
    {"KEYPAD_E_FAILED_REQUEST", KEYPAD_E_FAILED_REQUEST},
    {"KEYPAD_E_INTERNAL", KEYPAD_E_INTERNAL},
    {"KEYPAD_E_FAILED_SET_BACKLIGHT", KEYPAD_E_FAILED_SET_BACKLIGHT},
};
// Lists 29 keys: ten digits, TAB and ALT, A to E, F1 to F10, PLUS and MINUS.
inline constexpr EnumValue kKeyPadButtonValues[] = {
    {"KEYPAD_BUTTON_0", KEYPAD_BUTTON_0},         {"KEYPAD_BUTTON_1", KEYPAD_BUTTON_1},
    {"KEYPAD_BUTTON_2", KEYPAD_BUTTON_2},         {"KEYPAD_BUTTON_3", KEYPAD_BUTTON_3},
    {"KEYPAD_BUTTON_4", KEYPAD_BUTTON_4},         {"KEYPAD_BUTTON_5", KEYPAD_BUTTON_5},
    {"KEYPAD_BUTTON_6", KEYPAD_BUTTON_6},         {"KEYPAD_BUTTON_7", KEYPAD_BUTTON_7},
    {"KEYPAD_BUTTON_8", KEYPAD_BUTTON_8},         {"KEYPAD_BUTTON_9", KEYPAD_BUTTON_9},
    {"KEYPAD_BUTTON_TAB", KEYPAD_BUTTON_TAB},     {"KEYPAD_BUTTON_ALT", KEYPAD_BUTTON_ALT},
    {"KEYPAD_BUTTON_A", KEYPAD_BUTTON_A},         {"KEYPAD_BUTTON_B", KEYPAD_BUTTON_B},
    {"KEYPAD_BUTTON_C", KEYPAD_BUTTON_C},         {"KEYPAD_BUTTON_D", KEYPAD_BUTTON_D},
    {"KEYPAD_BUTTON_E", KEYPAD_BUTTON_E},         {"KEYPAD_BUTTON_F1", KEYPAD_BUTTON_F1},
    {"KEYPAD_BUTTON_F2", KEYPAD_BUTTON_F2},       {"KEYPAD_BUTTON_F3", KEYPAD_BUTTON_F3},
    {"KEYPAD_BUTTON_F4", KEYPAD_BUTTON_F4},       {"KEYPAD_BUTTON_F5", KEYPAD_BUTTON_F5},
    {"KEYPAD_BUTTON_F6", KEYPAD_BUTTON_F6},       {"KEYPAD_BUTTON_F7", KEYPAD_BUTTON_F7},
    {"KEYPAD_BUTTON_F8", KEYPAD_BUTTON_F8},       {"KEYPAD_BUTTON_F9", KEYPAD_BUTTON_F9},
    {"KEYPAD_BUTTON_F10", KEYPAD_BUTTON_F10},     {"KEYPAD_BUTTON_PLUS", KEYPAD_BUTTON_PLUS},
    {"KEYPAD_BUTTON_MINUS", KEYPAD_BUTTON_MINUS},
};
inline constexpr EnumValue kAlignmentValues[] = {
    {"LEFT", LEFT}, {"CENTER", CENTER}, {"RIGHT", RIGHT}};
// Kept apart from the camera axes because MapAxis takes one value of each kind.
inline constexpr EnumValue kJoystickAxisValues[] = {
    {"JOYSTICK_AXIS_X", JOYSTICK_AXIS_X},
    {"JOYSTICK_AXIS_Y", JOYSTICK_AXIS_Y},
    {"JOYSTICK_AXIS_Z", JOYSTICK_AXIS_Z},
};
inline constexpr EnumValue kCameraAxisValues[] = {
    {"CAMERA_AXIS_PAN", CAMERA_AXIS_PAN},
    {"CAMERA_AXIS_TILT", CAMERA_AXIS_TILT},
    {"CAMERA_AXIS_ZOOM", CAMERA_AXIS_ZOOM},
};
inline constexpr EnumValue kJoystickStatusValues[] = {
    {"JOYSTICK_CONNECTED", JOYSTICK_CONNECTED},
    {"JOYSTICK_ACQUIRED", JOYSTICK_ACQUIRED},
    {"JOYSTICK_ACTIVE", JOYSTICK_ACTIVE},
};
// Each entry views one of the arrays above, whose lengths differ, so a new value needs no change
// here but a new enumeration needs its own line.
inline constexpr Enumeration kEnumerations[] = {
    {"JOYSTICK_ERROR", kJoystickErrorValues},
    {"JOGDIAL_ERROR", kJogDialErrorValues},
    {"KEYPAD_ERROR", kKeyPadErrorValues},
    {"KEYPAD_BUTTON", kKeyPadButtonValues},
    {"KEYPAD_DISPLAY_ALLIGNMENT", kAlignmentValues},
    {"JOYSTICK_AXIS", kJoystickAxisValues},
    {"CAMERA_AXIS", kCameraAxisValues},
    {"JOYSTICK_STATUS", kJoystickStatusValues},
};

// Comes last because it refers to the three tables above; typelib::GetLibrary returns this object.
// The title spells out the version as text, separately from the two version constants, so a
// version change has to touch both.
inline constexpr Library kLibrary = {
    "VellJoystickModuleLib",
    LIBID_VellJoystickModuleLib,
    kTypeLibraryMajorVersion,
    kTypeLibraryMinorVersion,
    1033,
    "VellJoystickModule 2.0 Type Library",
    kClasses,
    kInterfaces,
    kEnumerations,
};

}  // namespace vjm::typelib::tables
