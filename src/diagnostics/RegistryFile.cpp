/*
 * Turns the bytes of a registry file into a tree of keys in three steps: DecodeText makes UTF-8
 * text, Parser walks it line by line, and Parse hands out the tree only if the whole text was
 * accepted. A section line selects the current key, creating missing ones, and the value lines
 * after it store into that key. Names are stored as written and compared through Lower, so lookups
 * by NameLess ignore ASCII case. Strings and numbers are brought into one stored form here,
 * whichever notation the file used.
 */
#include "diagnostics/RegistryFile.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/SharedText.h"

namespace vjm {

namespace {

// The limits of the Windows registry; they also bound the depth of the key tree.
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameLength = 255;

// Works on ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNames(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes the length from a alone and would read
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithName(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNames(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads 1 to maxDigits hex digits making up all of text.
bool ParseHexNumber(std::string_view text, std::size_t maxDigits, std::uint32_t& value) {
    // Callers pass a maxDigits of at most 8, which keeps the shifts below within 32 bits.
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return false;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 16 + 15 = 31.
        // After a bad digit value holds a partial number, so callers must not use it on failure.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

struct RootName {
    std::string_view name;
    RegistryRoot root;
};

constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKEY_USERS", RegistryRoot::Users},
    {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
};

// Text of a string value stored as hex bytes: UTF-16LE in version 5 files, 8-bit in REGEDIT4
// files; it ends at the first terminating zero.
std::string StringFromBytes(std::string_view bytes, bool utf16) {
    // Without a zero, find gives npos and substr takes the whole text.
    if (!utf16)
        return std::string(bytes.substr(0, bytes.find('\0')));
    std::u16string wide;
    // A single byte left over at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: 2f,00 becomes 0x002F, a slash. The casts to unsigned char stop
        // bytes from 0x80 up from being sign-extended into the other half.
        char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        wide.push_back(unit);
    }
    return Utf16ToUtf8(wide);
}

// Makes one pass over the text and writes straight into the given file, so after a failure that
// file holds a partial tree and must be discarded. Lines are views into the text, which has to
// outlive the parser.
class Parser {
  public:
    Parser(std::string_view text, RegistryFile& file) : myText(text), myFile(file) {}

    bool Run(std::string* error) {
        bool ok = ParseAll();
        if (!ok && error)
            *error = "line " + std::to_string(myLineNumber) + ": " + myError;
        return ok;
    }

  private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(std::string reason) {
        myError = std::move(reason);
        return false;
    }

    // Yields the next line without its line end, and counts it. A text ending in a newline gives
    // one more, empty line: for "a\n" the position goes from 0 to 2 to 3, and only 3 is past the
    // size of 2.
    bool NextLine(std::string_view& line) {
        if (myPos > myText.size())
            return false;
        std::size_t end = myText.find('\n', myPos);
        if (end == std::string_view::npos)
            end = myText.size();
        line = myText.substr(myPos, end - myPos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        myPos = end + 1;
        ++myLineNumber;
        return true;
    }

    bool ParseAll() {
        std::string_view line;
        bool haveHeader = false;
        while (!haveHeader && NextLine(line)) {
            line = Trim(line);
            if (line.empty())
                continue;
            // The header is compared exactly, case included, and only blank lines may come before
            // it; a comment there is an error.
            if (line == "Windows Registry Editor Version 5.00") {
                myUtf16Strings = true;
            } else if (line != "REGEDIT4") {
                return Fail("not a registry file: the header line is missing");
            }
            haveHeader = true;
        }
        if (!haveHeader)
            return Fail("empty file");
        while (NextLine(line)) {
            line = Trim(line);
            if (line.empty() || line.front() == ';')
                continue;
            // The first character decides the kind of line; the check above ensures there is one.
            bool ok = line.front() == '['                          ? ParseSection(line)
                      : line.front() == '"' || line.front() == '@' ? ParseValue(line)
                                                                   : Fail("unexpected text");
            if (!ok)
                return false;
        }
        return true;
    }

    bool ParseSection(std::string_view line) {
        if (line.back() != ']' || line.size() < 2)
            return Fail("section without closing ']'");
        std::string_view path = line.substr(1, line.size() - 2);
        bool remove = !path.empty() && path.front() == '-';
        if (remove)
            path.remove_prefix(1);
        std::size_t slash = path.find('\\');
        std::string_view rootName = path.substr(0, slash);
        const RootName* root =
            std::find_if(std::begin(kRootNames), std::end(kRootNames),
                         [&](const RootName& r) { return EqualNames(r.name, rootName); });
        if (root == std::end(kRootNames))
            return Fail("unknown root key");
        RegistryKeyNode* node = &myFile.Root(root->root);
        RegistryKeyNode* parent = nullptr;
        std::string_view name;
        // A path that is only a root leaves rest empty, and the loop below is then skipped with
        // the root itself as node.
        std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
        if (slash != std::string_view::npos && rest.empty())
            return Fail("empty key name");
        // Counts separators, so a path of 512 names with its 511 backslashes still passes and one
        // more name does not.
        if (static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\\')) >= kMaxKeyDepth)
            return Fail("key nested too deeply");
        // Goes down one name per round. At the end parent and name describe the last step taken,
        // which is what the deletion below needs; a deletion stops early where a key is missing.
        while (!rest.empty() && node) {
            slash = rest.find('\\');
            name = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
            // Rejects doubled backslashes and one at the end, since rest would be empty after it.
            if (name.empty() || (slash != std::string_view::npos && rest.empty()))
                return Fail("empty key name");
            if (name.size() > kMaxKeyNameLength)
                return Fail("key name too long");
            parent = node;
            auto found = node->subkeys.find(name);
            if (found != node->subkeys.end()) {
                node = found->second.get();
            } else if (remove) {
                node = nullptr;  // nothing to delete
            } else {
                // The nodes are held by unique_ptr in a map, so pointers to them stay valid while
                // further keys are added.
                node = node->subkeys.emplace(std::string(name), std::make_unique<RegistryKeyNode>())
                           .first->second.get();
            }
        }
        if (remove) {
            // Only a path without any name below the root leaves parent null.
            if (!parent)
                return Fail("a root key cannot be deleted");
            // Frees the key with everything below it. The previous section's myKey may lie in that
            // subtree, which is why it is cleared right after.
            if (node)
                parent->subkeys.erase(parent->subkeys.find(name));
            myKey = nullptr;
            // Tells a null myKey after a deletion, whose values are skipped, from one before the
            // first section, where a value is an error.
            myInDeletedSection = true;
        } else {
            myKey = node;
            myInDeletedSection = false;
        }
        return true;
    }

    // Reads a quoted string at the start of text and removes it from text.
    bool ParseQuoted(std::string_view& text, std::string& out) {
        out.clear();
        // Starts behind the opening quote, which the caller has already seen at index 0.
        for (std::size_t i = 1; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                text.remove_prefix(i + 1);
                return true;
            }
            if (c == '\\') {
                // The end is tested first so that a lone backslash at the end of the line does not
                // read past it.
                if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
                    return Fail("unknown escape in a string (only \\\\ and \\\" are allowed)");
                c = text[++i];
            }
            out.push_back(c);
        }
        return Fail("string without closing '\"'");
    }

    // Reads comma-separated hex bytes, following lines that end in a backslash.
    bool ParseHexBytes(std::string_view text, std::string& bytes) {
        std::string joined;
        text = Trim(text);
        // The pieces are gathered in joined because they are not adjacent in the text. NextLine
        // moves the parser on, so the continuation lines are not parsed as values again, and an
        // error names the last line read.
        while (!text.empty() && text.back() == '\\') {
            text.remove_suffix(1);
            joined.append(text);
            std::string_view next;
            if (!NextLine(next))
                return Fail("hex value continued past the end of the file");
            text = Trim(next);
        }
        joined.append(text);
        std::string_view list = Trim(joined);
        bytes.clear();
        if (list.empty())
            return true;
        // Takes one byte per round up to the next comma. A comma at the end leaves an empty item,
        // which ParseHexNumber refuses, so "2f,00" is accepted and "2f," is not.
        for (;;) {
            std::size_t comma = list.find(',');
            std::uint32_t byte = 0;
            if (!ParseHexNumber(Trim(list.substr(0, comma)), 2, byte))
                return Fail("bad byte in a hex value");
            bytes.push_back(static_cast<char>(byte));
            if (comma == std::string_view::npos)
                return true;
            list.remove_prefix(comma + 1);
        }
    }

    bool ParseValue(std::string_view line) {
        std::string name;
        // The default value of a key is stored under the empty name, which ReadDword and
        // ReadString also look up when given a null name.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!ParseQuoted(line, name)) {
            return false;
        }
        line = Trim(line);
        if (line.empty() || line.front() != '=')
            return Fail("value without '='");
        std::string_view data = Trim(line.substr(1));

        bool remove = false;
        RegistryValue value;
        if (data == "-") {
            remove = true;
        } else if (!data.empty() && data.front() == '"') {
            value.type = REG_SZ;
            if (!ParseQuoted(data, value.data))
                return false;
            if (!Trim(data).empty())
                return Fail("text after a string value");
        } else if (StartsWithName(data, "dword:")) {
            std::uint32_t number = 0;
            // The digits must follow the colon directly: the blank in "dword: 2" is not a hex
            // digit and fails.
            if (!ParseHexNumber(data.substr(6), 8, number))
                return Fail("a dword needs 1 to 8 hex digits");
            value.type = REG_DWORD;
            // Writes the lowest byte first: 0x102 becomes 02 01 00 00, the order in which
            // ReadDword puts it together.
            for (int shift = 0; shift < 32; shift += 8)
                value.data.push_back(static_cast<char>(number >> shift & 0xFF));
        } else if (StartsWithName(data, "hex")) {
            data.remove_prefix(3);
            value.type = REG_BINARY;
            if (!data.empty() && data.front() == '(') {
                std::size_t close = data.find(')');
                // For "(2)" close is 2 and the single character between the brackets is the type
                // in hex; "()" leaves nothing to read and fails.
                if (close == std::string_view::npos ||
                    !ParseHexNumber(data.substr(1, close - 1), 8, value.type))
                    return Fail("bad type in hex(...)");
                data.remove_prefix(close + 1);
            }
            if (data.empty() || data.front() != ':')
                return Fail("hex value without ':'");
            if (!ParseHexBytes(data.substr(1), value.data))
                return false;
            // Both string types are decoded at once, so a hex(1) value and a quoted one look the
            // same to ReadString. Other types keep their raw bytes.
            if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
                value.data = StringFromBytes(value.data, myUtf16Strings);
            } else if (value.type == REG_DWORD && value.data.size() != 4) {
                return Fail("a hex(4) value needs 4 bytes");
            }
        } else {
            return Fail("unknown value type");
        }

        // Tested only after the value was parsed, so that its continuation lines are consumed and
        // a syntax error still rejects the file.
        if (myInDeletedSection)
            return true;  // values of a deleted key are ignored
        if (!myKey)
            return Fail("value outside a key section");
        if (remove) {
            auto found = myKey->values.find(name);
            if (found != myKey->values.end())
                myKey->values.erase(found);
        } else {
            // A repeated name replaces the earlier value, but the map keeps the spelling of the
            // first one.
            myKey->values.insert_or_assign(std::move(name), std::move(value));
        }
        return true;
    }

    std::string_view myText;
    RegistryFile& myFile;
    std::size_t myPos = 0;
    int myLineNumber = 0;
    std::string myError;
    bool myUtf16Strings = false;
    // The key that value lines go to, owned by the tree in myFile; null before the first section
    // and after a deleting one.
    RegistryKeyNode* myKey = nullptr;
    bool myInDeletedSection = false;
};

// The file's text as UTF-8; false if its encoding is not one a registry file uses.
bool DecodeText(std::string_view bytes, std::string& text, std::string* error) {
    auto fail = [&](const char* reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        bytes.remove_prefix(2);
        if (bytes.size() % 2 != 0)
            return fail("UTF-16 file with an odd number of bytes");
        std::u16string wide(bytes.size() / 2, u'\0');
        // Builds each unit from its two bytes, so the result does not depend on the machine's byte
        // order.
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        text = Utf16ToUtf8(wide);
    } else if (bytes.substr(0, 2) == "\xFE\xFF") {
        return fail("big-endian UTF-16 is not supported");
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        text.assign(bytes);
    }
    // ASCII characters in UTF-16 carry a zero byte, which exposes such a file when it has no mark.
    // It also means that names and quoted strings hold no zero.
    if (text.find('\0') != std::string::npos)
        return fail("zero byte in the text (UTF-16 without byte order mark?)");
    return true;
}

}  // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Bytes are compared unsigned, so non-ASCII names sort after ASCII ones on every platform.
        // "DBGView" and "dbgview" are neither less nor greater, hence one key to the map.
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}

const RegistryKeyNode* RegistryKeyNode::Find(std::string_view path) const {
    const RegistryKeyNode* node = this;
    if (path.empty())
        return node;
    for (;;) {
        std::size_t slash = path.find('\\');
        std::string_view name = path.substr(0, slash);
        // A leading, doubled or final backslash produces an empty name and so finds nothing.
        if (name.empty())
            return nullptr;
        auto found = node->subkeys.find(name);
        if (found == node->subkeys.end())
            return nullptr;
        node = found->second.get();
        if (slash == std::string_view::npos)
            return node;
        path.remove_prefix(slash + 1);
    }
}

std::unique_ptr<RegistryFile> RegistryFile::Parse(std::string_view bytes, std::string* error) {
    std::string text;
    if (!DecodeText(bytes, text, error))
        return nullptr;
    auto file = std::make_unique<RegistryFile>();
    // The parser copies names and data into the tree, so nothing in it refers to the local text
    // after the return.
    if (!Parser(text, *file).Run(error))
        return nullptr;
    return file;
}

const RegistryKeyNode& RegistryFile::Root(RegistryRoot root) const {
    // The enumerators number the five roots from 0, so their order and the array size belong
    // together.
    return myRoots[static_cast<int>(root)];
}

RegistryKeyNode& RegistryFile::Root(RegistryRoot root) {
    return myRoots[static_cast<int>(root)];
}

}  // namespace vjm
