// Feeds arbitrary error pages to the title extraction that makes a failed request's
// error text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/PageTitle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string title = vjm::ExtractPageTitle(page);
    if (title.size() > size)
        std::abort();
    for (char c : title) {
        if (c == '<' || c == '\0' || (c >= 'A' && c <= 'Z'))
            std::abort();
    }
    // The title is text of the page itself, lower-cased.
    std::string lower(page.substr(0, page.find('\0')));
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (!title.empty() && lower.find("<title>" + title) == std::string::npos)
        std::abort();
    return 0;
}
