// The title of an HTML error page, as the error text of a failed request.
//
// Pure function, safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace vjm {

// The lower-cased text after "<title>" up to the next "<" (or the end), read up to
// the first zero byte of `page`; empty when the page has no "<title>".
std::string ExtractPageTitle(std::string_view page);

}  // namespace vjm
