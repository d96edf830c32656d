// A registry file in the Windows .reg text format, parsed into keys and typed values.
//
// RegistryFile owns the tree of keys read from text such as
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vell Systems\Vell Joystick Module]
//   "DBGView"=dword:00000002
//   "logpath"="/var/log/vjm/log.log"
//   "other"=hex(2):2f,00,74,00,00,00
//
// Accepted: the header line "Windows Registry Editor Version 5.00" or "REGEDIT4", a UTF-8 or
// UTF-16LE (with byte order mark) file, sections for the five predefined roots (a leading '-'
// deletes a key), quoted strings with the escapes \\ and \", dword:, hex: and hex(N): values
// (continued over lines with a trailing backslash), "name"=- to delete a value, comments
// starting with ';'. Anything else makes the whole file malformed. Key and value names compare
// without regard to ASCII case, as on Windows.
//
// A parsed file never changes, so any thread may read it; RegKeyRead shares one between handles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vjm {

// Value types, with their Windows numbers.
constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

struct RegistryValue {
    std::uint32_t type = REG_NONE;
    // REG_SZ and REG_EXPAND_SZ: the UTF-8 text without terminating zero; REG_DWORD: the
    // number as 4 little-endian bytes; other types: the bytes as written.
    std::string data;
};

struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct RegistryKeyNode {
    std::map<std::string, std::unique_ptr<RegistryKeyNode>, NameLess> subkeys;
    std::map<std::string, RegistryValue, NameLess> values;

    // The subkey at a backslash-separated path below this key; null if there is none. An empty
    // path is this key.
    const RegistryKeyNode* Find(std::string_view path) const;
};

class RegistryFile {
  public:
    // Parses the file's bytes. Null if the text is malformed; then *error (if given) says
    // where and why, as "line N: reason".
    static std::unique_ptr<RegistryFile> Parse(std::string_view bytes, std::string* error);

    const RegistryKeyNode& Root(RegistryRoot root) const;
    RegistryKeyNode& Root(RegistryRoot root);

  private:
    RegistryKeyNode myRoots[5];
};

}  // namespace vjm
