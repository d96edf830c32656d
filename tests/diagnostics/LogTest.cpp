/*
 * Tests the process-wide log from the registry text that configures it to the bytes that reach
 * debug output and the log file. The fixture points the registry file and state folder into a
 * temporary folder, resets the log around each test and collects debug output in myDebug. A
 * typical test writes settings, calls Configure, logs, and then compares myDebug and the file's
 * lines. Settings must be written before Configure, which reads them at that moment and then
 * seldom again. Rotation tests rely on the slot number that the first line of each log file
 * carries.
 */
#include "diagnostics/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "diagnostics/LogTesting.h"

namespace vjm {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

constexpr const char* kKeySection =
    R"([HKEY_LOCAL_MACHINE\SOFTWARE\Vell Systems\Vell Joystick Module])";

// Puts the values under the log's own key, after the version line. The values must bring their own
// CRLF line ends.
std::string RegistryText(const std::string& values) {
    return std::string("Windows Registry Editor Version 5.00\r\n\r\n") + kKeySection + "\r\n" +
           values;
}

// The path in the quoted form of a registry file.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Backslash and quote are escaped with a backslash, so a\b is written as "a\\b".
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Returns just the lines that end in CRLF; a tail without one is dropped, so "a\r\nb" gives only
// "a". Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The condition stores the position of the next CRLF in end, and the step moves start past
    // both of its characters.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The entry text of a file line, after its time stamp.
std::string EntryText(const std::string& line) {
    static const std::regex kStamp(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d )");
    EXPECT_TRUE(std::regex_search(line, kStamp)) << line;
    // The stamp takes 22 characters: 8 for the date, 12 for the time with milliseconds, and a
    // space after each. A shorter line gives empty text instead of making substr throw.
    return line.size() > 22 ? line.substr(22) : "";
}

// A file that is missing or cannot be examined counts as 0 bytes, so sizes can be compared before
// the log has created it.
std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("VJM_REGISTRY_FILE", (myFolder / "registry.reg").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (myFolder / "state").c_str(), 1);
        // The log is one object for the whole process, so settings and counters from an earlier
        // test must be cleared first.
        LogTesting::Reset();
        LogTesting::SetDebugOutputHook(
            [this](std::string_view text) { myDebug.emplace_back(text); });
    }
    void TearDown() override {
        LogTesting::Reset();
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        LogTesting::SetDebugOutputHook({});
        ::unsetenv("VJM_REGISTRY_FILE");
        ::unsetenv("XDG_STATE_HOME");
    }

    void WriteRegistry(const std::string& values) {
        WriteFile(myFolder / "registry.reg", RegistryText(values));
    }
    // Settings with the file sink on at logPath().
    void WriteFileSettings(int fileSizeKB, int nbrFiles) {
        // DBGView is left out and stays 0, so ordinary entries reach only the file unless a test
        // also calls SetName with a level.
        WriteRegistry("\"DBGFile\"=dword:00000002\r\n\"FileSizeKB\"=dword:" + Hex(fileSizeKB) +
                      "\r\n\"NbrFiles\"=dword:" + Hex(nbrFiles) +
                      "\r\n\"logpath\"=" + Quoted(LogPath()) + "\r\n");
    }
    // Gives the eight hex digits of a registry dword: 10000 becomes 00002710.
    static std::string Hex(int value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
        return text;
    }
    // Returns the log's count of configure calls, which is 1 for the first call after a reset.
    static int Configure() { return Log::Instance().Configure("Joystick", "Vell Joystick Module"); }
    std::string LogPath() const { return myFolder / "log.log"; }
    std::string BackupPath(int slot) const {
        char suffix[16];
        // The width of 2 pads with a space, so slot 0 gives "log.log 0.log" and slot 10 would give
        // "log.log10.log".
        std::snprintf(suffix, sizeof suffix, "%2d.log", slot);
        return LogPath() + suffix;
    }
    // Writes entries of about 100 bytes until the live file shrinks; false if it never does.
    bool WriteUntilRotated() {
        // The bound stops the loop when rotation never comes. It writes about 12000 bytes at most,
        // so it suits the 1 KB limit its callers set.
        for (int i = 0; i < 100; ++i) {
            // A live file only grows between rotations, so a smaller size means it was replaced or
            // emptied by this entry.
            std::uintmax_t before = FileSize(LogPath());
            VJM_LOG_TRACE("Fill", "%080d", i);
            if (FileSize(LogPath()) < before)
                return true;
        }
        return false;
    }

    TempFolder myFolder;
    std::vector<std::string> myDebug;  // written under the log lock
};

