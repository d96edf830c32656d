/*
 * Reads registry settings by turning a key object into a node of a parsed file. Resolve is the
 * common step: a predefined root loads and parses the file anew on each call, while an opened key
 * hands back its stored snapshot and node. OpenSubKey, the copying constructor and, through
 * FindValue, both Read methods start from it. Two reads from a root may therefore see different
 * files, whereas reads from one opened key agree with each other.
 */
#include "diagnostics/RegKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vjm {

namespace {

constexpr const char* kDefaultRegistryFile = "/etc/VellJoystickModule/registry.reg";

}  // namespace

std::string RegistryFilePath() {
    const char* path = std::getenv("VJM_REGISTRY_FILE");
    // A variable that is set but empty counts as unset.
    return path && *path ? path : kDefaultRegistryFile;
}

std::int32_t LoadRegistryFile(const std::string& path, std::shared_ptr<const RegistryFile>& file) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist
        // either. Other failures of open, such as missing permission, are not taken for an empty
        // registry.
        if (errno == ENOENT || errno == ENOTDIR) {
            file = std::make_shared<const RegistryFile>();
            return ERROR_SUCCESS;
        }
        return ERROR_ACCESS_DENIED;
    }
    struct stat info {};
    std::string bytes;
    // A directory can be opened read-only too, so the type is checked here; anything but a regular
    // file ends as ERROR_BADDB.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char chunk[4096];
    while (ok) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the file; a negative count is a read error, and the bytes read so
            // far are dropped.
            ok = got == 0;
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!ok)
        return ERROR_BADDB;
    std::unique_ptr<RegistryFile> parsed = RegistryFile::Parse(bytes, nullptr);
    if (!parsed)
        return ERROR_BADDB;
    file = std::move(parsed);
    return ERROR_SUCCESS;
}

RegKeyRead::RegKeyRead(RegistryRoot root) : myRoot(root) {}

RegKeyRead::RegKeyRead(const RegKeyRead& other, std::int32_t& error) {
    // A copied root becomes an opened key pinned to the file as it is now, because only myFile and
    // myKey are filled and myRoot stays empty.
    error = other.Resolve(myFile, myKey);
    if (error != ERROR_SUCCESS) {
        myFile.reset();
        myKey = nullptr;
    }
}

RegKeyRead::RegKeyRead(RegKeyRead&& other) noexcept
    : myRoot(other.myRoot), myFile(std::move(other.myFile)), myKey(other.myKey) {
    // The move leaves other's root and raw pointer in place, so without this it would still count
    // as open, with a key whose snapshot it no longer holds.
    other.Close();
}

RegKeyRead& RegKeyRead::operator=(RegKeyRead&& other) noexcept {
    if (this != &other) {
        myRoot = other.myRoot;
        myFile = std::move(other.myFile);
        myKey = other.myKey;
        other.Close();
    }
    return *this;
}

RegKeyRead::~RegKeyRead() {
    Close();
}

void RegKeyRead::Close() {
    myRoot.reset();
    myFile.reset();
    myKey = nullptr;
}

bool RegKeyRead::IsOpen() const {
    return myRoot.has_value() || myKey != nullptr;
}

std::int32_t RegKeyRead::Resolve(std::shared_ptr<const RegistryFile>& file,
                                 const RegistryKeyNode*& key) const {
    if (myRoot) {
        std::int32_t error = LoadRegistryFile(RegistryFilePath(), file);
        if (error != ERROR_SUCCESS)
            return error;
        key = &file->Root(*myRoot);
        return ERROR_SUCCESS;
    }
    if (!myKey)
        return ERROR_INVALID_HANDLE;
    file = myFile;
    key = myKey;
    return ERROR_SUCCESS;
}

RegKeyRead RegKeyRead::OpenSubKey(const char* name, std::int32_t& error) const {
    static constexpr int kSleepsMs[] = {0, 10, 20, 30, 40};
    RegKeyRead subkey;
    for (int sleepMs : kSleepsMs) {
        std::shared_ptr<const RegistryFile> file;
        const RegistryKeyNode* key = nullptr;
        error = Resolve(file, key);
        if (error == ERROR_SUCCESS) {
            key = key->Find(name ? name : "");
            if (key) {
                subkey.myFile = std::move(file);
                subkey.myKey = key;
            } else {
                error = ERROR_FILE_NOT_FOUND;
            }
        }
        // The pause comes before the test of error, so success at the first attempt sleeps 0 ms,
        // and an object that is not open goes through all five attempts, at least 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        if (error != ERROR_INVALID_HANDLE && error != ERROR_INSUFFICIENT_BUFFER)
            break;
    }
    return subkey;
}

// On success value points into the tree owned by file, so the caller must hold file for as long as
// it uses value.
std::int32_t RegKeyRead::FindValue(const char* name, std::shared_ptr<const RegistryFile>& file,
                                   const RegistryValue*& value) const {
    const RegistryKeyNode* key = nullptr;
    std::int32_t error = Resolve(file, key);
    if (error != ERROR_SUCCESS)
        return error;
    auto found = key->values.find(std::string_view(name ? name : ""));
    if (found == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    value = &found->second;
    return ERROR_SUCCESS;
}

std::int32_t RegKeyRead::ReadDword(const char* name, std::uint32_t& value) const {
    std::shared_ptr<const RegistryFile> file;  // keeps found alive
    const RegistryValue* found = nullptr;
    std::int32_t error = FindValue(name, file, found);
    if (error != ERROR_SUCCESS)
        return error;
    if (found->type != REG_DWORD || found->data.size() != 4)
        return ERROR_INVALID_DATATYPE;
    std::uint32_t number = 0;
    // Starts at the highest byte, so 02 01 00 00 gives 0x0102, or 258, whatever the byte order of
    // the machine.
    for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(found->data[i]);
    value = number;
    return ERROR_SUCCESS;
}

std::int32_t RegKeyRead::ReadString(const char* name, char* buffer, std::size_t size) const {
    std::shared_ptr<const RegistryFile> file;  // keeps found alive
    const RegistryValue* found = nullptr;
    std::int32_t error = FindValue(name, file, found);
    if (error != ERROR_SUCCESS)
        return error;
    if (found->type != REG_SZ && found->type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATATYPE;
    // The extra byte is the terminating zero: "abc" needs a size of 4. A null buffer is reported
    // like one that is too small.
    if (!buffer || found->data.size() + 1 > size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, found->data.data(), found->data.size());
    buffer[found->data.size()] = '\0';
    return ERROR_SUCCESS;
}

}  // namespace vjm
