/*
 * Checks that calls made through IDispatch arrive at the right typed member with converted
 * arguments. Fakes holds one fake object per interface; each records its last call as text, which
 * the tests compare with the text they expect. One table lists the members and drives a test that
 * calls each by DISPID and by name, with arguments made up from the type library's description. A
 * second table lists calls that must be refused before a member runs. The remaining tests cover
 * combined flags, failing members, name lookup and boolean bits.
 */
#include <gtest/gtest.h>

#include "VariantPrinter.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "Fakes.h"
#include "vjm/ComPtr.h"
#include "vjm/TypeLibrary.h"

namespace vjm {
namespace {

using testing::Fake;

// The values index the entries in Fakes, so their order must match the order of the Add calls
// there. The coverage test also uses kKeyPadEvents as its upper bound, so a new target placed
// after it would be left out.
enum class Target {
    kJoystickHandler,
    kJoystick,
    kJoystickEvents,
    kJogDialHandler,
    kJogDial,
    kJogDialEvents,
    kKeyPadHandler,
    kKeyPad,
    kKeyPadEvents,
};

// One way to reach a member. A property that can be read and written takes two rows with the same
// DISPID and different flags.
struct MemberCase {
    Target target;
    const char* name;
    DISPID dispId;
    std::uint16_t flags;
};

// Short forms that keep the table rows on one line; RowOf also returns these values to match a
// member's kind.
constexpr std::uint16_t M = DISPATCH_METHOD;
constexpr std::uint16_t G = DISPATCH_PROPERTYGET;
constexpr std::uint16_t P = DISPATCH_PROPERTYPUT;

// Every member of the nine interfaces with the DISPID clients know it by.
const MemberCase kMembers[] = {
    {Target::kJoystickHandler, "EnumerateJoysticks", 1, M},
    {Target::kJoystickHandler, "GetJoystick", 2, M},
    {Target::kJoystickHandler, "GetJoystickById", 3, M},
    {Target::kJoystickHandler, "GetJoystickByName", 4, M},
    {Target::kJoystickHandler, "GetJoystickByGuid", 5, M},
    {Target::kJoystickHandler, "GetJoystickByProductGuid", 6, M},
    {Target::kJoystick, "Id", 1, G},
    {Target::kJoystick, "Id", 1, P},
    {Target::kJoystick, "Status", 2, G},
    {Target::kJoystick, "NbrAxes", 3, G},
    {Target::kJoystick, "NbrButtons", 4, G},
    {Target::kJoystick, "Name", 5, G},
    {Target::kJoystick, "NetworkTimeout", 6, G},
    {Target::kJoystick, "NetworkTimeout", 6, P},
    {Target::kJoystick, "PollInterval", 7, G},
    {Target::kJoystick, "PollInterval", 7, P},
    {Target::kJoystick, "PTZControlURL", 8, G},
    {Target::kJoystick, "PTZControlURL", 8, P},
    {Target::kJoystick, "Username", 9, G},
    {Target::kJoystick, "Username", 9, P},
    {Target::kJoystick, "Password", 10, G},
    {Target::kJoystick, "Password", 10, P},
    {Target::kJoystick, "Guid", 11, G},
    {Target::kJoystick, "ProductGuid", 12, G},
    {Target::kJoystick, "Activate", 13, M},
    {Target::kJoystick, "DeActivate", 14, M},
    {Target::kJoystick, "GetConfiguration", 15, M},
    {Target::kJoystick, "SetConfiguration", 16, M},
    {Target::kJoystick, "MapAxis", 17, M},
    {Target::kJoystick, "SetParent", 18, M},
    {Target::kJoystick, "Close", 19, M},
    {Target::kJoystick, "RunControlPanel", 20, M},
    {Target::kJoystick, "SetProxy", 21, M},
    {Target::kJoystickEvents, "ButtonDown", 1, M},
    {Target::kJoystickEvents, "ButtonUp", 2, M},
    {Target::kJoystickEvents, "JoystickMove", 3, M},
    {Target::kJoystickEvents, "StatusChange", 4, M},
    {Target::kJoystickEvents, "Error", 5, M},
    {Target::kJogDialHandler, "EnumerateJogDials", 1, M},
    {Target::kJogDialHandler, "GetJogDial", 2, M},
    {Target::kJogDialHandler, "GetJogDialById", 3, M},
    {Target::kJogDialHandler, "GetJogDialByName", 4, M},
    {Target::kJogDial, "Activate", 1, M},
    {Target::kJogDial, "DeActivate", 2, M},
    {Target::kJogDial, "Close", 3, M},
    {Target::kJogDial, "Id", 4, G},
    {Target::kJogDial, "Id", 4, P},
    {Target::kJogDial, "Name", 5, G},
    {Target::kJogDialEvents, "ButtonDown", 1, M},
    {Target::kJogDialEvents, "ButtonUp", 2, M},
    {Target::kJogDialEvents, "ShuttleMove", 3, M},
    {Target::kJogDialEvents, "JogMove", 4, M},
    {Target::kJogDialEvents, "Error", 5, M},
    {Target::kKeyPadHandler, "EnumerateKeyPads", 1, M},
    {Target::kKeyPadHandler, "GetKeyPad", 2, M},
    {Target::kKeyPadHandler, "GetKeyPadById", 3, M},
    {Target::kKeyPadHandler, "GetKeyPadByName", 4, M},
    {Target::kKeyPad, "Activate", 1, M},
    {Target::kKeyPad, "DeActivate", 2, M},
    {Target::kKeyPad, "Close", 3, M},
    {Target::kKeyPad, "SetBackLight", 4, M},
    {Target::kKeyPad, "Id", 5, G},
    {Target::kKeyPad, "Id", 5, P},
    {Target::kKeyPad, "Name", 6, G},
    {Target::kKeyPad, "SetAllKeysBackLight", 7, M},
    {Target::kKeyPad, "SetAllKeysBackLightBrightness", 8, M},
    {Target::kKeyPad, "SetDisplayState", 9, M},
    {Target::kKeyPad, "SetDisplayContrast", 10, M},
    {Target::kKeyPad, "ClearDisplay", 11, M},
    {Target::kKeyPad, "SetDisplayTextRow", 12, M},
    {Target::kKeyPad, "SetDisplayText", 13, M},
    {Target::kKeyPad, "NbrDisplayRows", 14, G},
    {Target::kKeyPad, "NbrDisplayChars", 15, G},
    {Target::kKeyPadEvents, "ButtonDown", 1, M},
    {Target::kKeyPadEvents, "ButtonUp", 2, M},
    {Target::kKeyPadEvents, "Error", 5, M},
};

// One fake of each interface, reached through IDispatch.
class Fakes {
  public:
    // Each Add appends one entry, so the order here gives the index: FakeJoystick comes second and
    // answers to Target::kJoystick, which is 1.
    Fakes() {
        Add(new testing::FakeJoystickHandler);
        Add(new testing::FakeJoystick);
        Add(new testing::FakeJoystickEvents);
        Add(new testing::FakeJogDialHandler);
        Add(new testing::FakeJogDial);
        Add(new testing::FakeJogDialEvents);
        Add(new testing::FakeKeyPadHandler);
        Add(new testing::FakeKeyPad);
        Add(new testing::FakeKeyPadEvents);
    }
    IDispatch* Dispatch(Target t) { return myEntries[static_cast<int>(t)].dispatch.Get(); }
    // Refers to the fake's own string, so it shows the latest call each time it is read.
    const std::string& LastCall(Target t) { return *myEntries[static_cast<int>(t)].lastCall; }
    // Sets the result that the fake's next call will return.
    void Fail(Target t, HRESULT hr) { *myEntries[static_cast<int>(t)].nextResult = hr; }
    const typelib::Interface& Interface(Target t) { return *myEntries[static_cast<int>(t)].itf; }

