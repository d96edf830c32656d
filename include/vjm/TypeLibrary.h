// The type library VellJoystickModuleLib as read-only data: classes with their
// class ids and ProgIDs, interfaces with their members, DISPIDs and parameters,
// event interfaces, enumerations and error codes.
//
// The late binding of every object runs on these tables, so what they list is
// what GetIDsOfNames and Invoke accept. The data is constant; any thread may read it.
//
//   for (const typelib::Interface& itf : typelib::GetLibrary().interfaces)
//       for (const typelib::Member& m : itf.members) printf("%d %s\n", m.dispId, m.name.data());
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vjm/Unknown.h"

namespace vjm::typelib {

// A property with both accessors has two members with one DISPID, reader first.
enum class MemberKind : std::uint8_t { kMethod, kPropertyGet, kPropertyPut };
enum class ParamKind : std::uint8_t { kIn, kOut, kOutRetval };
enum class InterfaceKind : std::uint8_t { kDual, kEvents };

struct Param {
    std::string_view name;
    VarType type;
    ParamKind kind;
    // The interface an object parameter refers to ("IVellJoystick"); empty otherwise.
    std::string_view interfaceName;
};

struct Member {
    std::string_view name;
    DISPID dispId;
    MemberKind kind;
    std::span<const Param> params;  // in the order of the call, retval last
};

struct Interface {
    std::string_view name;
    IID iid;
    InterfaceKind kind;
    std::span<const Member> members;  // in function-table order
};

struct Class {
    std::string_view implementationName;  // "CVellJoystickHandler"
    std::string_view name;                // "VellJoystickHandler"
    CLSID clsid;
    std::string_view displayName;               // "VellJoystickHandler Class"
    std::string_view progId;                    // version-dependent
    std::string_view versionIndependentProgId;  // with CurVer naming progId
    const Interface* defaultInterface;
    const Interface* eventInterface;  // null for the handlers
    std::int32_t registryResourceId;
};

struct EnumValue {
    std::string_view name;
    std::int32_t value;
};

struct Enumeration {
    std::string_view name;
    std::span<const EnumValue> values;
};

struct Library {
    std::string_view name;
    Uuid libraryId;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint32_t locale;
    std::string_view helpString;
    std::span<const Class> classes;         // in registration order
    std::span<const Interface> interfaces;  // as listed by the library
    std::span<const Enumeration> enumerations;
};

const Library& GetLibrary();

// Null when nothing matches. Names are matched in any letter case.
const Interface* FindInterface(const IID& iid);
const Interface* FindInterface(std::string_view name);
const Class* FindClass(const CLSID& clsid);
// By ProgID (either form), class id text (braces optional) or class name (with or
// without the leading C).
const Class* FindClass(std::string_view name);
// The first member of that name (for a property, its reader).
const Member* FindMember(const Interface& itf, std::string_view name);

// "long", "float", "VARIANT_BOOL", "string", "int64", or the interface name for an object.
std::string_view TypeName(const Param& param);

// One entry that registering a class writes under HKEY_CLASSES_ROOT: a key, and a
// value of it (`name` empty for the key's default value). A key written without
// a value has hasValue false.
struct RegistryEntry {
    std::string key;
    std::string name;
    std::string value;
    bool hasValue = true;
};

// What a registration of `cls` with the library at `modulePath` consists of, in
// the order it is written. Nothing on this platform writes it (DllRegisterServer
// has no registry to write to); tools list it.
std::vector<RegistryEntry> RegistrationOf(const Class& cls, std::string_view modulePath);

}  // namespace vjm::typelib
