// Read-only registry keys over the registry file.
//
// A RegKeyRead holds one key handle (or none) and closes it when destroyed. The registry is
// the file named by VJM_REGISTRY_FILE, or /etc/VellJoystickModule/registry.reg when that is
// unset (see RegistryFile.h for its format). Opening a predefined root reads the file; every
// handle opened from it shares that snapshot, so later changes of the file are seen by keys
// opened from a root afterwards. A missing file is an empty registry; a malformed or unreadable
// one fails to open with ERROR_BADDB or ERROR_ACCESS_DENIED. The reader writes no log entries
// (the log reads its settings through it).
//
// One object belongs to one thread at a time; distinct objects may be used on distinct threads.
//
//   RegKeyRead machine(RegistryRoot::LocalMachine);
//   std::int32_t error = 0;
//   RegKeyRead key = machine.OpenSubKey("SOFTWARE\\Vell Systems", error);
//   std::uint32_t view = 0;
//   if (key.ReadDword("DBGView", view) == ERROR_SUCCESS) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "diagnostics/RegistryFile.h"

namespace vjm {

// Error numbers of the registry reader; they keep their Windows values.
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;  // key or value missing
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;   // registry file not readable
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;  // key not open
constexpr std::int32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr std::int32_t ERROR_MORE_DATA = 234;  // string does not fit the buffer
constexpr std::int32_t ERROR_BADDB = 1009;     // registry file malformed
constexpr std::int32_t ERROR_INVALID_DATATYPE = 1804;

// The registry file's path: VJM_REGISTRY_FILE, or the system-wide default.
std::string RegistryFilePath();

class RegKeyRead {
  public:
    // Holds a predefined root without opening anything.
    explicit RegKeyRead(RegistryRoot root);
    // A new handle to the same key as other; on failure no handle and the error in error.
    RegKeyRead(const RegKeyRead& other, std::int32_t& error);
    RegKeyRead(RegKeyRead&& other) noexcept;
    RegKeyRead& operator=(RegKeyRead&& other) noexcept;
    RegKeyRead(const RegKeyRead&) = delete;
    RegKeyRead& operator=(const RegKeyRead&) = delete;
    virtual ~RegKeyRead();

    // Opens a subkey (a backslash-separated path); no handle and the error on failure. Retries
    // while the open fails with ERROR_INVALID_HANDLE or ERROR_INSUFFICIENT_BUFFER, at most
    // five attempts sleeping 0, 10, 20, 30 and 40 ms after them.
    RegKeyRead OpenSubKey(const char* name, std::int32_t& error) const;

    // The value if it is a REG_DWORD; ERROR_INVALID_DATATYPE for another type. On any error
    // value is left unchanged.
    std::int32_t ReadDword(const char* name, std::uint32_t& value) const;

    // Copies a REG_SZ or REG_EXPAND_SZ value (as stored, nothing expanded) with its terminating
    // zero into buffer; ERROR_MORE_DATA if it needs more than size bytes,
    // ERROR_INVALID_DATATYPE for another type. On any error buffer is left unchanged.
    std::int32_t ReadString(const char* name, char* buffer, std::size_t size) const;

    void Close();
    // True if a handle is held (a predefined root counts as open).
    bool IsOpen() const;

  private:
    RegKeyRead() = default;
    // The key this object stands for, reading the file for a predefined root.
    std::int32_t Resolve(std::shared_ptr<const RegistryFile>& file,
                         const RegistryKeyNode*& key) const;
    std::int32_t FindValue(const char* name, std::shared_ptr<const RegistryFile>& file,
                           const RegistryValue*& value) const;

    std::optional<RegistryRoot> myRoot;
    std::shared_ptr<const RegistryFile> myFile;  // with myKey: an open key of that snapshot
    const RegistryKeyNode* myKey = nullptr;
};

// A registry key; nothing beyond reading is used.
class RegKey : public RegKeyRead {
  public:
    using RegKeyRead::RegKeyRead;
    RegKey(RegKeyRead&& key) noexcept : RegKeyRead(std::move(key)) {}
};

// Reads and parses the registry file at path: ERROR_SUCCESS (a missing file gives an empty
// registry), ERROR_ACCESS_DENIED or ERROR_BADDB.
std::int32_t LoadRegistryFile(const std::string& path, std::shared_ptr<const RegistryFile>& file);

}  // namespace vjm