  private:
    struct Entry {
        // Keeps the fake alive; the two pointers below point into it and are valid only as long as
        // this reference is held.
        ComPtr<IDispatch> dispatch;
        std::string* lastCall;
        HRESULT* nextResult;
        const typelib::Interface* itf;
    };
    template <class F>
    void Add(F* fake) {
        using Interface = typename F::InterfaceType;
        // The type library entry is looked up by the interface's IID, so each fake is paired with
        // the description of the interface it implements.
        myEntries.push_back({ComPtr<IDispatch>(fake), &fake->lastCall, &fake->nextResult,
                             typelib::FindInterface(Interface::kIid)});
    }
    std::vector<Entry> myEntries;
};

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Finds the description of one member by DISPID and kind together, because a getter and a setter
// share their DISPID. `flags` must be exactly one of M, G and P; a combination matches nothing and
// gives null.
const typelib::Member* RowOf(const typelib::Interface& itf, DISPID id, std::uint16_t flags) {
    for (const typelib::Member& m : itf.members) {
        const std::uint16_t kind = m.kind == typelib::MemberKind::kMethod        ? M
                                   : m.kind == typelib::MemberKind::kPropertyGet ? G
                                                                                 : P;
        if (m.dispId == id && kind == flags)
            return &m;
    }
    return nullptr;
}

// Arguments for a member: in-parameters get a value that has to be converted
// ("11" for a long, a long for a bool or int64), out-parameters an empty Variant.
// `expected` receives how the typed member must have seen them.
std::vector<Variant> ArgumentsFor(const typelib::Member& member, std::string& expected) {
    // Builds the argument list and the logged form side by side. Two long in-parameters followed
    // by a return value give the arguments "11" and "12" and the expected text "11,12,*)". The
    // opening bracket is added by the caller.
    std::vector<Variant> args;
    std::ostringstream text;
    bool first = true;
    for (std::size_t p = 0; p < member.params.size(); ++p) {
        const typelib::Param& param = member.params[p];
        // The return value comes back through Invoke's result and takes no place in the arguments,
        // so the loop ends here. The log still shows it as a star.
        if (param.kind == typelib::ParamKind::kOutRetval) {
            text << (first ? "" : ",") << '*';
            break;
        }
        text << (first ? "" : ",");
        first = false;
        if (param.kind == typelib::ParamKind::kOut) {
            // An out-parameter does take a place in the arguments, for Invoke to fill.
            args.emplace_back();
            text << '*';
            continue;
        }
        // Each position gets its own number, starting at 11, so swapped or shifted parameters show
        // up in the log.
        const int n = static_cast<int>(p) + 11;
        switch (param.type) {
            case VT_I4:
                args.emplace_back(std::to_string(n));
                text << n;
                break;
            case VT_R4:
                // The half makes a float that was cut to a whole number visible: the first
                // position is 11.5.
                args.emplace_back(static_cast<float>(n) + 0.5f);
                text << static_cast<float>(n) + 0.5f;
                break;
            case VT_BOOL:
                // A long 1 must reach the member as VARIANT_TRUE, so the log shows -1 and not 1.
                args.emplace_back(std::int32_t{1});
                text << VARIANT_TRUE;
                break;
            case VT_BSTR:
                args.emplace_back("s" + std::to_string(n));
                text << 's' << n;
                break;
            case VT_I8:
                // Passed as a 32-bit long, so that Invoke has to widen it.
                args.emplace_back(std::int32_t{n});
                text << n;
                break;
            default:
                ADD_FAILURE() << "no in-parameter of type " << param.type << " expected";
        }
    }
    expected = text.str() + ")";
    return args;
}

// Gives the name as the fakes log it: reading Id is "get_Id", writing it is "put_Id", and a method
// keeps its plain name.
std::string CallName(const MemberCase& c) {
    if (c.flags == G)
        return std::string("get_") + c.name;
    if (c.flags == P)
        return std::string("put_") + c.name;
    return c.name;
}

// Compares an out-value with the fixed value expected for its type, such as 42 for a long. For
// objects it checks the interface instead.
void ExpectOutValue(const typelib::Param& param, const Variant& value, const char* where) {
    // Stops this helper before the value is read as a type it does not have. An ASSERT leaves only
    // this function, so the calling test goes on with its next parameter.
    ASSERT_EQ(value.Type(), param.type) << where << " " << param.name;
    switch (param.type) {
        case VT_I4:
            EXPECT_EQ(value.Int32(), 42) << where;
            break;
        case VT_R4:
            EXPECT_EQ(value.Float(), 2.5f) << where;
            break;
        case VT_BOOL:
            EXPECT_EQ(value.Bool(), VARIANT_TRUE) << where;
            break;
        case VT_BSTR:
            EXPECT_EQ(value.Text(), "text") << where;
            break;
        case VT_DISPATCH: {
            ASSERT_NE(value.Object(), nullptr) << where;
            // The parameter names the interface it promises; the object must answer QueryInterface
            // for that interface, not merely be non-null.
            const typelib::Interface* itf = typelib::FindInterface(param.interfaceName);
            ASSERT_NE(itf, nullptr) << param.interfaceName;
            ComPtr<IUnknown> typed;
            EXPECT_EQ(value.Object()->QueryInterface(itf->iid, typed.PutVoid()), S_OK) << where;
            break;
        }
        default:
            ADD_FAILURE() << where << ": unexpected out type";
    }
}

class DispatchMemberTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(DispatchMemberTest, ReachesTheTypedMemberByDispIdAndByName) {
    const MemberCase& c = GetParam();
    Fakes fakes;
    IDispatch* target = fakes.Dispatch(c.target);
    // Ties the table to the type library: the row must exist there under the same DISPID and kind,
    // and the next check compares the name.
    const typelib::Member* member = RowOf(fakes.Interface(c.target), c.dispId, c.flags);
    ASSERT_NE(member, nullptr) << "the type library lacks " << c.name;
    EXPECT_EQ(member->name, c.name);

