/*
 * Runs real Apache and tinyproxy processes for tests, together with the temporary directories,
 * ports and log redirection they need. A peer's Start takes a free loopback port, writes its files
 * and configuration into its own directory, and hands the command line to ProcessPeer. That class
 * forks, executes the binary and polls the port until it answers, the process exits or time runs
 * out. Failures come back as false plus a reason in *why, so the caller can choose between
 * skipping and failing.
 */
#include "peers/Peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagnostics/Log.h"
#include "http/Base64.h"
#include "http/Md5.h"

namespace vjm::testpeers {
namespace {

// The log goes to standard error, where LogCapture collects it. Set before main so
// that no thread reads the environment while it changes.
const bool kLogToStderr = [] {
    // The final 1 overwrites a value inherited from the environment, so the log goes to stderr
    // whatever the caller had set.
    setenv("VJM_DEBUG_OUTPUT", "stderr", 1);
    return true;
}();

bool PortAnswers(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

const std::string kApacheModules = "/usr/lib/apache2/modules/";

}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, hence the writable buffer. If it fails,
    // myPath stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "vjm-http-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        myPath = pattern;
    // Servers that drop root privileges still read their files here.
    chmod(myPath.c_str(), 0755);
}

TempDir::~TempDir() {
    // The overload taking an error code reports a failed removal there instead of throwing out of
    // a destructor.
    std::error_code ignored;
    if (!myPath.empty())
        std::filesystem::remove_all(myPath, ignored);
}

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the mode changes and before a server can read it. The name may contain
// subdirectories, which must already exist.
void TempDir::Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
    chmod(File(name).c_str(), 0644);
}

bool PeersRequired() {
    return std::getenv("CI") || std::getenv("VJM_REQUIRE_PEERS");
}

// The zeroed port makes the kernel choose a free one at bind, and getsockname reads back which.
// The result is 0 if either call fails.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool ProcessPeer::Start(const std::vector<std::string>& argv, int port, std::string* why) {
    if (access(argv[0].c_str(), X_OK) != 0) {
        *why = argv[0] + " is not installed";
        return false;
    }
    // The pointers refer to the strings in argv, and execv needs the closing null. The array is
    // built before the fork so that the child makes plain system calls and allocates nothing, as
    // another thread could have held the heap lock when the process was copied.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Close-on-exec drops this descriptor in the new program, while the copies made by dup2 on 0,
    // 1 and 2 do not inherit the flag and stay open.
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    myPid = fork();
    if (myPid == 0) {
        // A group of its own: Apache stops its children by signalling its whole group.
        setpgid(0, 0);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(args[0], args.data());
        // _exit skips the exit handlers and buffered output copied from the test process. If execv
        // fails, code 127 reaches the parent as the raw wait status 127 * 256 = 32512, which is
        // the number shown in the message.
        _exit(127);
    }
    close(devNull);
    if (myPid < 0) {
        *why = "fork failed";
        return false;
    }
    // The peer needs a moment to bind its port.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PortAnswers(port))
            return true;
        int status = 0;
        // WNOHANG returns 0 while the child still runs. Once it returns the pid, the child has
        // been reaped and the number may be reused, so myPid is reset to keep Stop from signalling
        // a stranger.
        if (waitpid(myPid, &status, WNOHANG) == myPid) {
            myPid = -1;
            *why = argv[0] + " exited during start-up (status " + std::to_string(status) + ")";
            return false;
        }
        usleep(20000);
    }
    *why = argv[0] + " did not open port " + std::to_string(port);
    Stop();
    return false;
}

