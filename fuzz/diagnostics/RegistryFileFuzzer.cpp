// Feeds arbitrary bytes to the registry file parser: it must accept or reject every input
// without crashing, and a rejection always says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/RegistryFile.h"

namespace {

// Visits every key and value so that the sanitizers see the whole tree.
std::size_t Walk(const vjm::RegistryKeyNode& root) {
    std::size_t bytes = 0;
    std::vector<const vjm::RegistryKeyNode*> pending{&root};
    while (!pending.empty()) {
        const vjm::RegistryKeyNode* key = pending.back();
        pending.pop_back();
        for (const auto& [name, value] : key->values) bytes += name.size() + value.data.size();
        for (const auto& [name, subkey] : key->subkeys) {
            if (key->Find(name) != subkey.get())
                __builtin_trap();
            pending.push_back(subkey.get());
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto file = vjm::RegistryFile::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!file) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    for (vjm::RegistryRoot root : {vjm::RegistryRoot::ClassesRoot, vjm::RegistryRoot::CurrentUser,
                                   vjm::RegistryRoot::LocalMachine, vjm::RegistryRoot::Users,
                                   vjm::RegistryRoot::CurrentConfig})
        Walk(file->Root(root));
    file->Root(vjm::RegistryRoot::LocalMachine)
        .Find("SOFTWARE\\Vell Systems\\Vell Joystick Module");
    return 0;
}
