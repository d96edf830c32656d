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
    if (const std::optional<Uuid> clsid = UuidFromString(name))
        return FindClass(*clsid);
    for (const Class& cls : tables::kClasses) {
        if (EqualsIgnoringCase(cls.progId, name) ||
            EqualsIgnoringCase(cls.versionIndependentProgId, name) ||
            EqualsIgnoringCase(cls.implementationName, name) || EqualsIgnoringCase(cls.name, name))
            return &cls;
    }
    return nullptr;
}

const Member* FindMember(const Interface& itf, std::string_view name) {
    for (const Member& member : itf.members)
        if (EqualsIgnoringCase(member.name, name))
            return &member;
    return nullptr;
}

std::string_view TypeName(const Param& param) {
    if (param.type == VT_DISPATCH && !param.interfaceName.empty())
        return param.interfaceName;
    return VarTypeName(param.type);
}

}  // namespace vjm::typelib
