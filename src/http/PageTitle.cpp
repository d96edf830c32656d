/*
 * Finds the title by searching a lower-cased copy of the page, which is also what the result is
 * cut from.
 */
#include "http/PageTitle.h"

#include <algorithm>

namespace vjm {

std::string ExtractPageTitle(std::string_view page) {
    page = page.substr(0, page.find('\0'));
    std::string lower(page);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    const std::size_t tag = lower.find("<title>");
    if (tag == std::string::npos)
        return {};
    // The match itself ends in '>', so this search cannot fail. For "<title>404</title>", start is
    // 7, end is 10 and the result "404".
    const std::size_t close = lower.find('>', tag);
    const std::size_t start = close + 1;
    const std::size_t end = lower.find('<', start);
    return lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace vjm
