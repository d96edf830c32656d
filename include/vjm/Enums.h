// Enumerations and error codes of the type library VellJoystickModuleLib.
//
// The error codes (JOYSTICK_ERROR, JOGDIAL_ERROR, KEYPAD_ERROR) are never returned
// by a call: they arrive only as the error code of an Error event.
#pragma once

#include <cstdint>

namespace vjm {

enum JOYSTICK_ERROR : std::int32_t {
    JOYSTICK_E_FAILED_ACTIVATE = -2147220479,              // 0x80040401
    JOYSTICK_E_FAILED_DEACTIVATE = -2147220478,            // 0x80040402
    JOYSTICK_E_FAILED_SEND = -2147220477,                  // 0x80040403
    JOYSTICK_E_FAILED_SET_PROPERTY = -2147220476,          // 0x80040404
    JOYSTICK_E_FAILED_SET_CONFIGURATION = -2147220475,     // 0x80040405
    JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL = -2147220474,  // 0x80040406
    JOYSTICK_E_FAILED_REQUEST = -2147220473,               // 0x80040407
    JOYSTICK_E_INTERNAL = -2147220472,                     // 0x80040408
};

enum JOGDIAL_ERROR : std::int32_t {
    JOGDIAL_E_FAILED_ACTIVATE = -2147154943,      // 0x80050401
    JOGDIAL_E_FAILED_DEACTIVATE = -2147154942,    // 0x80050402
    JOGDIAL_E_FAILED_SET_PROPERTY = -2147154940,  // 0x80050404
    JOGDIAL_E_FAILED_REQUEST = -2147154937,       // 0x80050407
    JOGDIAL_E_INTERNAL = -2147154936,             // 0x80050408
};

enum KEYPAD_ERROR : std::int32_t {
    KEYPAD_E_FAILED_ACTIVATE = -2147089407,      // 0x80060401
    KEYPAD_E_FAILED_DEACTIVATE = -2147089406,    // 0x80060402
    KEYPAD_E_FAILED_SET_PROPERTY = -2147089404,  // 0x80060404
    KEYPAD_E_FAILED_REQUEST = -2147089401,       // 0x80060407
    KEYPAD_E_INTERNAL = -2147089400,             // 0x80060408
    // Lies among the jog dial codes; the type library defines it so.
    KEYPAD_E_FAILED_SET_BACKLIGHT = -2147154935,  // 0x80050409
};

// Key numbers of the keypads; 26 and 27 have no name.
enum KEYPAD_BUTTON : std::int32_t {
    KEYPAD_BUTTON_0 = 0,
    KEYPAD_BUTTON_1 = 1,
    KEYPAD_BUTTON_2 = 2,
    KEYPAD_BUTTON_3 = 3,
    KEYPAD_BUTTON_4 = 4,
    KEYPAD_BUTTON_5 = 5,
    KEYPAD_BUTTON_6 = 6,
    KEYPAD_BUTTON_7 = 7,
    KEYPAD_BUTTON_8 = 8,
    KEYPAD_BUTTON_9 = 9,
    KEYPAD_BUTTON_TAB = 10,
    KEYPAD_BUTTON_ALT = 11,
    KEYPAD_BUTTON_A = 12,
    KEYPAD_BUTTON_B = 13,
    KEYPAD_BUTTON_C = 14,
    KEYPAD_BUTTON_D = 15,
    KEYPAD_BUTTON_E = 16,
    KEYPAD_BUTTON_F1 = 17,
    KEYPAD_BUTTON_F2 = 18,
    KEYPAD_BUTTON_F3 = 19,
    KEYPAD_BUTTON_F4 = 20,
    KEYPAD_BUTTON_F5 = 21,
    KEYPAD_BUTTON_F6 = 22,
    KEYPAD_BUTTON_F7 = 23,
    KEYPAD_BUTTON_F8 = 24,
    KEYPAD_BUTTON_F9 = 25,
    KEYPAD_BUTTON_F10 = 28,
    KEYPAD_BUTTON_PLUS = 29,
    KEYPAD_BUTTON_MINUS = 30,
};

enum KEYPAD_DISPLAY_ALLIGNMENT : std::int32_t {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum JOYSTICK_AXIS : std::int32_t {
    JOYSTICK_AXIS_X = 0,
    JOYSTICK_AXIS_Y = 1,
    JOYSTICK_AXIS_Z = 2,
};

enum CAMERA_AXIS : std::int32_t {
    CAMERA_AXIS_PAN = 0,
    CAMERA_AXIS_TILT = 1,
    CAMERA_AXIS_ZOOM = 2,
};

// Bit flags of the Status property and of StatusChange events.
enum JOYSTICK_STATUS : std::int32_t {
    JOYSTICK_CONNECTED = 1,
    JOYSTICK_ACQUIRED = 2,
    JOYSTICK_ACTIVE = 4,
};

}  // namespace vjm
