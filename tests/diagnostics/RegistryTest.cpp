/*
 * Exercises the registry file parser on its own and then the key classes that read through it. The
 * parser tests hand whole file texts to RegistryFile::Parse and examine either the resulting key
 * tree or the start of the error message. The RegKeyTest fixture points the environment variable
 * VJM_REGISTRY_FILE at a path in a fresh temporary folder, so a test first writes the file it
 * wants and then opens keys through RegKeyRead. Within one test the file may be rewritten, and the
 * next open is expected to reflect the new content.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "TempFolder.h"
#include "diagnostics/RegKey.h"
#include "diagnostics/RegistryFile.h"

namespace vjm {
namespace {

using testing::TempFolder;
using testing::WriteFile;

const std::string kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kKey = R"([HKEY_LOCAL_MACHINE\SOFTWARE\Vell Systems\Vell Joystick Module])"
                         "\r\n";
// The same key as in kKey without the root name, because the root is chosen separately through
// RegistryRoot.
constexpr const char* kKeyPath = R"(SOFTWARE\Vell Systems\Vell Joystick Module)";

// Writes each 16-bit unit low byte first, whatever the byte order of the host, after the mark FF
// FE. The letter U+00E4 becomes the bytes E4 00.
std::string Utf16LeWithBom(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Parses each row as a complete file and looks up one value by key path and name. Strings are
// expected as UTF-8 without a terminating zero, even where the file holds them as UTF-16 bytes.
TEST(RegistryFileTest, ParsesValueForms) {
    struct Row {
        const char* what;
        std::string text;
        const char* keyPath;
        const char* valueName;
        std::uint32_t type;  // REG_NONE: the value must be absent
        // Raw bytes as stored. A dword is four bytes, lowest first, so dword:0000000a is 0a 00 00
        // 00; that row gives the length 4 explicitly because a plain literal would end at the
        // first zero.
        std::string data;
    };
    // The meaning of hex(2) depends on the header. Under version 5.00 the bytes
    // 2f,00,74,00,6d,00,70,00,00,00 are UTF-16 for "/tmp" plus a terminator, while under REGEDIT4
    // the bytes 2f,74,00 are already the 8-bit text "/t".
    const Row rows[] = {
        {"string escapes", kV5 + kKey + R"("logpath"="C:\\log \"x\".log")", kKeyPath, "logpath",
         REG_SZ, R"(C:\log "x".log)"},
        {"dword", kV5 + kKey + "\"DBGView\"=dword:0000000a\r\n", kKeyPath, "dbgview", REG_DWORD,
         std::string("\x0a\0\0\0", 4)},
        {"expandable string over continued lines",
         kV5 + kKey + "\"p\"=hex(2):2f,00,74,00,\\\r\n  6d,00,70,00,00,00\r\n", kKeyPath, "p",
         REG_EXPAND_SZ, "/tmp"},
        {"REGEDIT4 expandable string is 8-bit", "REGEDIT4\n\n" + kKey + "\"p\"=hex(2):2f,74,00\n",
         kKeyPath, "p", REG_EXPAND_SZ, "/t"},
        {"binary", kV5 + kKey + "\"b\"=hex:01,ff\r\n", kKeyPath, "b", REG_BINARY, "\x01\xff"},
        {"default value, comments, names in any case",
         kV5 + "; settings\r\n[hkey_local_machine\\software\\VELL]\r\n@=\"x\"\r\n",
         "Software\\vell", "", REG_SZ, "x"},
        {"value deleted later", kV5 + kKey + "\"a\"=dword:1\r\n" + kKey + "\"a\"=-\r\n", kKeyPath,
         "a", REG_NONE, ""},
        {"key deleted",
         kV5 + kKey + "\"a\"=dword:1\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Vell Systems]\r\n",
         "SOFTWARE", "a", REG_NONE, ""},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF" + kV5 + kKey + "\"n\"=\"K\xC3\xA4se\"\r\n",
         kKeyPath, "n", REG_SZ, "K\xC3\xA4se"},
        {"UTF-16LE file",
         Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n"
                        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vell Systems\\Vell Joystick Module]\r\n"
                        u"\"n\"=\"K\u00e4se\"\r\n"),
         kKeyPath, "n", REG_SZ, "K\xC3\xA4se"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        auto file = RegistryFile::Parse(row.text, &error);
        // A failed ASSERT leaves the whole test, so the rows after a failing one are not run.
        ASSERT_TRUE(file) << error;
        const RegistryKeyNode* key = file->Root(RegistryRoot::LocalMachine).Find(row.keyPath);
        // A value can be absent because its key is absent too, so a null key satisfies a REG_NONE
        // row. For other types a missing key is a failure.
        if (row.type == REG_NONE && !key)
            continue;
        ASSERT_TRUE(key);
        // The dword row is written as "DBGView" and looked up as "dbgview", so this lookup has to
        // ignore letter case.
        auto value = key->values.find(std::string_view(row.valueName));
        if (row.type == REG_NONE) {
            EXPECT_EQ(value, key->values.end());
            continue;
        }
        // Has to stop the test here, since the next lines dereference the iterator.
        ASSERT_NE(value, key->values.end());
        EXPECT_EQ(value->second.type, row.type);
        EXPECT_EQ(value->second.data, row.data);
    }
}

// Each text must make Parse return nothing and fill in the error. The last two rows expect
// messages that do not begin with a line number.
TEST(RegistryFileTest, RejectsMalformedFiles) {
    struct Row {
        const char* what;
        std::string text;
        const char* error;  // start of the message
    };
    const Row rows[] = {
        {"empty", "", "line 1: empty file"},
        {"no header", kKey, "line 1: not a registry file"},
        {"value outside a section", kV5 + "\"a\"=dword:1\r\n", "line 3: value outside"},
        {"dword too long", kV5 + kKey + "\"a\"=dword:123456789\r\n", "line 4: a dword"},
        {"dword not hex", kV5 + kKey + "\"a\"=dword:xyz\r\n", "line 4: a dword"},
        {"unterminated string", kV5 + kKey + "\"a\"=\"abc\r\n", "line 4: string without"},
        {"unknown escape", kV5 + kKey + R"("a"="a\nb")", "line 4: unknown escape"},
        {"text after string", kV5 + kKey + "\"a\"=\"b\" c\r\n", "line 4: text after"},
        {"unknown root", kV5 + "[HKEY_NOWHERE\\A]\r\n", "line 3: unknown root"},
        {"empty key name", kV5 + "[HKEY_LOCAL_MACHINE\\\\A]\r\n", "line 3: empty key name"},
        {"unclosed section", kV5 + "[HKEY_LOCAL_MACHINE\\A\r\n", "line 3: section without"},
        {"bad hex byte", kV5 + kKey + "\"a\"=hex:01,zz\r\n", "line 4: bad byte"},
        {"hex continued past the end", kV5 + kKey + "\"a\"=hex:01,\\",
         "line 4: hex value continued"},
        {"short hex dword", kV5 + kKey + "\"a\"=hex(4):01,02,03\r\n", "line 4: a hex(4)"},
        {"unknown type", kV5 + kKey + "\"a\"=qword:1\r\n", "line 4: unknown value type"},
        {"stray text", kV5 + kKey + "DBGView=1\r\n", "line 4: unexpected text"},
        {"zero byte", kV5 + kKey + std::string("\"a\"=\"\0\"\r\n", 9), "zero byte"},
        {"big-endian UTF-16", "\xFE\xFF", "big-endian"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        EXPECT_FALSE(RegistryFile::Parse(row.text, &error));
        // Compares just the beginning, so the rest of a message can be reworded freely. A message
        // shorter than the expected text is compared whole and fails cleanly.
        EXPECT_EQ(error.substr(0, std::strlen(row.error)), row.error);
    }
}

// Gives each test its own registry file path through the environment. GoogleTest builds a new
// fixture object per test, so no file content carries over from one test to the next.
class RegKeyTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("VJM_REGISTRY_FILE", RegistryPath().c_str(), 1); }
    // Runs before myFolder is destroyed, so the variable does not go on naming a path in a removed
    // folder.
    void TearDown() override { ::unsetenv("VJM_REGISTRY_FILE"); }
    // Names the file without creating it; until a test calls WriteFile the registry file is
    // missing, which FailuresToOpen relies on.
    std::string RegistryPath() const { return myFolder / "registry.reg"; }

    TempFolder myFolder;
};

// Checks the result code of each read and also that a failed read leaves the caller's variable or
// buffer as it was.
TEST_F(RegKeyTest, ReadsTypedValuesAndLeavesTargetsUnchangedOnError) {
    WriteFile(RegistryPath(), kV5 + kKey +
                                  "\"number\"=dword:00000010\r\n\"text\"=\"abc\"\r\n"
                                  "\"expand\"=hex(2):61,00,62,00,00,00\r\n\"binary\"=hex:01\r\n");
    RegKeyRead machine(RegistryRoot::LocalMachine);
    // Starts as something other than ERROR_SUCCESS, so the check below proves that OpenSubKey set
    // it.
    std::int32_t error = -1;
    RegKey key = machine.OpenSubKey("software\\VELL SYSTEMS\\Vell Joystick Module", error);
    ASSERT_EQ(error, ERROR_SUCCESS);

    struct DwordRow {
        const char* name;
        std::int32_t result;
        std::uint32_t value;
    };
    // The file's dword:00000010 is hexadecimal, hence 16. The 77 in the other rows is the value
    // the variable held before the call.
    for (const DwordRow& row :
         {DwordRow{"number", ERROR_SUCCESS, 16}, DwordRow{"text", ERROR_INVALID_DATATYPE, 77},
          DwordRow{"binary", ERROR_INVALID_DATATYPE, 77},
          DwordRow{"missing", ERROR_FILE_NOT_FOUND, 77}}) {
        std::uint32_t value = 77;
        EXPECT_EQ(key.ReadDword(row.name, value), row.result) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
    }

    struct StringRow {
        const char* name;
        // The capacity told to ReadString, counting the terminating zero: "abc" needs 4, so 4
        // succeeds and 3 gives ERROR_MORE_DATA.
        std::size_t size;
        std::int32_t result;
        const char* text;
    };
    for (const StringRow& row :
         {StringRow{"text", 4, ERROR_SUCCESS, "abc"}, StringRow{"text", 3, ERROR_MORE_DATA, "old"},
          StringRow{"expand", 260, ERROR_SUCCESS, "ab"},
          StringRow{"number", 260, ERROR_INVALID_DATATYPE, "old"},
          StringRow{"missing", 260, ERROR_FILE_NOT_FOUND, "old"}}) {
        // The real array has 260 bytes in each row, even where a smaller size is passed. It is
        // refilled with "old" each time, so a partial write on failure would show.
        char buffer[260] = "old";
        EXPECT_EQ(key.ReadString(row.name, buffer, row.size), row.result) << row.name;
        EXPECT_STREQ(buffer, row.text) << row.name;
    }

    std::int32_t copyError = -1;
    // Opens a second key object from an open one; it reports through its own error variable and
    // must be readable like the first.
    RegKeyRead copy(key, copyError);
    std::uint32_t value = 0;
    EXPECT_EQ(copyError, ERROR_SUCCESS);
    EXPECT_EQ(copy.ReadDword("number", value), ERROR_SUCCESS);

    key.Close();
    EXPECT_FALSE(key.IsOpen());
    // A closed key answers ERROR_INVALID_HANDLE, which keeps it distinct from a value that is
    // missing.
    EXPECT_EQ(key.ReadDword("number", value), ERROR_INVALID_HANDLE);
    RegKeyRead none = key.OpenSubKey("x", error);  // retried, about 100 ms
    EXPECT_EQ(error, ERROR_INVALID_HANDLE);
    EXPECT_FALSE(none.IsOpen());
}

// Goes through three states of the file in order: missing, present without the wanted key, and
// malformed.
TEST_F(RegKeyTest, FailuresToOpen) {
    RegKeyRead machine(RegistryRoot::LocalMachine);
    std::int32_t error = -1;

    // A missing file is an empty registry.
    RegKeyRead handle(machine, error);
    EXPECT_EQ(error, ERROR_SUCCESS);
    // The root opens without a file, but a key below it does not exist then.
    RegKeyRead software = machine.OpenSubKey("SOFTWARE", error);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(software.IsOpen());

    WriteFile(RegistryPath(), kV5 + kKey);
    // The parent key is in the file and just the last part of the path is not. The returned key is
    // dropped because the error code is what counts here.
    machine.OpenSubKey("SOFTWARE\\Vell Systems\\Other", error);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);

    WriteFile(RegistryPath(), "not a registry file");
    RegKeyRead malformed(machine, error);
    // Unlike a missing file, an unreadable one makes even the root fail to open, with an error
    // code of its own.
    EXPECT_EQ(error, ERROR_BADDB);
    EXPECT_FALSE(malformed.IsOpen());
}

}  // namespace
}  // namespace vjm
