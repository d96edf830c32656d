// A URL as it may appear in the log: user name and password replaced by "***".
//
// Pure function, safe on any thread.
//
//   UrlForLog("http://admin:pw@cam/ptz")  ->  "http://***@cam/ptz"
#pragma once

#include <string>
#include <string_view>

namespace vjm {

std::string UrlForLog(std::string_view url);

}  // namespace vjm