// Asks with SIGTERM and polls for up to 250 * 20 ms = 5 s, then uses SIGKILL and blocks until the
// process is reaped. Each path ends with myPid at -1, so another call, such as the one in the
// destructor, returns at once.
void ProcessPeer::Stop() {
    // The guard matters because kill treats 0 as the caller's own group and -1 as every process it
    // may signal.
    if (myPid <= 0)
        return;
    kill(myPid, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (waitpid(myPid, nullptr, WNOHANG) == myPid) {
            myPid = -1;
            return;
        }
        usleep(20000);
    }
    kill(myPid, SIGKILL);
    waitpid(myPid, nullptr, 0);
    myPid = -1;
}

bool ApachePeer::Start(std::string* why) {
    if (access(kApacheModules.c_str(), R_OK) != 0) {
        *why = "Apache modules not found in " + kApacheModules;
        return false;
    }
    myPort = FreePort();
    const std::string& dir = myDir.Path();
    std::filesystem::create_directories(dir + "/htdocs/digest");
    std::filesystem::create_directories(dir + "/htdocs/basic");
    std::filesystem::create_directories(dir + "/htdocs/open");
    for (const char* area : {"digest", "basic", "open"}) {
        // create_directories is subject to the umask, so the mode is set explicitly to let workers
        // running as another user enter.
        chmod((dir + "/htdocs/" + area).c_str(), 0755);
        myDir.Write(std::string("htdocs/") + area + "/ptz", "ok");
    }
    chmod((dir + "/htdocs").c_str(), 0755);
    // A digest line has the form user:realm:MD5(user:realm:password), here "operator:camera:" and
    // 32 hex digits. The realm is part of the hash, so it must equal the AuthName written to the
    // configuration below.
    const std::string user = kUser, password = kPassword, realm = kRealm;
    myDir.Write("digest.users",
                user + ":" + realm + ":" + cMD5(user + ":" + realm + ":" + password).Hex() + "\n");
    // Apache takes "{SHA}" + base64(SHA-1) for Basic; "$apr1$" would need htpasswd.
    unsigned char sha[EVP_MAX_MD_SIZE];
    unsigned shaLength = 0;
    // SHA-1 yields 20 bytes, which become 28 Base64 characters after the "{SHA}" prefix.
    EVP_Digest(password.data(), password.size(), sha, &shaLength, EVP_sha1(), nullptr);
    myDir.Write("basic.users",
                user + ":{SHA}" +
                    Base64Encode(std::string_view(reinterpret_cast<char*>(sha), shaLength)) + "\n");

    std::ostringstream conf;
    conf << "ServerName 127.0.0.1\n"
         << "Listen 127.0.0.1:" << myPort << "\n"
         << "PidFile " << dir << "/httpd.pid\n"
         << "DefaultRuntimeDir " << dir << "\n"
         << "ErrorLog " << dir << "/error.log\n"
         << "LogLevel warn auth_digest:info\n";
    // For example, "auth_basic" becomes "LoadModule auth_basic_module
    // /usr/lib/apache2/modules/mod_auth_basic.so".
    for (const char* module : {"mpm_prefork", "authn_core", "authn_file", "authz_core",
                               "authz_user", "auth_basic", "auth_digest"})
        conf << "LoadModule " << module << "_module " << kApacheModules << "mod_"
             << (std::string(module) == "mpm_prefork" ? "mpm_prefork" : module) << ".so\n";
    if (geteuid() == 0) {
        // Apache refuses to serve as root; its children run as nobody.
        const passwd* nobody = getpwnam("nobody");
        // The group is looked up through the gid of nobody because its name differs between
        // distributions. The numeric form with "#" serves when a lookup finds nothing.
        const group* nogroup = nobody ? getgrgid(nobody->pw_gid) : nullptr;
        conf << "User " << (nobody ? "nobody" : "#65534") << "\n"
             << "Group " << (nogroup ? nogroup->gr_name : "#65534") << "\n";
    }
    // Apache merges Location sections after Directory sections, so "Require valid-user" replaces
    // the general grant under /digest and /basic, while /open keeps it.
    conf << "StartServers 2\nMinSpareServers 1\nMaxSpareServers 4\nMaxRequestWorkers 16\n"
         << "KeepAlive On\n"
         << "DocumentRoot " << dir << "/htdocs\n"
         << "<Directory " << dir << "/htdocs>\n  Require all granted\n</Directory>\n"
         << "<Location /digest>\n  AuthType Digest\n  AuthName \"" << realm << "\"\n"
         << "  AuthDigestDomain /digest\n  AuthDigestProvider file\n"
         << "  AuthUserFile " << dir << "/digest.users\n"
         << "  AuthDigestNonceLifetime " << kNonceLifetimeSeconds << "\n"
         << "  Require valid-user\n</Location>\n"
         << "<Location /basic>\n  AuthType Basic\n  AuthName \"" << realm << "\"\n"
         << "  AuthBasicProvider file\n  AuthUserFile " << dir << "/basic.users\n"
         << "  Require valid-user\n</Location>\n";
    myDir.Write("httpd.conf", conf.str());
    // -DFOREGROUND keeps Apache from detaching, so the pid that ProcessPeer forked remains the
    // server it must watch and stop.
    if (!myProcess.Start(
            {"/usr/sbin/apache2", "-f", myDir.File("httpd.conf"), "-d", dir, "-DFOREGROUND"},
            myPort, why)) {
        // The process writes its standard streams to /dev/null, so the reason for a failed start
        // is taken from the error log and appended to *why.
        std::ifstream log(myDir.File("error.log"));
        std::string line;
        while (std::getline(log, line)) *why += "\n  " + line;
        return false;
    }
    return true;
}

