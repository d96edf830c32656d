/*
 * Turns the text of a request into values the camera simulator can act on, and a finished request
 * record into one line of JSON. ParsePtzQuery cuts the raw query into parameters, decodes each one
 * and reads the speeds from it. ParseCredentials walks once over an Authorization value, with its
 * small readers sharing one position. The parsers keep no state between calls and answer nullopt
 * for input they refuse; only ParsePtzQuery also gives a reason.
 */
#include "camera/CameraRequest.h"

#include <charconv>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "camera/CameraSimulator.h"
#include "vjm/Uuid.h"  // the hexadecimal digit reader

namespace vjm {

namespace camera {

namespace {

// Both ends are allowed, so -100 and 100 pass and 101 is refused. The error texts in ParsePtzQuery
// spell the range out and have to change with it.
constexpr int kMaxSpeed = 100;

// Decodes %XX only. A plus sign stays a plus and does not become a space, so a speed such as +50
// reaches ParseSpeed intact.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be present: in "%4" the size is 2 and i + 2 is 2, so it is refused,
        // while "%41" has size 3 and goes on.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = detail::UuidHexDigit(text[i + 1]);
        const int low = detail::UuidHexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%2C" the digits are 2 and 12, which gives 44, the comma.
        out.push_back(char(high * 16 + low));
        i += 2;
    }
    return out;
}

std::optional<int> ParseSpeed(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so the plus has to go first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "50x" fails on the end pointer; a number too big for int
    // fails on ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < -kMaxSpeed || value > kMaxSpeed)
        return std::nullopt;
    return value;
}

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Changes ASCII letters only and does not depend on the locale. Scheme and parameter names are
// compared without regard to case, and this gives them one form.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

// An empty query is valid and gives a result without speeds. For example,
// "continuouspantiltmove=30,-20&x=1" gives pan 30 and tilt -20 and leaves zoom empty. The error
// text is written only when the result is nullopt.
std::optional<PtzQuery> ParsePtzQuery(std::string_view query, std::string& error) {
    PtzQuery result;
    bool sawPanTilt = false;
    bool sawZoom = false;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        // Without the npos case, amp + 1 would wrap to 0 and the loop would take the same part for
        // ever.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty())
            continue;

        // The split comes before the decoding, so an escaped "&" or "=" stays part of its name or
        // value.
        const std::size_t eq = part.find('=');
        const auto name = PercentDecode(part.substr(0, eq));
        const auto value =
            PercentDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
        // This also refuses a bad escape in a parameter that would otherwise be ignored.
        if (!name || !value) {
            error = "malformed percent escape";
            return std::nullopt;
        }
        if (*name == "continuouspantiltmove") {
            // The comma is looked for after decoding, so "30%2C-20" works like "30,-20". With
            // three numbers the second piece is "20,30", which ParseSpeed refuses.
            const std::size_t comma = value->find(',');
            const auto pan = ParseSpeed(std::string_view(*value).substr(0, comma));
            const auto tilt = comma == std::string::npos
                                  ? std::nullopt
                                  : ParseSpeed(std::string_view(*value).substr(comma + 1));
            if (sawPanTilt || !pan || !tilt) {
                error = sawPanTilt ? "continuouspantiltmove repeated"
                                   : "continuouspantiltmove needs two speeds -100..100";
                return std::nullopt;
            }
            sawPanTilt = true;
            result.pan = pan;
            result.tilt = tilt;
        } else if (*name == "continuouszoommove") {
            const auto zoom = ParseSpeed(*value);
            if (sawZoom || !zoom) {
                error = sawZoom ? "continuouszoommove repeated"
                                : "continuouszoommove needs one speed -100..100";
                return std::nullopt;
            }
            sawZoom = true;
            result.zoom = zoom;
        }
    }
    return result;
}

// Reads from left to right; pos is the next character to be looked at, and both lambdas move it
// on.
std::optional<Credentials> ParseCredentials(std::string_view value) {
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    };
    auto readToken = [&] {
        const std::size_t start = pos;
        while (pos < value.size() && IsTokenChar(value[pos])) ++pos;
        return value.substr(start, pos - start);
    };

    skipSpace();
    Credentials credentials;
    credentials.scheme = Lower(readToken());
    if (credentials.scheme.empty())
        return std::nullopt;
    // The scheme must end at a blank or at the end of the value, otherwise a stray character would
    // be taken for the start of the credentials.
    if (pos < value.size() && value[pos] != ' ' && value[pos] != '\t')
        return std::nullopt;
    skipSpace();

    if (credentials.scheme == "basic") {
        std::string_view token = value.substr(pos);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
            token.remove_suffix(1);
        // A blank or comma inside would mean more than one token. The Base64 itself is not checked
        // here; CheckBasic decodes it.
        if (token.empty() || token.find_first_of(" \t,") != std::string_view::npos) {
            return std::nullopt;
        }
        credentials.token = std::string(token);
        return credentials;
    }

    // True at the start and after a comma. Empty list elements are therefore accepted, as in
    // "a=1,,b=2", but "a=1 b=2" is not.
    bool expectParam = true;
    while (true) {
        skipSpace();
        if (pos == value.size())
            break;
        if (value[pos] == ',') {
            ++pos;
            expectParam = true;
            continue;
        }
        if (!expectParam)
            return std::nullopt;  // two parameters without a comma
        const std::string name = Lower(readToken());
        if (name.empty())
            return std::nullopt;
        skipSpace();
        if (pos == value.size() || value[pos] != '=')
            return std::nullopt;
        ++pos;
        skipSpace();
        std::string parameter;
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < value.size()) {
                char c = value[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (pos == value.size())
                        return std::nullopt;
                    // The character after a backslash is taken as it is, so an escaped quote does
                    // not end the string.
                    c = value[pos++];
                }
                // Without the cast, bytes from 0x80 up would be negative where char is signed, and
                // would be refused as control characters.
                if ((unsigned char)c < 0x20 && c != '\t')
                    return std::nullopt;
                if (c == 0x7f)
                    return std::nullopt;
                parameter.push_back(c);
            }
            if (!closed)
                return std::nullopt;
        } else {
            parameter = std::string(readToken());
            // An unquoted value needs at least one character; a quoted one may be empty.
            if (parameter.empty())
                return std::nullopt;
        }
        // The names are already in lower case, so "Nonce" and "nonce" count as a repeat.
        if (!credentials.params.emplace(name, std::move(parameter)).second)
            return std::nullopt;
        expectParam = false;
    }
    if (credentials.params.empty())
        return std::nullopt;
    return credentials;
}

}  // namespace camera

std::optional<CameraAuth> ParseCameraAuth(std::string_view text) {
    const std::string lower = camera::Lower(text);
    if (lower == "none")
        return CameraAuth::kNone;
    if (lower == "basic")
        return CameraAuth::kBasic;
    if (lower == "digest")
        return CameraAuth::kDigest;
    return std::nullopt;
}

// ordered_json keeps the keys in the order they are assigned here, and the indent of -1 keeps the
// record on one line.
std::string FormatRequestJson(const CameraRequestRecord& record) {
    auto speed = [](const std::optional<int>& value) {
        // A speed the request did not name becomes null, which stays distinct from 0, a command to
        // stop that axis.
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json line;
    line["t_ms"] = record.timeMs;
    line["path"] = record.path;
    line["pan"] = speed(record.pan);
    line["tilt"] = speed(record.tilt);
    line["zoom"] = speed(record.zoom);
    line["status"] = record.status;
    line["auth"] = record.auth;
    // A path with bytes that are not UTF-8 must not stop the line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vjm
