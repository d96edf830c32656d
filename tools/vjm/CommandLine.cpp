/*
 * Sorts command-line words into options and positionals against a command's table, and converts
 * their text into numbers, booleans and addresses. Parse() makes one pass from left to right and
 * stores the values as strings; conversion waits until a command calls Integer() or hands a string
 * to one of the free parsers. The result holds its own copies, so neither the words nor the table
 * must outlive it. Whatever is refused on the way leaves as a UsageError.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vjm::tool {

namespace {

// Names must match in full, so abbreviations are unknown options. The result points into the
// caller's table, or is null if there is no match.
const OptionDef* FindOption(std::span<const OptionDef> table, std::string_view name) {
    for (const OptionDef& option : table) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

ParsedArgs ParsedArgs::Parse(std::span<const std::string> words, std::span<const OptionDef> table,
                             std::size_t maxPositionals) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only a double dash marks an option, so "-" and "-5" count as positionals. With
        // maxPositionals at 0, the first such word is an error.
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            if (parsed.myPositionals.size() >= maxPositionals) {
                throw UsageError("unexpected argument " + Quoted(word));
            }
            parsed.myPositionals.push_back(word);
            continue;
        }
        // Only the first "--" is swallowed. A later one is caught by the branch above and stored
        // as a positional.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view body = std::string_view(word).substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so "--axis=x:deadzone=40" gives the name "axis" and the
        // value "x:deadzone=40".
        if (auto equals = body.find('='); equals != std::string_view::npos) {
            inlineValue = std::string(body.substr(equals + 1));
            body = body.substr(0, equals);
        }
        const OptionDef* option = FindOption(table, body);
        if (option == nullptr)
            throw UsageError("unknown option --" + std::string(body));
        std::string value;
        if (option->takesValue) {
            // Tests presence, not content: "--svg=" supplies an empty value and does not consume
            // the next word.
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < words.size()) {
                // The next word is taken whatever it looks like, so a value may begin with dashes.
                // Advancing the index keeps it from being read again as an option.
                value = words[++i];
            } else {
                throw UsageError("--" + std::string(body) + " needs a value");
            }
        } else if (inlineValue) {
            throw UsageError("--" + std::string(body) + " takes no value");
        }
        // Creates the entry on first use, so a non-empty list means the option was seen before.
        // Flags store an empty string, which lets Has() find them and exposes a repeated flag too.
        auto& slot = parsed.myValues[std::string(body)];
        if (!slot.empty() && !option->repeatable) {
            throw UsageError("--" + std::string(body) + " is given more than once");
        }
        slot.push_back(std::move(value));
    }
    return parsed;
}

bool ParsedArgs::Has(std::string_view name) const {
    return myValues.find(name) != myValues.end();
}

std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
    auto it = myValues.find(name);
    if (it == myValues.end())
        return std::nullopt;
    // back() has an element to return, because Parse() either fills a list it created or throws
    // and discards the whole result.
    return it->second.back();
}

std::vector<std::string> ParsedArgs::Values(std::string_view name) const {
    auto it = myValues.find(name);
    return it == myValues.end() ? std::vector<std::string>{} : it->second;
}

// An absent option gives nullopt, while one that is present but malformed or out of range throws.
// Callers can therefore apply a default without hiding a typing error.
std::optional<std::int64_t> ParsedArgs::Integer(std::string_view name, std::int64_t min,
                                                std::int64_t max) const {
    auto value = Value(name);
    if (!value)
        return std::nullopt;
    return ParseInteger(*value, "--" + std::string(name), min, max);
}

std::int64_t ParseInteger(std::string_view text, std::string_view what, std::int64_t min,
                          std::int64_t max) {
    std::int64_t value = 0;
    // from_chars skips no spaces and accepts no leading '+'. The end check refuses "12ab", and a
    // number too large for 64 bits is reported as not whole, not as out of range.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(std::string(what) + ": " + Quoted(text) + " is not a whole number");
    }
    if (value < min || value > max) {
        throw UsageError(std::string(what) + ": " + std::string(text) + " is outside " +
                         std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

double ParseNumber(std::string_view text, std::string_view what, double min, double max) {
    // strtod wants a terminated string; it also accepts "inf" and "nan", refused below.
    std::string copy(text);
    char* end = nullptr;
    double value = copy.empty() ? 0.0 : std::strtod(copy.c_str(), &end);
    // Must come before the range check: comparisons with NaN are false, so NaN would pass it. An
    // overflow such as "1e999" becomes infinity and is refused here too.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        throw UsageError(std::string(what) + ": " + Quoted(text) + " is not a number");
    }
    if (value < min || value > max) {
        throw UsageError(std::string(what) + ": " + copy + " is outside " + std::to_string(min) +
                         " to " + std::to_string(max));
    }
    return value;
}

bool ParseBool(std::string_view text, std::string_view what) {
    if (text == "true" || text == "1" || text == "yes" || text == "on")
        return true;
    if (text == "false" || text == "0" || text == "no" || text == "off")
        return false;
    throw UsageError(std::string(what) + ": " + Quoted(text) + " is not true or false");
}

// Stricter than ParseBool(): "true", "yes" and "1" are errors here.
bool ParseOnOff(std::string_view text, std::string_view what) {
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    throw UsageError(std::string(what) + ": " + Quoted(text) + " is not on or off");
}

HostPort ParseHostPort(std::string_view text, std::string_view what, bool portZeroAllowed) {
    // Searching from the right keeps the colons of an IPv6 host together: "[::1]:8080" splits into
    // "[::1]" and 8080. The brackets stay in the host for the caller to deal with.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        throw UsageError(std::string(what) + ": " + Quoted(text) + " is not HOST:PORT");
    }
    HostPort result;
    result.host = std::string(text.substr(0, colon));
    // The upper limit of 65535 is what makes the cast to 16 bits lossless.
    result.port = static_cast<std::uint16_t>(ParseInteger(
        text.substr(colon + 1), std::string(what) + " port", portZeroAllowed ? 0 : 1, 65535));
    return result;
}

}  // namespace vjm::tool
