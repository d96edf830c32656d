/*
 * Answers queries about the type library by linear search through the constant tables. Lookups
 * return pointers into those tables, which stay valid for the whole program and must not be freed,
 * or null when nothing matches. Searches by name ignore ASCII case, while ids are compared
 * exactly.
 */
#include "vjm/TypeLibrary.h"

#include "automation/Text.h"
#include "automation/TypeLibraryTables.h"

namespace vjm::typelib {

using automation::EqualsIgnoringCase;

const Library& GetLibrary() {
    return tables::kLibrary;
}

const Interface* FindInterface(const IID& iid) {
    for (const Interface& itf : tables::kInterfaces)
        if (itf.iid == iid)
            return &itf;
    return nullptr;
}

const Interface* FindInterface(std::string_view name) {
    for (const Interface& itf : tables::kInterfaces)
        if (EqualsIgnoringCase(itf.name, name))
            return &itf;
    return nullptr;
}

const Class* FindClass(const CLSID& clsid) {
    for (const Class& cls : tables::kClasses)
        if (cls.clsid == clsid)
            return &cls;
    return nullptr;
}

const Class* FindClass(std::string_view name) {
    // Text that parses as an id is looked up only as an id and never falls through to the names.
    if (const std::optional<Uuid> clsid = UuidFromString(name))
        return FindClass(*clsid);
    for (const Class& cls : tables::kClasses) {
        // All four names are tried on one class before the next, so table order decides if two
        // classes ever share a name.
        if (EqualsIgnoringCase(cls.progId, name) ||
            EqualsIgnoringCase(cls.versionIndependentProgId, name) ||
            EqualsIgnoringCase(cls.implementationName, name) || EqualsIgnoringCase(cls.name, name))
            return &cls;
    }
    return nullptr;
}

// A property's get and put entries share one name, and the first in the table wins:
// "networktimeout" on IVellJoystick finds the get entry, never the put.
const Member* FindMember(const Interface& itf, std::string_view name) {
    for (const Member& member : itf.members)
        if (EqualsIgnoringCase(member.name, name))
            return &member;
    return nullptr;
}

std::string_view TypeName(const Param& param) {
    // An object parameter without an interface name falls back to the plain variant type name.
    if (param.type == VT_DISPATCH && !param.interfaceName.empty())
        return param.interfaceName;
    return VarTypeName(param.type);
}

// Only builds the list; nothing is written. Key paths are relative, without a registry root.
std::vector<RegistryEntry> RegistrationOf(const Class& cls, std::string_view modulePath) {
    const std::string clsid = ToString(cls.clsid, UuidBraces::kWith);
    const std::string progId(cls.progId);
    const std::string independent(cls.versionIndependentProgId);
    const std::string display(cls.displayName);
    const std::string classKey = "CLSID\\" + clsid;
    // The ProgID and class id keys point at each other, so a lookup can start from either; CurVer
    // leads from the version-independent name to the versioned one.
    return {
        {progId, "", display},
        {progId + "\\CLSID", "", clsid},
        {independent, "", display},
        {independent + "\\CLSID", "", clsid},
        {independent + "\\CurVer", "", progId},
        {classKey, "", display},
        {classKey + "\\ProgID", "", progId},
        {classKey + "\\VersionIndependentProgID", "", independent},
        {classKey + "\\Programmable", "", "", false},
        {classKey + "\\InprocServer32", "", std::string(modulePath)},
        {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {classKey, "AppID", ""},
        {classKey + "\\TypeLib", "", ToString(GetLibrary().libraryId, UuidBraces::kWith)},
    };
}

}  // namespace vjm::typelib