TEST_F(LogTest, EntryTextIsPrefixFunctionAndMessage) {
    struct Row {
        int kind;
        const char* function;
        const char* expected;
    };
    const Row rows[] = {
        {3, "", "Joystick:_:isShuttingDown\n"},
        {2, "OpenURL", "Joystick:E:OpenURL - isShuttingDown\n"},
        {0, "", "Joystick:::isShuttingDown\n"},
        {1, "", "Joystick:.:isShuttingDown\n"},
        {4, "Joystick::Command", "Joystick:D:Joystick::Command - isShuttingDown\n"},
        {7, "", "JoystickisShuttingDown\n"},  // unknown kind: no marker
    };
    // Sets the name and the debug output level without a registry file, so no log file is
    // involved.
    Log::Instance().SetName("Joystick", 2);
    for (const Row& row : rows) {
        myDebug.clear();
        // Calling Begin and Print directly lets a row use any kind number. Begin says whether the
        // entry is wanted and keeps its kind and function for the Print that follows.
        ASSERT_TRUE(Log::Instance().Begin(2, row.kind, row.function));
        Log::Instance().Print("%s", "isShuttingDown");
        EXPECT_EQ(myDebug, std::vector<std::string>{row.expected}) << "kind " << row.kind;
    }
}

TEST_F(LogTest, DebugOutputOnlyUntilConfiguredThenRegistryDecides) {
    struct Row {
        const char* what;
        const char* registry;  // null: no file
    };
    // None of the rows provides the log's own key, so all must end the same way, with both sinks
    // off.
    const Row rows[] = {
        {"no registry file", nullptr},
        {"malformed registry file", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"DBGView\"=dword:2\r\n"},
        {"no key", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vell Systems]\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogTesting::Reset();
        myDebug.clear();
        std::filesystem::remove(myFolder / "registry.reg");
        if (row.registry)
            WriteFile(myFolder / "registry.reg", row.registry);

        VJM_LOG_TRACE("", "early %d", 1);
        // Before Configure the name is still empty, so the text starts at the marker, and debug
        // output is on.
        EXPECT_EQ(myDebug, std::vector<std::string>{":_:early 1\n"});
        EXPECT_EQ(Configure(), 1);  // both sinks off, and nothing said about the registry
        EXPECT_FALSE(Log::Instance().Begin(2, Log::kKindTrace, ""));
        VJM_LOG_ERROR("", "late");
        // Still just the early entry: the error logged after Configure went nowhere.
        EXPECT_EQ(myDebug.size(), 1u);
        // With the file sink off, not even the default log folder may be created.
        EXPECT_FALSE(std::filesystem::exists(myFolder / "state"));
    }
}

TEST_F(LogTest, DebugOutputGoesToStandardErrorWhenAsked) {
    // An empty hook gives debug output back its real destination, which the environment variable
    // then chooses.
    LogTesting::SetDebugOutputHook({});
    const char* before = std::getenv("VJM_DEBUG_OUTPUT");
    // Copied because setenv may invalidate the pointer from getenv; after this, before serves only
    // to tell whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("VJM_DEBUG_OUTPUT", "stderr", 1);
    ::testing::internal::CaptureStderr();
    VJM_LOG_ERROR("Start", "code %d", 5);
    std::string text = ::testing::internal::GetCapturedStderr();
    if (before) {
        ::setenv("VJM_DEBUG_OUTPUT", saved.c_str(), 1);
    } else {
        ::unsetenv("VJM_DEBUG_OUTPUT");
    }
    EXPECT_EQ(text, ":E:Start - code 5\n");
}

