// Bad command lines: each gets exit code 2, a one-line reason naming the problem
// and the usage; nothing starts.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "ToolProcess.h"

namespace vjm::tooltest {
namespace {

struct UsageCase {
    std::vector<std::string> args;
    std::string reason;  // part of the one-line reason
};

// Failures name the command line of the row.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << "vjm";
    for (const std::string& arg : c.args) *out << ' ' << arg;
}

std::string RowName(const testing::TestParamInfo<UsageCase>& info) {
    std::string name = "Row" + std::to_string(info.index);
    if (!info.param.args.empty())
        name += "_" + info.param.args[0];
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithTwoReasonAndUsage) {
    const UsageCase& c = GetParam();
    ToolResult result = RunTool(c.args);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: vjm"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

const UsageCase kUsageCases[] = {
    {{}, "no command given"},
    {{"frobnicate"}, "unknown command \"frobnicate\""},
    {{"list", "--bogus"}, "unknown option --bogus"},
    {{"list", "extra"}, "unexpected argument \"extra\""},
    {{"list", "--json=yes"}, "--json takes no value"},
    {{"list", "--simulate"}, "--simulate needs a value"},
    {{"monitor", "--duration", "soon"}, "--duration: \"soon\" is not a whole number"},
    {{"monitor", "--duration", "-5"}, "--duration: -5 is outside 0 to"},
    {{"drive"}, "--url is required"},
    {{"drive", "--url", "ftp://camera/ptz"}, "is not an http:// or https:// URL"},
    {{"drive", "--url", "http://"}, "has no host"},
    {{"drive", "--url", "http://admin:secret@camera/ptz"}, "--url carries a password"},
    {{"drive", "--url", "http://camera/ptz", "--password", "secret"},
     "--password is not accepted: a password on the command line shows in the process list"},
    {{"drive", "--url", "http://camera/ptz", "--proxy", "p:3128", "--proxy-user", "u",
      "--proxy-password", "x"},
     "--proxy-password is not accepted"},
    {{"drive", "--url", "http://c/p", "--password-env", "P"}, "a password needs --user"},
    {{"drive", "--url", "http://c/p", "--user", "u"}, "--user needs a password"},
    {{"drive", "--url", "http://c/p", "--user", "u", "--password-env", "P", "--password-file", "f"},
     "exclude each other"},
    {{"drive", "--url", "http://c/p", "--url", "http://d/p"}, "--url is given more than once"},
    {{"drive", "--url", "http://c/p", "--proxy", "nohost"}, "--proxy: \"nohost\" is not HOST:PORT"},
    {{"drive", "--url", "http://c/p", "--proxy", "p:70000"}, "--proxy port: 70000 is outside"},
    {{"drive", "--url", "http://c/p", "--proxy-user", "u"}, "need --proxy"},
    {{"drive", "--url", "http://c/p", "--network-timeout", "0"}, "--network-timeout: 0 is outside"},
    {{"drive", "--url", "http://c/p", "--axis", "w:deadzone=1"},
     "--axis: \"w\" is not one of x, y, z"},
    {{"drive", "--url", "http://c/p", "--axis", "x:deadzone=10001"},
     "--axis deadzone: 10001 is outside 0 to 10000"},
    {{"drive", "--url", "http://c/p", "--axis", "x:curve=-0.1"}, "--axis curve: -0.1 is outside"},
    {{"drive", "--url", "http://c/p", "--axis", "y:inverted=maybe"}, "is not true or false"},
    {{"drive", "--url", "http://c/p", "--axis", "x:speed=3"}, "unknown setting \"speed\""},
    {{"drive", "--url", "http://c/p", "--axis", "x:deadzone"}, "\"deadzone\" is not NAME=VALUE"},
    {{"drive", "--url", "http://c/p", "--map", "x"}, "--map: \"x\" is not JOYAXIS:CAMAXIS"},
    {{"drive", "--url", "http://c/p", "--map", "x:roll"}, "\"roll\" is not one of pan, tilt, zoom"},
    {{"camera-sim", "--listen", "0.0.0.0:8080"}, "loopback address only"},
    {{"camera-sim", "--auth", "ntlm"}, "--auth: \"ntlm\" is not none, basic or digest"},
    {{"camera-sim", "--auth", "digest"}, "--auth digest needs --user"},
    {{"camera-sim", "--auth", "basic", "--user", "u"}, "--auth basic needs --password-env VAR"},
    {{"camera-sim", "--user", "u"}, "need --auth basic or --auth digest"},
    {{"camera-sim", "--fail-every", "x"}, "--fail-every: \"x\" is not a whole number"},
    {{"curve", "--axis", "x:sensitivity=nan"}, "--axis sensitivity: \"nan\" is not a number"},
    {{"curve", "--axis", "x", "--axis", "y", "--axis", "z", "--axis", "x"}, "at most three"},
    {{"keypad", "--lamp", "F1=on"}, "key \"F1\" has no lamp"},
    {{"keypad", "--lamp", "A=dim"}, "--lamp A: \"dim\" is not on or off"},
    {{"keypad", "--brightness", "16"}, "--brightness: 16 is outside 0 to 15"},
    {{"keypad", "--row", "2", "hello"}, "--row: 2 is outside 0 to 1"},
    {{"keypad", "--row", "0"}, "--row needs the TEXT to write"},
    {{"keypad", "--text", "a", "--row", "1", "b"}, "--text and --row exclude each other"},
    {{"keypad", "--align", "left"}, "--align needs --row"},
    {{"keypad", "--row", "1", "--align", "middle", "x"}, "is not left, center or right"},
};

INSTANTIATE_TEST_SUITE_P(Table, UsageErrorTest, testing::ValuesIn(kUsageCases), RowName);

TEST(ToolUsage, HelpPrintsUsageAndSucceeds) {
    ToolResult overall = RunTool({"--help"});
    EXPECT_EQ(overall.exitCode, 0);
    EXPECT_NE(overall.out.find("camera-sim"), std::string::npos);
    ToolResult drive = RunTool({"drive", "--help"});
    EXPECT_EQ(drive.exitCode, 0);
    EXPECT_NE(drive.out.find("usage: vjm drive --url URL"), std::string::npos);
}

TEST(ToolUsage, PasswordVariableThatIsNotSetIsARunTimeError) {
    ToolResult result = RunTool({"camera-sim", "--auth", "digest", "--user", "u", "--password-env",
                                 "VJM_TEST_NEVER_SET_ANYWHERE"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("VJM_TEST_NEVER_SET_ANYWHERE"), std::string::npos) << result.err;
}

TEST(ToolUsage, KeypadReportsTheKeypadAskedFor) {
    ToolResult named = RunTool({"keypad", "--keypad", "K4620", "--lamp", "A=on", "--clear"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_NE(named.err.find("no keypad \"K4620\" found"), std::string::npos) << named.err;
    ToolResult any = RunTool({"keypad", "--row", "1", "--align", "right", "hello"});
    EXPECT_EQ(any.exitCode, 1);
    EXPECT_NE(any.err.find("no keypad found"), std::string::npos) << any.err;
}

}  // namespace
}  // namespace vjm::tooltest
