// Runs the vjm binary as a child process for end-to-end tests.
//
// Standard output and standard error are pipes read by the test; tests wait for
// lines and for the exit, never for a fixed time. Every wait has a generous guard
// (kGuardMs) so that a hung child fails the test instead of hanging the suite; the
// destructor kills a child that is still running. One test thread owns an object.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vjm::tooltest {

// Path of the vjm binary under test.
std::string ToolPath();

class ToolProcess {
  public:
    static constexpr int kGuardMs = 60000;

    // Starts `vjm args...` with the environment of the test plus `env`.
    explicit ToolProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // The next line of standard output, or nothing at the end of the output.
    std::optional<std::string> ReadLine();
    // Reads lines until one contains `text`; nothing if the output ends first.
    std::optional<std::string> WaitForLine(const std::string& text);
    // Every line read so far.
    const std::vector<std::string>& Lines() const { return myLines; }

    // Reads the rest of both outputs and waits for the exit; the exit code, or
    // 128 + signal number.
    int Wait();
    const std::string& Stdout() const { return myStdout; }
    const std::string& Stderr() const { return myStderr; }

    void Interrupt();  // SIGINT, as Ctrl-C would send

  private:
    bool FillFromPipes(int timeoutMs);

    pid_t myPid = -1;
    int myOut = -1;
    int myErr = -1;
    std::string myStdout;  // everything read from standard output
    std::string myStderr;
    std::size_t myLineStart = 0;
    std::vector<std::string> myLines;
    std::optional<int> myExit;
};

// Runs to completion; convenient for short commands.
struct ToolResult {
    int exitCode;
    std::string out;
    std::string err;
};
ToolResult RunTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env = {});

// A file in a fresh temporary directory, removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& name, const std::string& content = "");
    ~TempFile();
    const std::string& Path() const { return myPath; }

  private:
    std::string myDir;
    std::string myPath;
};

}  // namespace vjm::tooltest