std::string ApachePeer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(myPort) + path;
}

bool TinyproxyPeer::Start(std::string* why) {
    myPort = FreePort();
    std::ostringstream conf;
    // As with Apache, a root start names an unprivileged account, but the numeric fallback is
    // written here without "#".
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        const group* nogroup = nobody ? getgrgid(nobody->pw_gid) : nullptr;
        conf << "User " << (nobody ? "nobody" : "65534") << "\n"
             << "Group " << (nogroup ? nogroup->gr_name : "65534") << "\n";
    }
    conf << "Port " << myPort << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\n"
         << "LogLevel Warning\nAllow 127.0.0.1\nDisableViaHeader Yes\n"
         << "BasicAuth " << kUser << " " << kPassword << "\n";
    myDir.Write("tinyproxy.conf", conf.str());
    return myProcess.Start({"/usr/bin/tinyproxy", "-d", "-c", myDir.File("tinyproxy.conf")}, myPort,
                           why);
}

// Returns the whole log so far, or an empty string if the file cannot be opened.
std::string ApachePeer::ErrorLog() const {
    std::ifstream file(myDir.File("error.log"));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string TinyproxyPeer::Address() const {
    return "127.0.0.1:" + std::to_string(myPort);
}

LogCapture::LogCapture() {
    Log::Instance().SetName("Joystick", Log::kLevel);
    // Text buffered before the capture is flushed first, so it goes to the original stderr and not
    // into the log file.
    std::fflush(stderr);
    mySavedStderr = dup(2);
    const int fd =
        open(myDir.File("log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Descriptor 2 itself is replaced, so both stdio and direct writes are collected. The original
    // stays open in mySavedStderr for the destructor to restore.
    dup2(fd, 2);
    close(fd);
}

// The flush sends remaining text to the file before the switch back. myDir is destroyed after this
// body, so stderr no longer points into the directory when it is removed. Nested captures must end
// in reverse order, since each restores the stderr it found.
LogCapture::~LogCapture() {
    std::fflush(stderr);
    dup2(mySavedStderr, 2);
    close(mySavedStderr);
}

// Reads through a separate handle from the beginning, so each call returns everything captured so
// far and capturing goes on.
std::string LogCapture::Text() {
    std::fflush(stderr);
    std::ifstream file(myDir.File("log.txt"), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace vjm::testpeers
