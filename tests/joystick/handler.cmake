vjm_test(joystick_handler_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/JoystickHandlerTest.cpp
  LINK vjm_joystick)
