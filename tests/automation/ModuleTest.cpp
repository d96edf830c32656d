/*
 * Drives the module through its entry points and its type library: creating objects by name, by id
 * and through a factory, calling device objects that have no device, and reading class,
 * registration and id text. The tests in one process share the module's lock count, which decides
 * what DllCanUnloadNow answers. So a test must let go of its objects and factory locks before it
 * ends, or later checks for S_OK or a zero count would fail. ComPtr releases the objects when its
 * scope closes.
 */
#include <gtest/gtest.h>

#include <string>

#include "vjm/VellJoystickModule.h"

namespace vjm {
namespace {

// One row: the text handed to CreateInstance and the class it must lead to. Several rows share a
// clsid, since a class answers to ProgIDs, to its id and to its implementation name.
struct NameCase {
    // Letter case does not matter, and an id may come with or without braces; the rows with
    // lower-case text cover this.
    const char* name;
    CLSID clsid;
};

// Every way a client may name a class.
const NameCase kNames[] = {
    {"VellJoystickModule.VellJoystickHandle.1", CLSID_VellJoystickHandler},
    {"VellJoystickModule.VellJoystickHandler", CLSID_VellJoystickHandler},
    {"VellJoystickModule.VellJoystick.1", CLSID_VellJoystick},
    {"VellJoystickModule.VellJoystick", CLSID_VellJoystick},
    {"VellJoystickModule.VellJogDialHand.1", CLSID_VellJogDialHandler},
    {"VellJoystickModule.VellJogDialHandle", CLSID_VellJogDialHandler},
    {"VellJoystickModule.VellJogDial.1", CLSID_VellJogDial},
    {"VellJoystickModule.VellJogDial", CLSID_VellJogDial},
    {"VellJoystickModule.VellKeyPad.1", CLSID_VellKeyPad},
    {"VellJoystickModule.VellKeyPad", CLSID_VellKeyPad},
    {"VellJoystickModule.VellKeyPadHandler.1", CLSID_VellKeyPadHandler},
    {"VellJoystickModule.VellKeyPadHandler", CLSID_VellKeyPadHandler},
    {"velljoystickmodule.velljoystickhandler", CLSID_VellJoystickHandler},
    {"{5C28E4D4-539F-4C9B-87EA-E483D9AF37A8}", CLSID_VellJoystickHandler},
    {"5c28e4d4-539f-4c9b-87ea-e483d9af37a8", CLSID_VellJoystickHandler},
    {"{a087542b-df45-4cca-8e4d-8be8bd243547}", CLSID_VellJoystick},
    {"7CC50CF7-AB83-4DF7-80A9-CA43FB554BBB", CLSID_VellJogDialHandler},
    {"EAF0CE54-D6BD-4D84-BD30-B02146944DEE", CLSID_VellJogDial},
    {"220265B4-F56A-497E-8EA8-B75DAD88A4A2", CLSID_VellKeyPad},
    {"7A72DE87-60CD-446E-9CE7-074DA5DA4FCF", CLSID_VellKeyPadHandler},
    {"CVellJoystickHandler", CLSID_VellJoystickHandler},
    {"VellJoystickHandler", CLSID_VellJoystickHandler},
    {"CVellJoystick", CLSID_VellJoystick},
    {"VellJogDialHandler", CLSID_VellJogDialHandler},
    {"CVellJogDial", CLSID_VellJogDial},
    {"CVellKeyPad", CLSID_VellKeyPad},
    {"CVellKeyPadHandler", CLSID_VellKeyPadHandler},
};

// Holds no state and only carries the row type, so that the test body runs once per row.
class CreateByNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CreateByNameTest, GivesAnObjectOfThatClass) {
    const NameCase& c = GetParam();
    // Looked up by id, not by the name under test, so what the object must support is settled
    // independently of name resolution. The assertion guards the dereferences of cls below.
    const typelib::Class* cls = typelib::FindClass(c.clsid);
    ASSERT_NE(cls, nullptr);
    {
        // The inner scope ends the object's life, along with typed, before the last check asks
        // whether the module may unload.
        ComPtr<IUnknown> object;
        ASSERT_EQ(CreateInstance(c.name, IUnknown::kIid, object.PutVoid()), S_OK) << c.name;
        // The class answers its default interface, IDispatch, and a connection-point
        // container exactly when the class table says it has events (or is the
        // joystick handler, whose container has no points).
        ComPtr<IUnknown> typed;
        EXPECT_EQ(object->QueryInterface(cls->defaultInterface->iid, typed.PutVoid()), S_OK);
        EXPECT_TRUE(object.As<IDispatch>());
        const bool container = cls->eventInterface || c.clsid == CLSID_VellJoystickHandler;
        // The cast makes this a two-way check: a class with events must offer the container, and a
        // class without them must refuse it.
        EXPECT_EQ(static_cast<bool>(object.As<IConnectionPointContainer>()), container) << c.name;
        EXPECT_FALSE(object.As<IClassFactory>());
        // S_FALSE means the module must stay loaded, here because object is still held.
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << c.name << ": the object must be gone";
}

// The generated tests are numbered, not named, which is why the messages print c.name to identify
// the row.
INSTANTIATE_TEST_SUITE_P(Table, CreateByNameTest, ::testing::ValuesIn(kNames));

TEST(ModuleTest, UnknownNamesAndIdsAreRefused) {
    // Starts as a non-null dummy, so the null check after the first refusal proves that the call
    // cleared it.
    void* object = reinterpret_cast<void*>(1);
    // Not registered under that name: the handler's dependent ProgID is shortened.
    EXPECT_EQ(CreateInstance("VellJoystickModule.VellJoystickHandler.1", IUnknown::kIid, &object),
              CO_E_CLASSSTRING);
    EXPECT_EQ(object, nullptr);
    // Here the version-independent name is the shortened one: kNames lists VellJogDialHandle, so
    // the full spelling is refused.
    EXPECT_EQ(CreateInstance("VellJoystickModule.VellJogDialHandler", IUnknown::kIid, &object),
              CO_E_CLASSSTRING);
    EXPECT_EQ(CreateInstance("", IUnknown::kIid, &object), CO_E_CLASSSTRING);
    // A well-formed id gets past parsing, so the error is now about the class and not about the
    // text.
    EXPECT_EQ(CreateInstance("{00000000-0000-0000-0000-000000000001}", IUnknown::kIid, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    // The last group has 11 digits instead of 12, so the text is neither an id nor a known name.
    EXPECT_EQ(CreateInstance("5C28E4D4-539F-4C9B-87EA-E483D9AF37A", IUnknown::kIid, &object),
              CO_E_CLASSSTRING);
    // The name resolves but the class lacks this interface. Whatever was made on the way must be
    // gone by the unload check below.
    EXPECT_EQ(CreateInstance("CVellJoystick", IVellKeyPad::kIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a refused creation leaves nothing alive";
    EXPECT_EQ(DllGetClassObject(LIBID_VellJoystickModuleLib, IClassFactory::kIid, &object),
              CLASS_E_CLASSNOTAVAILABLE);
}

TEST(ModuleTest, FactoryLocksKeepTheModuleLoaded) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_VellKeyPadHandler, IClassFactory::kIid, factory.PutVoid()),
              S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone does not hold the module";
    // Locks are counted: two calls need two unlocks, so after the first unlock one lock remains
    // and the answer is still S_FALSE.
    factory->LockServer(true);
    factory->LockServer(true);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ComPtr<IVellKeyPadHandler> handler;
    // Any non-null outer object will do, and the factory is at hand. IUnknown is the interface COM
    // requires when aggregating, so the refusal can only be about the outer object.
    EXPECT_EQ(factory->CreateInstance(factory.Get(), IUnknown::kIid, handler.PutVoid()),
              CLASS_E_NOAGGREGATION)
        << "the classes are not aggregated";
    ASSERT_EQ(factory->CreateInstance(nullptr, IVellKeyPadHandler::kIid, handler.PutVoid()), S_OK);
    // The count of 1 is the new object alone; the factory is still held but adds nothing.
    EXPECT_EQ(ModuleLockCount(), 1);
    handler.Reset();
    EXPECT_EQ(ModuleLockCount(), 0);
}

TEST(ModuleTest, RegistrationHasNothingToWrite) {
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

TEST(ModuleTest, HandlersWithoutDevicesFindNothing) {
    ComPtr<IVellKeyPadHandler> keyPads;
    ASSERT_EQ(CreateInstance("VellJoystickModule.VellKeyPadHandler", keyPads), S_OK);
    // Not a possible count, so reading 0 afterwards proves the call wrote it.
    std::int32_t count = -1;
    EXPECT_EQ(keyPads->EnumerateKeyPads(&count), S_OK);
    EXPECT_EQ(count, 0);
    ComPtr<IVellKeyPad> keyPad;
    // S_FALSE is a success code, so a caller testing only for failure would go on with a null
    // pointer.
    EXPECT_EQ(keyPads->GetKeyPadByName("", keyPad.Put()), S_FALSE);
    EXPECT_FALSE(keyPad);

    ComPtr<IVellJogDialHandler> jogDials;
    ASSERT_EQ(CreateInstance("VellJoystickModule.VellJogDialHandle", jogDials), S_OK);
    EXPECT_EQ(jogDials->EnumerateJogDials(&count), S_OK);
    EXPECT_EQ(count, 0);
    ComPtr<IVellJogDial> jogDial;
    EXPECT_EQ(jogDials->GetJogDial(0, jogDial.Put()), S_FALSE);
    EXPECT_FALSE(jogDial);
}

TEST(ModuleTest, UnattachedDeviceObjectsFailUntilClosedThenDenyAccess) {
    // Created directly instead of being obtained from a handler, so no device is attached. Calls
    // fail with E_FAIL until Close and with E_ACCESSDENIED after it.
    ComPtr<IVellKeyPad> keyPad;
    ASSERT_EQ(CreateInstance(CLSID_VellKeyPad, keyPad), S_OK);
    EXPECT_EQ(keyPad->Activate(), E_FAIL);
    std::int32_t id = 0;
    EXPECT_EQ(keyPad->get_Id(&id), E_FAIL);
    EXPECT_EQ(keyPad->Close(), S_OK);
    EXPECT_EQ(keyPad->Activate(), E_ACCESSDENIED);
    EXPECT_EQ(keyPad->get_Id(&id), E_ACCESSDENIED);
    // Close may be repeated and still succeeds, unlike the other calls on a closed object.
    EXPECT_EQ(keyPad->Close(), S_OK);

    ComPtr<IVellJogDial> jogDial;
    ASSERT_EQ(CreateInstance(CLSID_VellJogDial, jogDial), S_OK);
    EXPECT_EQ(jogDial->DeActivate(), E_FAIL);
    EXPECT_EQ(jogDial->Close(), S_OK);
    EXPECT_EQ(jogDial->DeActivate(), E_ACCESSDENIED);
}

TEST(TypeLibraryTest, ListsTheLibraryAndResolvesItsNames) {
    const typelib::Library& library = typelib::GetLibrary();
    EXPECT_EQ(library.name, "VellJoystickModuleLib");
    EXPECT_EQ(ToString(library.libraryId, UuidBraces::kWith),
              "{F0AC9F23-2056-412A-ABB8-6C46FA901163}");
    EXPECT_EQ(library.helpString, "VellJoystickModule 2.0 Type Library");
    // Asserted because classes[0] is read next; six matches the number of distinct class ids in
    // kNames.
    ASSERT_EQ(library.classes.size(), 6u);
    EXPECT_EQ(library.classes[0].implementationName, "CVellJogDial") << "registration order";

    // Found by the version-independent name, yet progId holds the versioned one, whose spelling is
    // shortened.
    const typelib::Class* handler = typelib::FindClass("VellJoystickModule.VellJoystickHandler");
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->progId, "VellJoystickModule.VellJoystickHandle.1") << "CurVer";
    EXPECT_EQ(ToString(handler->clsid, UuidBraces::kWith),
              "{5C28E4D4-539F-4C9B-87EA-E483D9AF37A8}");
    EXPECT_EQ(handler->displayName, "VellJoystickHandler Class");

    const typelib::Interface* events = typelib::FindInterface("_ivelljoystickevents");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->kind, typelib::InterfaceKind::kEvents);
    const typelib::Member* error = typelib::FindMember(*events, "Error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(typelib::TypeName(error->params[2]), "string");

    const typelib::Interface* lookups = typelib::FindInterface(IVellJoystickHandler::kIid);
    ASSERT_NE(lookups, nullptr);
    EXPECT_EQ(typelib::TypeName(typelib::FindMember(*lookups, "GetJoystick")->params[1]),
              "IVellJoystick");

    // The checks inside the loops run only on a match, so without this flag a missing value would
    // pass unnoticed.
    bool sawBacklight = false;
    for (const typelib::Enumeration& e : library.enumerations)
        for (const typelib::EnumValue& v : e.values)
            if (v.name == "KEYPAD_E_FAILED_SET_BACKLIGHT") {
                sawBacklight = true;
                // Compared as unsigned because the top bit is set: as a signed 32-bit number
                // 0x80050409 is -2147154935.
                EXPECT_EQ(static_cast<std::uint32_t>(v.value), 0x80050409u);
                EXPECT_EQ(e.name, "KEYPAD_ERROR");
            }
    EXPECT_TRUE(sawBacklight);
}

TEST(TypeLibraryTest, RegistrationNamesTheCurrentVersionOfTheIndependentProgId) {
    const typelib::Class* handler = typelib::FindClass(CLSID_VellJoystickHandler);
    ASSERT_NE(handler, nullptr);
    const auto entries = typelib::RegistrationOf(*handler, "/usr/lib/libVellJoystickModule.so.2");
    // Returns the value of the first entry matching both key and name; with no name given it reads
    // the key's unnamed value. The "(absent)" text equals no expected value, so a missing entry
    // fails with a readable message.
    const auto find = [&](std::string_view key, std::string_view name = "") {
        for (const typelib::RegistryEntry& e : entries)
            if (e.key == key && e.name == name)
                return e.value;
        return std::string("(absent)");
    };
    // These lookups follow the path a client takes: CurVer gives the versioned ProgID, its CLSID
    // key gives the id, and the id leads to the class key holding the module path.
    EXPECT_EQ(find("VellJoystickModule.VellJoystickHandler\\CurVer"),
              "VellJoystickModule.VellJoystickHandle.1");
    EXPECT_EQ(find("VellJoystickModule.VellJoystickHandle.1\\CLSID"),
              "{5C28E4D4-539F-4C9B-87EA-E483D9AF37A8}");
    const std::string classKey = "CLSID\\{5C28E4D4-539F-4C9B-87EA-E483D9AF37A8}";
    EXPECT_EQ(find(classKey + "\\InprocServer32"), "/usr/lib/libVellJoystickModule.so.2");
    EXPECT_EQ(find(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(find(classKey + "\\TypeLib"), "{F0AC9F23-2056-412A-ABB8-6C46FA901163}");
}

TEST(UuidTest, TextFormsRoundTrip) {
    // Without a braces argument the text is bare and in upper case.
    EXPECT_EQ(ToString(IVellJoystick::kIid), "734363E5-427A-4D69-90AB-51D1451CA2C4");
    EXPECT_EQ(UuidFromString("{734363e5-427a-4d69-90ab-51d1451ca2c4}"), IVellJoystick::kIid);
    // One digit short in the last group, so parsing gives an empty result.
    EXPECT_FALSE(UuidFromString("734363E5-427A-4D69-90AB-51D1451CA2C"));
    // Braces must come as a pair; an opening one alone is refused.
    EXPECT_FALSE(UuidFromString("{734363E5-427A-4D69-90AB-51D1451CA2C4"));
}

}  // namespace
}  // namespace vjm
