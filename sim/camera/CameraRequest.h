// Request parsing of the camera simulator: the PTZ query and the Authorization header.
//
// Pure functions, safe on any thread; strict, because the simulator is there to
// catch clients that send something a camera would not take.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vjm::camera {

struct PtzQuery {
    std::optional<int> pan, tilt, zoom;
};

// Reads continuouspantiltmove=P,T and continuouszoommove=Z (speeds -100..100) from
// a raw query (after the "?"); other parameters are ignored. nullopt with a reason
// for a malformed escape, a bad number, a missing value or a repeated command.
std::optional<PtzQuery> ParsePtzQuery(std::string_view query, std::string& error);

struct Credentials {
    std::string scheme;                         // lower case
    std::string token;                          // Basic: the token68
    std::map<std::string, std::string> params;  // Digest: names in lower case, values unquoted
};

// Parses an Authorization value: "Basic <token68>" or "<scheme> name=value, ..."
// with token or quoted-string values. nullopt for anything malformed (a repeated
// parameter, an unterminated quote, a control character, ...).
std::optional<Credentials> ParseCredentials(std::string_view value);

}  // namespace vjm::camera