TEST_F(LogTest, DefaultPathWithoutStateHomeIsUnderHome) {
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", (myFolder / "home").c_str(), 1);
    // No logpath is given, so the default applies. The home folder does not exist yet, so the log
    // has to create the whole chain of folders.
    WriteRegistry("\"DBGFile\"=dword:00000002\r\n");
    Configure();
    VJM_LOG_TRACE("", "entry");
    // HOME is restored before the checks, because a failed ASSERT leaves the test at once and
    // later tests would see the changed value.
    if (home) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    std::vector<std::string> lines =
        Lines(ReadFile(myFolder / "home/.local/state/VellJoystickModule/log.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Log File (#0)");
    EXPECT_EQ(EntryText(lines[1]), "Joystick:_:entry");
}

TEST_F(LogTest, ThresholdsChooseTheSinks) {
    struct Row {
        int dbgView, dbgFile;
        bool wanted;
        std::vector<std::string> debug;
        std::vector<std::string> file;  // after the header; empty with no file
    };
    const std::string header = "Log File (#0)";
    // An entry of level 2 reaches a sink whose threshold is 2, but not one at 1 or 0. A file
    // threshold of 1 still turns the file on, so its header is written, while 0 creates no file.
    const Row rows[] = {
        {1, 1, false, {}, {header}},  // file prepared with its header, never written
        {2, 0, true, {"Joystick:_:Run - entry\n"}, {}},
        {0, 2, true, {}, {header, "Joystick:_:Run - entry"}},
        {2, 2, true, {"Joystick:_:Run - entry\n"}, {header, "Joystick:_:Run - entry"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "DBGView " << row.dbgView << " DBGFile " << row.dbgFile);
        LogTesting::Reset();
        // The log appends to an existing file, so the last row's file must go first.
        std::filesystem::remove(LogPath());
        myDebug.clear();
        WriteRegistry("\"DBGView\"=dword:" + Hex(row.dbgView) + "\r\n\"DBGFile\"=dword:" +
                      Hex(row.dbgFile) + "\r\n\"logpath\"=" + Quoted(LogPath()) + "\r\n");
        Configure();
        EXPECT_EQ(Log::Instance().Begin(2, Log::kKindTrace, "Run"), row.wanted);
        if (row.wanted)
            Log::Instance().Print("entry");
        EXPECT_EQ(myDebug, row.debug);
        std::vector<std::string> file = Lines(ReadFile(LogPath()));
        // Starts at 1 because the header line has no time stamp.
        for (std::size_t i = 1; i < file.size(); ++i) file[i] = EntryText(file[i]);
        EXPECT_EQ(file, row.file);
        struct stat info {};
        if (!row.file.empty() && ::stat(LogPath().c_str(), &info) == 0) {
            // The mode is compared exactly. Under a common umask of 022, creating the file with
            // 0664 would leave 0644, so the mode has to hold whatever the umask is.
            EXPECT_EQ(info.st_mode & 07777, 0664u);
        }
    }
}

TEST_F(LogTest, UnusableRegistryValuesGiveDefaults) {
    const std::string defaultPath = myFolder / "state/VellJoystickModule/log.log";
    struct Row {
        const char* what;
        std::string values;
        std::string expectedPath;
    };
    // The first two rows have a logpath of the wrong type or too long and fall back to the default
    // path. The third is usable, and its %TEMP% must stay in the file name as it is.
    const Row rows[] = {
        {"DBGView as string, logpath as number", "\"DBGView\"=\"2\"\r\n\"logpath\"=dword:5\r\n",
         defaultPath},
        {"logpath too long",
         "\"logpath\"=" + Quoted(myFolder.Path() + "/" + std::string(260, 'x')) + "\r\n",
         defaultPath},
        {"expandable logpath used as stored",
         "\"logpath\"=hex(2):" +
             [&] {
                 // Type hex(2) holds UTF-16 text, low byte first, so each character becomes its
                 // code and a zero byte. Hex gives "0000002f" for a slash, and from position 6
                 // that leaves "2f", written as "2f,00,". The closing "00,00" is the terminator.
                 std::string bytes;
                 for (char c : myFolder.Path() + "/%TEMP%.log") {
                     bytes += Hex(static_cast<unsigned char>(c)).substr(6) + ",00,";
                 }
                 return bytes + "00,00";
             }() +
             "\r\n",
         myFolder / "%TEMP%.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogTesting::Reset();
        myDebug.clear();
        // A default log left by an earlier row would be appended to and give three lines instead
        // of two.
        std::filesystem::remove_all(myFolder / "state");
        WriteRegistry("\"DBGFile\"=dword:00000002\r\n" + row.values);
        Configure();
        VJM_LOG_TRACE("", "entry");
        EXPECT_TRUE(myDebug.empty());  // DBGView stays 0
        std::vector<std::string> lines = Lines(ReadFile(row.expectedPath));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(EntryText(lines[1]), "Joystick:_:entry");
    }
}

TEST_F(LogTest, RotationUsesSlotsInTurn) {
    WriteFileSettings(1, 3);
    Configure();
    ASSERT_TRUE(WriteUntilRotated());
    std::string backup = ReadFile(BackupPath(0));
    // The header takes 15 bytes and each fill entry 122: stamp 22, prefix 18, digits 80, line end
    // 2. Eight entries make 991 bytes and the ninth makes 1113, so the backup falls between these
    // bounds.
    EXPECT_GT(backup.size(), 1000u);
    EXPECT_LT(backup.size(), 1200u);  // rotated by the first entry past the limit
    EXPECT_EQ(backup.substr(0, 15), "Log File (#0)\r\n");
    // The entry that crossed the limit went into the backup, so the new file holds just its header
    // with the next slot number.
    EXPECT_EQ(ReadFile(LogPath()), "Log File (#1)\r\n");

    VJM_LOG_TRACE("", "after");  // appended after the new header
    std::vector<std::string> lines = Lines(ReadFile(LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(EntryText(lines[1]), "Joystick:_:after");

    // These two rotations fill slots 1 and 2. Three backups use slots 0 to 2, so the next header
    // returns to #0 and no slot 3 appears.
    ASSERT_TRUE(WriteUntilRotated());
    ASSERT_TRUE(WriteUntilRotated());
    EXPECT_EQ(ReadFile(BackupPath(1)).substr(0, 15), "Log File (#1)\r\n");
    EXPECT_EQ(ReadFile(BackupPath(2)).substr(0, 15), "Log File (#2)\r\n");
    EXPECT_EQ(ReadFile(LogPath()), "Log File (#0)\r\n");
    EXPECT_FALSE(std::filesystem::exists(BackupPath(3)));
    struct stat info {};
    ASSERT_EQ(::stat(BackupPath(2).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST_F(LogTest, NoBackupsEmptiesTheFileKeepingItsSlot) {
    WriteFile(LogPath(), "Log File (#5)\r\n");
    WriteFileSettings(1, 0);
    Configure();
    ASSERT_TRUE(WriteUntilRotated());
    // With no backups to turn through, the number found in the old header is kept and only the
    // entries are dropped.
    EXPECT_EQ(ReadFile(LogPath()), "Log File (#5)\r\n");
    // Looks at the whole folder, so a backup under an unexpected name is noticed too.
    for (const auto& entry : std::filesystem::directory_iterator(myFolder.Path()))
        EXPECT_TRUE(entry.path().filename() == "log.log" ||
                    entry.path().filename() == "registry.reg")
            << entry.path();
}

TEST_F(LogTest, HeaderSlotBeyondBackupCountIsUsedThenWraps) {
    // Header 15, dots 990 and line end 2 make 1007 bytes. The entry below adds 43, giving 1050, so
    // this single entry crosses 1 KB.
    WriteFile(LogPath(), "Log File (#7)\r\n" + std::string(990, '.') + "\r\n");
    WriteFileSettings(1, 3);
    Configure();
    VJM_LOG_TRACE("", "crossing");
    // The header's 7 names the backup even though the setting allows slots 0 to 2; only the number
    // after it is brought back into range, to 0.
    std::vector<std::string> backup = Lines(ReadFile(BackupPath(7)));
    ASSERT_EQ(backup.size(), 3u);
    EXPECT_EQ(EntryText(backup[2]), "Joystick:_:crossing");
    EXPECT_EQ(ReadFile(LogPath()), "Log File (#0)\r\n");
}

TEST_F(LogTest, ExistingFileIsAppendedTo) {
    const std::string old = "Log File (#4)\r\nold entry\r\n";
    WriteFile(LogPath(), old);
    // A limit of 10000 KB keeps rotation out of this test.
    WriteFileSettings(10000, 10);
    Configure();
    VJM_LOG_TRACE("", "new entry");
    std::string text = ReadFile(LogPath());
    ASSERT_EQ(text.substr(0, old.size()), old);
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(EntryText(lines[2]), "Joystick:_:new entry");
}

TEST_F(LogTest, RegistryIsReadAgainOnlyAfterCounterWraps) {
    WriteRegistry("\"DBGView\"=dword:00000000\r\n");
    EXPECT_EQ(Configure(), 1);
    WriteRegistry("\"DBGView\"=dword:00000002\r\n");
    // The second call only counts. The changed file goes unread, so debug output remains off.
    EXPECT_EQ(Configure(), 2);
    EXPECT_FALSE(Log::Instance().Begin(2, Log::kKindTrace, ""));

    // The next call takes the counter past its end, which brings it back to 1 and makes Configure
    // read the registry again.
    LogTesting::SetConfigureCounter(99999);
    EXPECT_EQ(Configure(), 1);
    VJM_LOG_TRACE("", "read again");
    EXPECT_EQ(myDebug, std::vector<std::string>{"Joystick:_:read again\n"});
}

TEST_F(LogTest, EntryLoggedWhileFormattingIsWrittenFirst) {
    WriteFileSettings(10000, 10);
    Configure();
    Log::Instance().SetName("Joystick", 2);
    // The lambda logs while the arguments of the outer entry are being evaluated. The inner entry
    // must neither block on the outer one nor replace its kind and function, so the outer line
    // still shows the trace marker and "Outer".
    auto inner = [] {
        VJM_LOG_ERROR("Inner", "inner %d", 1);
        return "value";
    };
    VJM_LOG_TRACE("Outer", "outer %s", inner());
    EXPECT_EQ(myDebug, (std::vector<std::string>{"Joystick:E:Inner - inner 1\n",
                                                 "Joystick:_:Outer - outer value\n"}));
    std::vector<std::string> lines = Lines(ReadFile(LogPath()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(EntryText(lines[1]), "Joystick:E:Inner - inner 1");
    EXPECT_EQ(EntryText(lines[2]), "Joystick:_:Outer - outer value");
}

TEST_F(LogTest, EntryLeavesErrnoUnchanged) {
    // The second path cannot be opened, so the log's own calls fail there.
    for (const std::string& path : {LogPath(), myFolder / "missing/log.log"}) {
        SCOPED_TRACE(path);
        Log::Instance().SetName("Joystick", 2);
        Log::Instance().SetFileOutput(path.c_str(), 2, 0, 1);  // every entry also rotates
        for (int i = 0; i < 2; ++i) {
            // EDOM is a maths error that file calls do not normally set, so a change made by the
            // log's own calls shows up.
            errno = EDOM;
            VJM_LOG_TRACE("", "entry %d", i);
            EXPECT_EQ(errno, EDOM);
        }
    }
}

TEST_F(LogTest, LongMessageIsCutToTheTextLimit) {
    WriteFileSettings(10000, 10);
    Configure();
    Log::Instance().SetName("Joystick", 2);
    VJM_LOG_TRACE("Long", "%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(myDebug.size(), 1u);
    // The limit counts the whole text with its newline: 18 characters of prefix, 4077 of the 5000
    // x characters and the newline make 4096.
    EXPECT_EQ(myDebug[0].size(), 4096u);
    EXPECT_EQ(myDebug[0].substr(0, 18), "Joystick:_:Long - ");
    EXPECT_EQ(myDebug[0].back(), '\n');
    std::vector<std::string> lines = Lines(ReadFile(LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    // The file line carries the same cut text, compared without the newline because Lines has
    // removed the CRLF.
    EXPECT_EQ(EntryText(lines[1]), myDebug[0].substr(0, 4095));
}

TEST_F(LogTest, SymlinkAtLogPathIsNotFollowed) {
    const std::string victim = myFolder / "victim";
    for (bool victimExists : {true, false}) {
        SCOPED_TRACE(victimExists ? "link to a file" : "dangling link");
        LogTesting::Reset();
        std::filesystem::remove(victim);
        std::filesystem::remove(LogPath());
        if (victimExists)
            WriteFile(victim, "keep");
        std::filesystem::create_symlink(victim, LogPath());
        WriteFileSettings(1, 1);
        Configure();
        // Twenty entries of 115 bytes come to 2300, well past the 1 KB limit, so a log that
        // followed the link would rotate as well as write.
        for (int i = 0; i < 20; ++i) VJM_LOG_TRACE("", "%080d", i);
        EXPECT_TRUE(std::filesystem::is_symlink(LogPath()));
        // A dangling link must stay dangling: opening it in a creating mode would otherwise make
        // the target file.
        EXPECT_EQ(std::filesystem::exists(victim), victimExists);
        if (victimExists) {
            EXPECT_EQ(ReadFile(victim), "keep");
        }
    }
}

TEST_F(LogTest, SymlinkAtBackupNameIsNotFollowed) {
    const std::string victim = myFolder / "victim";
    WriteFile(victim, "keep");
    std::filesystem::create_symlink(victim, BackupPath(0));
    WriteFileSettings(1, 2);
    Configure();
    ASSERT_TRUE(WriteUntilRotated());
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(BackupPath(0)));
    // Slot 0 is taken by the link, so the same rotation moves on to slot 1. The header inside
    // still says #0, as it was written when the file was started.
    EXPECT_EQ(ReadFile(BackupPath(1)).substr(0, 15), "Log File (#0)\r\n");
    // The failure notice reaches debug output although DBGView is 0, and it carries no name or
    // marker. The fill entries themselves do not appear.
    EXPECT_EQ(myDebug,
              std::vector<std::string>{"Failed to backup log to file: " + BackupPath(0) + "\n"});
    // Slot 1 was the last of the two, so the new header wraps to #0.
    EXPECT_EQ(ReadFile(LogPath()), "Log File (#0)\r\n");
}

TEST_F(LogTest, ConcurrentEntriesStayWhole) {
    WriteFileSettings(10000, 10);
    Configure();
    constexpr int kThreads = 4;
    constexpr int kEntries = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i)
                VJM_LOG_TRACE("Worker", "thread %d entry %03d", t, i);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> lines = Lines(ReadFile(LogPath()));
    // One header and 4 * 200 entries make 801 lines. A lost entry or a rotation would change the
    // count.
    ASSERT_EQ(lines.size(), 1u + kThreads * kEntries);
    // The whole text must match, so two entries mixed in one line fail even when the number of
    // lines is right.
    static const std::regex kEntry(R"(Joystick:_:Worker - thread \d entry \d\d\d)");
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_TRUE(std::regex_match(EntryText(lines[i]), kEntry)) << lines[i];
}

}  // namespace
}  // namespace vjm