    std::string expectedArgs;
    const std::string expectedCall = CallName(c) + "(";
    for (const char* how : {"by DISPID", "by name"}) {
        // Built anew for each round, because Invoke writes out-values into the arguments and the
        // second round must start from empty ones.
        std::vector<Variant> args = ArgumentsFor(*member, expectedArgs);
        DISPID id = c.dispId;
        if (std::string(how) == "by name") {
            // Looked up in lower case, which shows that names are matched without regard to case.
            // The view below points into this string, so the string has to live through the
            // lookup.
            const std::string lower = Lower(c.name);
            const std::string_view name = lower;
            // Wipes the DISPID from the table, so the call below can only succeed with the one the
            // lookup returns.
            id = DISPID_UNKNOWN;
            ASSERT_EQ(target->GetIDsOfNames(&name, 1, &id), S_OK) << lower;
            EXPECT_EQ(id, c.dispId) << lower;
        }
        Variant result;
        ASSERT_EQ(target->Invoke(id, c.flags, args, &result, nullptr), S_OK) << how;
        EXPECT_EQ(fakes.LastCall(c.target), expectedCall + expectedArgs) << how;
        // The parameter index can also be used for `args` because only the return value has no
        // argument, and it comes last.
        for (std::size_t p = 0; p < member->params.size(); ++p) {
            const typelib::Param& param = member->params[p];
            if (param.kind == typelib::ParamKind::kOut)
                ExpectOutValue(param, args[p], how);
            if (param.kind == typelib::ParamKind::kOutRetval)
                ExpectOutValue(param, result, how);
        }
        if (member->params.empty() ||
            member->params.back().kind != typelib::ParamKind::kOutRetval) {
            // A member without a return value must leave the result empty.
            EXPECT_TRUE(result.IsEmpty()) << how;
        }
    }
}

// Google Test needs unique names made of letters, digits and underscores. The index keeps members
// with equal names apart, and the suffix tells reading from writing: entries 6 and 7 become
// "6_IdGet" and "7_IdPut".
std::string MemberCaseName(const ::testing::TestParamInfo<MemberCase>& info) {
    const char* suffix = info.param.flags == G ? "Get" : info.param.flags == P ? "Put" : "";
    return std::to_string(info.index) + "_" + info.param.name + suffix;
}

INSTANTIATE_TEST_SUITE_P(AllMembers, DispatchMemberTest, ::testing::ValuesIn(kMembers),
                         MemberCaseName);

// The opposite direction to the table-driven test: it starts from the type library, so a member
// added there without a row in kMembers fails here.
TEST(DispatchTest, TheCaseTableCoversEveryMemberOfTheLibrary) {
    Fakes fakes;
    for (int t = 0; t <= static_cast<int>(Target::kKeyPadEvents); ++t) {
        const typelib::Interface& itf = fakes.Interface(static_cast<Target>(t));
        for (const typelib::Member& member : itf.members) {
            const bool listed = std::any_of(std::begin(kMembers), std::end(kMembers), [&](auto& c) {
                // Comparing the DISPID alone would let a getter's row stand in for its setter.
                // RowOf resolves the row with its flags, and the address must be that of this very
                // member.
                return static_cast<int>(c.target) == t && c.dispId == member.dispId &&
                       RowOf(itf, c.dispId, c.flags) == &member;
            });
            EXPECT_TRUE(listed) << itf.name << "." << member.name;
        }
    }
}

struct FailureCase {
    const char* label;
    Target target;
    DISPID dispId;
    std::uint16_t flags;
    std::vector<Variant> args;
    HRESULT expected;
    // Zero-based position of the offending argument, so 1 means the second one.
    std::uint32_t expectedArgError;  // checked for conversion failures
};

class DispatchFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DispatchFailureTest, RefusesBeforeCalling) {
    const FailureCase& c = GetParam();
    Fakes fakes;
    // The table is const, while Invoke may write to its arguments, so it works on a copy.
    std::vector<Variant> args = c.args;
    Variant result(std::int32_t{5});
    // No row expects 99, so the value shows up if Invoke fails to set the position.
    std::uint32_t argError = 99;
    EXPECT_EQ(fakes.Dispatch(c.target)->Invoke(c.dispId, c.flags, args, &result, &argError),
              c.expected)
        << c.label;
    // The fake's log is still empty, which proves that the refusal came before the member ran.
    EXPECT_EQ(fakes.LastCall(c.target), "") << c.label << ": nothing may be called";
    // The position is compared for these three results only; in the other rows expectedArgError is
    // a filler.
    if (c.expected == DISP_E_TYPEMISMATCH || c.expected == DISP_E_OVERFLOW ||
        c.expected == DISP_E_PARAMNOTOPTIONAL) {
        EXPECT_EQ(argError, c.expectedArgError) << c.label;
    }
}

// The rows cover a member that does not exist for the DISPID and flags, a wrong number of
// arguments, and an argument that cannot be converted. "abc" is no number and gives a type
// mismatch, while "99999999999" is a number that does not fit a long and gives an overflow. The
// null object is refused for its type alone.
const FailureCase kFailures[] = {
    {"unknown DISPID", Target::kJoystick, 99, M, {}, DISP_E_MEMBERNOTFOUND, 0},
    {"DISPID 0", Target::kJoystickHandler, 0, M, {}, DISP_E_MEMBERNOTFOUND, 0},
    {"unused event DISPID 3",
     Target::kKeyPadEvents,
     3,
     M,
     {Variant(1), Variant(2)},
     DISP_E_MEMBERNOTFOUND,
     0},
    {"writing a read-only property",
     Target::kJoystick,
     2,
     P,
     {Variant(1)},
     DISP_E_MEMBERNOTFOUND,
     0},
    {"a property called as a method", Target::kJoystick, 1, M, {}, DISP_E_MEMBERNOTFOUND, 0},
    {"a method read as a property", Target::kJoystick, 13, G, {}, DISP_E_MEMBERNOTFOUND, 0},
    {"too few arguments", Target::kJoystick, 17, M, {Variant(1)}, DISP_E_BADPARAMCOUNT, 0},
    {"too many arguments", Target::kJoystick, 13, M, {Variant(1)}, DISP_E_BADPARAMCOUNT, 0},
    {"an argument for the retval",
     Target::kJoystickHandler,
     1,
     M,
     {Variant(1)},
     DISP_E_BADPARAMCOUNT,
     0},
    {"text that is no number",
     Target::kJoystick,
     17,
     M,
     {Variant(1), Variant("abc")},
     DISP_E_TYPEMISMATCH,
     1},
    {"number beyond long", Target::kJoystick, 6, P, {Variant("99999999999")}, DISP_E_OVERFLOW, 0},
    {"object for a long",
     Target::kJogDial,
     4,
     P,
     {Variant(static_cast<IDispatch*>(nullptr))},
     DISP_E_TYPEMISMATCH,
     0},
    {"missing argument",
     Target::kKeyPad,
     4,
     M,
     {Variant(12), Variant::Missing()},
     DISP_E_PARAMNOTOPTIONAL,
     1},
};

INSTANTIATE_TEST_SUITE_P(Table, DispatchFailureTest, ::testing::ValuesIn(kFailures));

// With both flags set the caller leaves open which kind it means, so the DISPID decides: 2 is a
// property and 13 is a method.
TEST(DispatchTest, MethodOrGetterFlagsReachEither) {
    Fakes fakes;
    Variant result;
    ASSERT_EQ(fakes.Dispatch(Target::kJoystick)
                  ->Invoke(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result, nullptr),
              S_OK);
    EXPECT_EQ(fakes.LastCall(Target::kJoystick), "get_Status(*)");
    ASSERT_EQ(fakes.Dispatch(Target::kJoystick)
                  ->Invoke(13, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result, nullptr),
              S_OK);
    EXPECT_EQ(fakes.LastCall(Target::kJoystick), "Activate()");
}

TEST(DispatchTest, AFailingMemberWritesNoOutValues) {
    Fakes fakes;
    fakes.Fail(Target::kJoystick, E_ABORT);
    // One axis argument, set below, and six empty places for out-values.
    std::vector<Variant> args(7);
    args[0] = Variant(0);
    Variant result;
    EXPECT_EQ(fakes.Dispatch(Target::kJoystick)->Invoke(15, M, args, &result, nullptr), E_ABORT);
    // Starts at 1 because position 0 is the input, which is not empty to begin with.
    for (std::size_t p = 1; p < args.size(); ++p) EXPECT_TRUE(args[p].IsEmpty()) << p;

    // A lookup that fails gives no object back, and the object it made is released
    // (the sanitizer build reports a leak otherwise).
    fakes.Fail(Target::kJoystickHandler, E_FAIL);
    std::vector<Variant> lookup{Variant(0)};
    EXPECT_EQ(fakes.Dispatch(Target::kJoystickHandler)->Invoke(2, M, lookup, &result, nullptr),
              E_FAIL);
    EXPECT_TRUE(result.IsEmpty());
}

TEST(DispatchTest, SetConfigurationKeepsTheBooleanBitsOfAVariantBool) {
    // A VT_BOOL argument is passed on unchanged (1 is not VARIANT_TRUE); a long 1 is
    // converted to VARIANT_TRUE, as the platform's conversion does.
    Fakes fakes;
    // The last argument already has the type the member wants, so it needs no conversion and its 1
    // has to survive. The floats 1.0 and 2.0 are logged as 1 and 2.
    std::vector<Variant> args{Variant(0),
                              Variant(10),
                              Variant(20),
                              Variant(30),
                              Variant(1.0f),
                              Variant(2.0f),
                              Variant::FromVariantBool(1)};
    ASSERT_EQ(fakes.Dispatch(Target::kJoystick)->Invoke(16, M, args, nullptr, nullptr), S_OK);
    EXPECT_EQ(fakes.LastCall(Target::kJoystick), "SetConfiguration(0,10,20,30,1,2,1)");
}

TEST(DispatchTest, GetIDsOfNamesAnswersParameterPositions) {
    Fakes fakes;
    // The first name is the member and the others are parameters of it. Mixed case must not
    // matter.
    const std::string_view names[] = {"getconfiguration", "CURVECOEFF", "axis", "nonsense"};
    DISPID ids[4] = {};
    // One unknown name makes the whole call fail, yet the names that were found still get their
    // ids, which are zero-based positions for parameters: the axis is 0 and the curve coefficient
    // 5.
    EXPECT_EQ(fakes.Dispatch(Target::kJoystick)->GetIDsOfNames(names, 4, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 15);
    EXPECT_EQ(ids[1], 5);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);

    const std::string_view unknown = "Fly";
    // Starts as something other than DISPID_UNKNOWN, so the check below proves that the lookup
    // wrote it.
    DISPID id = 0;
    EXPECT_EQ(fakes.Dispatch(Target::kJoystick)->GetIDsOfNames(&unknown, 1, &id),
              DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(DispatchTest, InvokeByNameLooksUpThenCalls) {
    Fakes fakes;
    std::vector<Variant> args{Variant("VELL")};
    Variant result;
    ASSERT_EQ(
        InvokeByName(fakes.Dispatch(Target::kJogDialHandler), "GetJogDialByName", M, args, &result),
        S_OK);
    // Only the name was passed as an argument; the star stands for the return value, which goes to
    // `result`.
    EXPECT_EQ(fakes.LastCall(Target::kJogDialHandler), "GetJogDialByName(VELL,*)");
    // The lookup's error is passed on to the caller when the name is not known.
    EXPECT_EQ(InvokeByName(fakes.Dispatch(Target::kJogDialHandler), "Nope", M, args, &result),
              DISP_E_UNKNOWNNAME);
}

}  // namespace
}  // namespace vjm
