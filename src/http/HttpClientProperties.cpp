// The named properties and the direct setters of HttpClient.
#include "diagnostics/Log.h"
#include "http/HttpClient.h"

namespace vjm {
namespace {

// A flag is set only by the boolean true bit pattern (-1 in 16 bits). A boolean
// gives its value; an integer its low 16 bits, so 1 is false and -1 is true; any
// other type is false.
bool IsTrue(const Variant& value) {
    // VT_BOOL is compared with VARIANT_TRUE itself, so a stored boolean other than -1 does not
    // count as set. The two integer cases are narrowed to 16 bits first and then meet the same
    // test.
    switch (value.Type()) {
        case VT_BOOL:
            return value.Bool() == VARIANT_TRUE;
        case VT_I4:
            // The cast gives the low 16 bits their sign back: 65535 (0xFFFF) becomes -1 and is
            // true, while 65536 becomes 0 and is false.
            return static_cast<VARIANT_BOOL>(value.Int32() & 0xFFFF) == VARIANT_TRUE;
        case VT_I8:
            return static_cast<VARIANT_BOOL>(value.Int64() & 0xFFFF) == VARIANT_TRUE;
        default:
            return false;
    }
}

}  // namespace

// Writes `target` only after the value has passed every check, so a refused timeout leaves the old
// one in force.
HRESULT HttpClient::ParseTimeout(const Variant& value, std::int32_t* target) {
    Variant number;
    if (value.Type() == VT_I4) {
        number = value;
    } else {
        std::string reason;
        if (Failed(ChangeType(number, value, VT_I4, kChangeTypeDefault, &reason))) {
            VJM_LOG_ERROR("parsing timeout", "bad format, e=%s", reason.c_str());
            return E_INVALIDARG;
        }
    }
    const std::int32_t ms = number.Int32();
    // Accepts 1 and above, plus -1; 0 and -2 are refused. The -1 must get through because
    // GetDataChunk turns a negative data timeout into an endless wait.
    if (ms <= 0 && ms != -1) {
        VJM_LOG_ERROR("parsing timeout", "timeout <= 0");
        return E_INVALIDARG;
    }
    *target = ms;
    return S_OK;
}

// Text is taken as it is and any other type goes through ChangeType first. `target` changes only
// on success, and `entry` is the log text that SetProperty supplies for the failure.
HRESULT HttpClient::SetStringProperty(std::string* target, const Variant& value,
                                      const char* entry) {
    if (value.Type() == VT_BSTR) {
        *target = value.Text();
        return S_OK;
    }
    Variant text;
    std::string reason;
    if (Failed(ChangeType(text, value, VT_BSTR, kChangeTypeDefault, &reason))) {
        VJM_LOG_ERROR("set property", "%s, e=%s", entry, reason.c_str());
        return E_INVALIDARG;
    }
    *target = text.Text();
    return S_OK;
}

// Names are compared exactly, including case. Timeouts and strings can fail on a bad value and
// return their helper's result; flags are looked up last, and a name found nowhere gives
// E_INVALIDARG without changing a field.
HRESULT HttpClient::SetProperty(std::string_view name, const Variant& value) {
    if (name == "net_timeout")
        return ParseTimeout(value, &myNetTimeout);
    if (name == "data_timeout")
        return ParseTimeout(value, &myDataTimeout);
    if (name == "stream_uname")
        return SetStringProperty(&myStreamUser, value, "fail set uname, not a string");
    if (name == "stream_pwd")
        return SetStringProperty(&myStreamPassword, value, "fail set password, not a string");
    if (name == "proxy_uname")
        return SetStringProperty(&myProxyUser, value, "fail set proxy username, not a string");
    if (name == "proxy_pwd")
        return SetStringProperty(&myProxyPassword, value, "fail set proxy password, not a string");
    // Storing a proxy name also turns the preconfigured proxy off, but only once the name was
    // accepted. The proxy user and password properties leave that switch alone.
    if (name == "proxy_name") {
        const HRESULT hr =
            SetStringProperty(&myProxyName, value, "fail set proxy name, not a string");
        if (Succeeded(hr))
            myUsePreconfiguredProxy = false;
        return hr;
    }
    // Pairs a property name with a pointer to the bool member it sets, so one loop serves all the
    // flags and a new flag needs just another row in the table.
    struct Flag {
        std::string_view name;
        bool HttpClient::*field;
    };
    static constexpr Flag kFlags[] = {
        {"show_login_dialog", &HttpClient::myShowLoginDialog},
        {"suppress_untrusted_certificate_alert", &HttpClient::mySuppressUntrustedCertificateAlert},
        {"allow_untrusted_certificate", &HttpClient::myAllowUntrustedCertificate},
        {"reject_invalid_certificates_attributes",
         &HttpClient::myRejectInvalidCertificatesAttributes},
        {"no_redirect", &HttpClient::myNoRedirect},
        {"enforce_digest_auth", &HttpClient::myEnforceDigestAuth},
        {"internal_auth", &HttpClient::myInternalAuth},
    };
    for (const Flag& flag : kFlags) {
        if (name != flag.name)
            continue;
        // IsTrue has no failure result, so a known flag given an unsuitable type, such as a
        // string, becomes false and the call still returns S_OK.
        this->*flag.field = IsTrue(value);
        return S_OK;
    }
    VJM_LOG_ERROR("set property", "prop invalid");
    return E_INVALIDARG;
}

// Reads back fewer names than SetProperty accepts: "proxy_name" and the flags other than
// "no_redirect" and "enforce_digest_auth" end in the error branch. `value` is left untouched on
// failure.
HRESULT HttpClient::GetProperty(std::string_view name, Variant* value) {
    if (!value)
        return E_POINTER;
    if (name == "net_timeout") {
        *value = Variant(myNetTimeout);
    } else if (name == "data_timeout") {
        *value = Variant(myDataTimeout);
    } else if (name == "stream_uname") {
        *value = Variant(myStreamUser);
    } else if (name == "stream_pwd") {
        *value = Variant(myStreamPassword);
    } else if (name == "proxy_uname") {
        *value = Variant(myProxyUser);
    } else if (name == "proxy_pwd") {
        *value = Variant(myProxyPassword);
    } else if (name == "no_redirect") {
        *value = Variant::FromBool(myNoRedirect);
    } else if (name == "enforce_digest_auth") {
        *value = Variant::FromBool(myEnforceDigestAuth);
    } else {
        VJM_LOG_ERROR("get property", "property not supported");
        return E_INVALIDARG;
    }
    return S_OK;
}

// Sets the same field as "net_timeout" but is stricter, since -1 is refused as well. The caller
// gets no result: a refused value is logged and the old timeout stays.
void HttpClient::SetConnectionTimeout(std::int32_t ms) {
    if (ms <= 0) {
        VJM_LOG_ERROR("", "Connection timeout equal or less than 0 is not allowed.");
        return;
    }
    myNetTimeout = ms;
}

void HttpClient::SetStreamUserName(std::string_view user) {
    myStreamUser = user;
}

void HttpClient::SetStreamPassword(std::string_view password) {
    myStreamPassword = password;
}

// Replaces all three proxy fields together and turns the preconfigured proxy off without a
// condition, so even an empty name has that effect.
void HttpClient::SetProxy(std::string_view name, std::string_view user, std::string_view password) {
    myProxyName = name;
    myProxyUser = user;
    myProxyPassword = password;
    myUsePreconfiguredProxy = false;
}

// The path is stored without being checked here. SetProperty has no name for this field.
void HttpClient::SetTrustedCertificateFile(std::string_view path) {
    myTrustedCertificateFile = path;
}

}  // namespace vjm
