// The named properties of HttpClient: parse rules, read-back and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/HttpClient.h"
#include "peers/Peers.h"

namespace vjm {
namespace {

using testing::HasSubstr;
using testpeers::LogCapture;

struct PropertyCase {
    const char* name;
    Variant value;
    HRESULT setResult;
    HRESULT getResult;
    Variant readBack;      // when getResult is S_OK
    const char* logEntry;  // "" when nothing is logged
};

TEST(HttpClientPropertiesTest, SetAndGetFollowTheParseRules) {
    const Variant kDefaultTimeout(std::int32_t{15000});
    const PropertyCase cases[] = {
        {"net_timeout", Variant(5000), S_OK, S_OK, Variant(5000), ""},
        {"net_timeout", Variant(-1), S_OK, S_OK, Variant(-1), ""},
        {"net_timeout", Variant("5000"), S_OK, S_OK, Variant(5000), ""},
        {"net_timeout", Variant(0), E_INVALIDARG, S_OK, kDefaultTimeout,
         "Joystick:E:parsing timeout - timeout <= 0"},
        {"net_timeout", Variant(-2), E_INVALIDARG, S_OK, kDefaultTimeout, "timeout <= 0"},
        {"net_timeout", Variant("soon"), E_INVALIDARG, S_OK, kDefaultTimeout,
         "Joystick:E:parsing timeout - bad format, e="},
        {"data_timeout", Variant(250), S_OK, S_OK, Variant(250), ""},
        {"data_timeout", Variant(-7), E_INVALIDARG, S_OK, kDefaultTimeout, "timeout <= 0"},
        {"stream_uname", Variant("bob"), S_OK, S_OK, Variant("bob"), ""},
        {"stream_uname", Variant(42), S_OK, S_OK, Variant("42"), ""},
        {"stream_pwd", Variant("pw"), S_OK, S_OK, Variant("pw"), ""},
        {"proxy_uname", Variant("pu"), S_OK, S_OK, Variant("pu"), ""},
        {"proxy_pwd", Variant("pp"), S_OK, S_OK, Variant("pp"), ""},
        {"no_redirect", Variant::FromBool(true), S_OK, S_OK, Variant::FromBool(true), ""},
        {"no_redirect", Variant(-1), S_OK, S_OK, Variant::FromBool(true), ""},
        {"no_redirect", Variant(1), S_OK, S_OK, Variant::FromBool(false), ""},
        {"no_redirect", Variant::FromVariantBool(1), S_OK, S_OK, Variant::FromBool(false), ""},
        {"no_redirect", Variant("true"), S_OK, S_OK, Variant::FromBool(false), ""},
        {"enforce_digest_auth", Variant::FromBool(true), S_OK, S_OK, Variant::FromBool(true), ""},
        {"proxy_name", Variant("proxy:3128"), S_OK, E_INVALIDARG, Variant(),
         "Joystick:E:get property - property not supported"},
        {"show_login_dialog", Variant::FromBool(true), S_OK, E_INVALIDARG, Variant(), ""},
        {"suppress_untrusted_certificate_alert", Variant::FromBool(true), S_OK, E_INVALIDARG,
         Variant(), ""},
        {"allow_untrusted_certificate", Variant::FromBool(true), S_OK, E_INVALIDARG, Variant(), ""},
        {"reject_invalid_certificates_attributes", Variant::FromBool(true), S_OK, E_INVALIDARG,
         Variant(), ""},
        {"internal_auth", Variant::FromBool(true), S_OK, E_INVALIDARG, Variant(), ""},
        {"Net_Timeout", Variant(5000), E_INVALIDARG, E_INVALIDARG, Variant(),
         "Joystick:E:set property - prop invalid"},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(&c - cases));
        LogCapture log;
        HttpClient client;
        EXPECT_EQ(client.SetProperty(c.name, c.value), c.setResult);
        Variant read;
        EXPECT_EQ(client.GetProperty(c.name, &read), c.getResult);
        if (c.getResult == S_OK) {
            EXPECT_TRUE(read == c.readBack);
        }
        if (*c.logEntry) {
            EXPECT_THAT(log.Text(), HasSubstr(c.logEntry));
        }
    }
}

TEST(HttpClientPropertiesTest, ArgumentsAndDirectSetters) {
    LogCapture log;
    HttpClient client;
    EXPECT_EQ(client.GetProperty("net_timeout", nullptr), E_POINTER);
    for (std::int32_t refused : {0, -1}) client.SetConnectionTimeout(refused);
    Variant read;
    client.GetProperty("net_timeout", &read);
    EXPECT_EQ(read.Int32(), 15000);
    EXPECT_THAT(log.Text(), HasSubstr("Connection timeout equal or less than 0 is not allowed."));

    client.SetConnectionTimeout(700);
    client.SetStreamUserName("cam");
    client.SetStreamPassword("pw");
    client.SetProxy("proxy:3128", "pu", "pp");
    client.GetProperty("net_timeout", &read);
    EXPECT_EQ(read.Int32(), 700);
    client.GetProperty("stream_uname", &read);
    EXPECT_EQ(read.Text(), "cam");
    client.GetProperty("proxy_pwd", &read);
    EXPECT_EQ(read.Text(), "pp");
}

}  // namespace
}  // namespace vjm
