/*
 * Checks two text helpers against tables of expected values. The first table pairs a device kind
 * and a failure code with the message and the deactivate flag they should produce; ReportOf picks
 * the mapping function for the kind, and the test compares both fields of the returned report. The
 * second table feeds UTF-8 strings, some of them cut inside their last character, to the trimming
 * helper.
 */
#include "automation/ErrorText.h"

#include <gtest/gtest.h>

#include "automation/Text.h"
#include "vjm/Enums.h"

namespace vjm::automation {
namespace {

// One row of the error table. The code may belong to another device kind: the joystick row with
// KEYPAD_E_FAILED_ACTIVATE expects "Unknown error" and a deactivation, so a mapping that accepted
// foreign codes would fail here.
struct ReportCase {
    const char* kind;
    HRESULT code;
    const char* text;
    bool deactivate;
};

ErrorReport ReportOf(const ReportCase& c) {
    const std::string kind = c.kind;
    // A kind that is neither of the two names tested here falls through to the joystick mapping,
    // so a misspelled kind in the table is checked against the joystick texts without any notice.
    if (kind == "jogdial")
        return JogDialErrorReport(c.code);
    if (kind == "keypad")
        return KeyPadErrorReport(c.code);
    // The detail "info" must come back only behind the failed-send text, as "Unable to send
    // command to camera: info"; the other joystick rows expect a text without it.
    return JoystickErrorReport(c.code, "info");
}

// The joystick's own codes are covered end to end in JoystickAutomationTest.
const ReportCase kReports[] = {
    {"joystick", JOYSTICK_E_FAILED_SEND, "Unable to send command to camera: info", false},
    {"joystick", JOYSTICK_E_FAILED_REQUEST, "Unknown error", true},
    {"joystick", KEYPAD_E_FAILED_ACTIVATE, "Unknown error", true},
    {"jogdial", JOGDIAL_E_FAILED_ACTIVATE, "Unable to activate JogDial", false},
    {"jogdial", JOGDIAL_E_FAILED_DEACTIVATE, "Unable to deactivate JogDial", false},
    {"jogdial", JOGDIAL_E_INTERNAL, "Unexpected internal error", true},
    {"jogdial", JOGDIAL_E_FAILED_SET_PROPERTY, "Unknown error", true},
    {"jogdial", JOGDIAL_E_FAILED_REQUEST, "Unknown error", true},
    {"keypad", KEYPAD_E_FAILED_ACTIVATE, "Unable to activate KeyPad", false},
    {"keypad", KEYPAD_E_FAILED_DEACTIVATE, "Unable to deactivate KeyPAd", false},
    {"keypad", KEYPAD_E_FAILED_SET_PROPERTY, "Unable to set property", false},
    {"keypad", KEYPAD_E_INTERNAL, "Unexpected internal error", true},
    {"keypad", KEYPAD_E_FAILED_REQUEST, "Unknown error", true},
    {"keypad", KEYPAD_E_FAILED_SET_BACKLIGHT, "Unknown error", true},
    {"keypad", JOGDIAL_E_FAILED_ACTIVATE, "Unknown error", true},
};

TEST(ErrorTextTest, EveryKindHasItsTextsAndDeactivatesOnUnexpectedCodes) {
    for (const ReportCase& c : kReports) {
        const ErrorReport report = ReportOf(c);
        EXPECT_EQ(report.text, c.text) << c.kind << " " << std::hex << c.code;
        EXPECT_EQ(report.deactivate, c.deactivate) << c.kind << " " << std::hex << c.code;
    }
}

// The lead byte says how many bytes a character needs. E2 announces three, so "a" E2 82 shrinks to
// "a", while "a" E2 82 AC stays whole.
TEST(TextTest, DropsOnlyAnIncompleteLastCharacter) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"ab\xC3\xA9", "ab\xC3\xA9"},        // complete two-byte character
        {"ab\xC3", "ab"},                    // half of it
        {"a\xE2\x82\xAC", "a\xE2\x82\xAC"},  // complete euro sign
        {"a\xE2\x82", "a"},                  // two of its three bytes
        {"a\xF0\x9F\x98", "a"},              // three of four
        {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {"a\x80", "a\x80"},  // a stray continuation byte is not ours to judge
    };
    for (const auto& c : cases) EXPECT_EQ(DropIncompleteUtf8Tail(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vjm::automation
