/*
 * Maps the failure codes of the three device kinds to an ErrorReport through one switch per kind.
 * Each device failure with its own case keeps the device active, while internal and unlisted codes
 * return true as the second value. The functions share only the two constant texts and keep no
 * state between calls.
 */
#include "automation/ErrorText.h"

#include "vjm/Enums.h"

namespace vjm::automation {

namespace {
// Shared by the default branches, so an unlisted code reads the same for each device kind.
constexpr const char* kUnknown = "Unknown error";
constexpr const char* kInternal = "Unexpected internal error";
}  // namespace

// The info text is used only for JOYSTICK_E_FAILED_SEND; the other codes ignore it.
ErrorReport JoystickErrorReport(HRESULT code, std::string_view info) {
    switch (code) {
        case JOYSTICK_E_FAILED_ACTIVATE:
            return {"Unable to activate joystick", false};
        case JOYSTICK_E_FAILED_DEACTIVATE:
            return {"Unable to deactivate joystick", false};
        case JOYSTICK_E_FAILED_SEND:
            // The string_view must become a std::string before it can be appended. With info
            // "timeout" the text ends in "camera: timeout"; with empty info it ends after the
            // colon and space.
            return {"Unable to send command to camera: " + std::string(info), false};
        case JOYSTICK_E_FAILED_SET_PROPERTY:
            return {"Unable to set property", false};
        case JOYSTICK_E_FAILED_SET_CONFIGURATION:
            return {"Unable to set configuration", false};
        case JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL:
            return {"Unable to set parent window", false};
        case JOYSTICK_E_INTERNAL:
            return {kInternal, true};
        default:  // JOYSTICK_E_FAILED_REQUEST included
            return {kUnknown, true};
    }
}

ErrorReport JogDialErrorReport(HRESULT code) {
    switch (code) {
        case JOGDIAL_E_FAILED_ACTIVATE:
            return {"Unable to activate JogDial", false};
        case JOGDIAL_E_FAILED_DEACTIVATE:
            return {"Unable to deactivate JogDial", false};
        case JOGDIAL_E_INTERNAL:
            return {kInternal, true};
        default:
            return {kUnknown, true};
    }
}

ErrorReport KeyPadErrorReport(HRESULT code) {
    switch (code) {
        case KEYPAD_E_FAILED_ACTIVATE:
            return {"Unable to activate KeyPad", false};
        case KEYPAD_E_FAILED_DEACTIVATE:
            return {"Unable to deactivate KeyPAd", false};
        case KEYPAD_E_FAILED_SET_PROPERTY:
            return {"Unable to set property", false};
        case KEYPAD_E_INTERNAL:
            return {kInternal, true};
        default:
            return {kUnknown, true};
    }
}

}  // namespace vjm::automation
