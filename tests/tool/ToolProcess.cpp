#include "ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace vjm::tooltest {

std::string ToolPath() {
    return VJM_TOOL_PATH;
}

ToolProcess::ToolProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string path = ToolPath();
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto equals = entry.find('=');
        if (equals != std::string::npos)
            merged[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [key, value] : env) merged[key] = value;
    std::vector<std::string> entries;
    for (const auto& [key, value] : merged) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int rc = ::posix_spawn(&myPid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    myOut = out[0];
    myErr = err[0];
    if (rc != 0)
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
}

ToolProcess::~ToolProcess() {
    if (!myExit && myPid > 0) {
        ::kill(myPid, SIGKILL);
        int status = 0;
        ::waitpid(myPid, &status, 0);
    }
    if (myOut >= 0)
        ::close(myOut);
    if (myErr >= 0)
        ::close(myErr);
}

bool ToolProcess::FillFromPipes(int timeoutMs) {
    pollfd fds[2] = {{myOut, POLLIN, 0}, {myErr, POLLIN, 0}};
    int nfds = 0;
    pollfd active[2];
    for (auto& fd : fds) {
        if (fd.fd >= 0)
            active[nfds++] = fd;
    }
    if (nfds == 0)
        return false;
    int ready = ::poll(active, nfds, timeoutMs);
    if (ready <= 0)
        return ready == 0 ? false : errno == EINTR;
    for (int i = 0; i < nfds; ++i) {
        if (!(active[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        ssize_t n = ::read(active[i].fd, buffer, sizeof buffer);
        bool isOut = active[i].fd == myOut;
        if (n > 0) {
            (isOut ? myStdout : myStderr).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(active[i].fd);
            (isOut ? myOut : myErr) = -1;
        }
    }
    return true;
}

std::optional<std::string> ToolProcess::ReadLine() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    for (;;) {
        auto newline = myStdout.find('\n', myLineStart);
        if (newline != std::string::npos) {
            std::string line = myStdout.substr(myLineStart, newline - myLineStart);
            myLineStart = newline + 1;
            myLines.push_back(line);
            return line;
        }
        if (myOut < 0)
            return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return std::nullopt;
        FillFromPipes(static_cast<int>(left));
    }
}

std::optional<std::string> ToolProcess::WaitForLine(const std::string& text) {
    while (auto line = ReadLine()) {
        if (line->find(text) != std::string::npos)
            return line;
    }
    return std::nullopt;
}

int ToolProcess::Wait() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while ((myOut >= 0 || myErr >= 0) && std::chrono::steady_clock::now() < deadline) {
        FillFromPipes(1000);
    }
    while (ReadLine()) {
    }
    if (myOut >= 0 || myErr >= 0)
        ::kill(myPid, SIGKILL);  // hung past the guard
    int status = 0;
    ::waitpid(myPid, &status, 0);
    myExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *myExit;
}

void ToolProcess::Interrupt() {
    if (!myExit)
        ::kill(myPid, SIGINT);
}

ToolResult RunTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) {
    ToolProcess process(args, env);
    int code = process.Wait();
    return {code, process.Stdout(), process.Stderr()};
}

TempFile::TempFile(const std::string& name, const std::string& content) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vjm-tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    myDir = pattern;
    myPath = myDir + "/" + name;
    if (!content.empty())
        std::ofstream(myPath) << content;
}

TempFile::~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(myDir, ignored);
}

}  // namespace vjm::tooltest
