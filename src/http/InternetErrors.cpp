/*
 * Turns error numbers into words for two audiences. One function gives a fixed message for log
 * entries and admits that a number may have none; the other builds a sentence for a user and falls
 * back to a general one. The two switches are independent, so a new error number has to be added
 * to each where it needs its own wording. Neither keeps any state.
 */
#include "http/InternetErrors.h"

namespace vjm {

// Returns a string literal, which the caller must not free and may keep. Test for null before
// formatting it with %s, as LogQueryFailure does; kInternetErrorForceRetry and kErrorCancelled,
// for example, have no text.
const char* InternetErrorText(std::uint32_t error) {
    switch (error) {
        case kInternetErrorInvalidHandle:
            return "The handle is invalid.";
        case kInternetErrorOutOfHandles:
            return "No more handles could be generated at this time.";
        case kInternetErrorTimeout:
            return "The operation timed out.";
        case kInternetErrorInternal:
            return "An internal error occurred.";
        case kInternetErrorInvalidUrl:
            return "The URL is invalid.";
        case kInternetErrorUnrecognizedScheme:
            return "The URL does not use a recognized protocol.";
        case kInternetErrorNameNotResolved:
            return "The server name or address could not be resolved.";
        case kInternetErrorCannotConnect:
            return "A connection with the server could not be established.";
        case kInternetErrorConnectionAborted:
            return "The connection with the server was terminated abnormally.";
        case kInternetErrorConnectionReset:
            return "The connection with the server was reset.";
        case kInternetErrorCertDateInvalid:
            return "The date in the certificate is invalid or has expired.";
        case kInternetErrorCertNameInvalid:
            return "The host name in the certificate is invalid or does not match.";
        case kInternetErrorInvalidCa:
            return "The certificate authority is invalid or incorrect.";
        case kInternetErrorHeaderNotFound:
            return "The requested header could not be located.";
        case kInternetErrorInvalidServerResponse:
            return "The server returned an invalid or unrecognized response.";
        case kInternetErrorRedirectFailed:
            return "The redirection failed.";
        case kInternetErrorSecurityChannel:
            return "An error occurred in the secure channel support.";
        case kInternetErrorInvalidCertificate:
            return "The certificate is invalid.";
        // This number and the one for a missing header are raised by QueryHTTPResponse itself when
        // it cannot hand over an item.
        case kErrorInsufficientBuffer:
            return "The data area passed to a system call is too small.";
        default:
            return nullptr;
    }
}

// Picks a phrase and appends the number, so 12002 gives "The request timed out (12002)". The
// number stays in the text because several errors share the general phrase.
std::string InternetErrorSummary(std::uint32_t error) {
    const char* text = nullptr;
    switch (error) {
        case kInternetErrorTimeout:
            text = "The request timed out";
            break;
        case kInternetErrorNameNotResolved:
            text = "The server name could not be resolved";
            break;
        case kInternetErrorCannotConnect:
            text = "Cannot connect to the server";
            break;
        // Worded as an aborted request rather than a broken connection; the data thread likewise
        // logs this number as aborted by the caller.
        case kInternetErrorConnectionAborted:
            text = "The request was aborted";
            break;
        case kInternetErrorConnectionReset:
            text = "The connection to the server was reset";
            break;
        case kInternetErrorCertDateInvalid:
            text = "The server certificate has expired or is not yet valid";
            break;
        case kInternetErrorCertNameInvalid:
            text = "The server certificate does not match the host name";
            break;
        case kInternetErrorInvalidCa:
            text = "The server certificate is not trusted";
            break;
        case kInternetErrorInvalidCertificate:
            text = "The server certificate is invalid";
            break;
        case kInternetErrorSecurityChannel:
            text = "The secure connection could not be set up";
            break;
        case kInternetErrorInvalidServerResponse:
            text = "The server sent no valid answer";
            break;
        case kInternetErrorRedirectFailed:
            text = "The redirection failed";
            break;
        case kInternetErrorInvalidUrl:
            text = "The URL is invalid";
            break;
        case kInternetErrorUnrecognizedScheme:
            text = "The URL does not use HTTP or HTTPS";
            break;
        // Catches numbers without a phrase of their own, such as kInternetErrorInternal, which
        // gives "The request failed (12004)". It also ensures `text` is not null below, where
        // building a std::string from null would be undefined.
        default:
            text = "The request failed";
            break;
    }
    return std::string(text) + " (" + std::to_string(error) + ")";
}

}  // namespace vjm
