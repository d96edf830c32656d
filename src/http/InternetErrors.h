// The internet error numbers the HTTP client reasons with, and their texts.
//
// The send loop and the result mapping key on these numbers, so the libcurl layer
// translates every failure into one of them. Plain constants and pure functions,
// safe on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace vjm {

constexpr std::uint32_t kInternetErrorInvalidHandle = 6;  // no request to work on
constexpr std::uint32_t kInternetErrorOutOfHandles = 12001;
constexpr std::uint32_t kInternetErrorTimeout = 12002;
constexpr std::uint32_t kInternetErrorInternal = 12004;
constexpr std::uint32_t kInternetErrorInvalidUrl = 12005;
constexpr std::uint32_t kInternetErrorUnrecognizedScheme = 12006;
constexpr std::uint32_t kInternetErrorNameNotResolved = 12007;
constexpr std::uint32_t kInternetErrorCannotConnect = 12029;
constexpr std::uint32_t kInternetErrorConnectionAborted = 12030;
constexpr std::uint32_t kInternetErrorConnectionReset = 12031;
constexpr std::uint32_t kInternetErrorForceRetry = 12032;
constexpr std::uint32_t kInternetErrorCertDateInvalid = 12037;
constexpr std::uint32_t kInternetErrorCertNameInvalid = 12038;
constexpr std::uint32_t kInternetErrorInvalidCa = 12045;
constexpr std::uint32_t kInternetErrorHeaderNotFound = 12150;
constexpr std::uint32_t kInternetErrorInvalidServerResponse = 12152;
constexpr std::uint32_t kInternetErrorRedirectFailed = 12156;
constexpr std::uint32_t kInternetErrorSecurityChannel = 12157;
constexpr std::uint32_t kInternetErrorInvalidCertificate = 12169;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kErrorCancelled = 1223;

// The message text for an error number, or nullptr when there is none.
const char* InternetErrorText(std::uint32_t error);

// A short description for a user of why a request got no answer, with the number:
// "Cannot connect to the server (12029)". Every number gets one.
std::string InternetErrorSummary(std::uint32_t error);

}  // namespace vjm
