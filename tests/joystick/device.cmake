vjm_test(joystick_device_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/JoystickMathTest.cpp ${CMAKE_CURRENT_LIST_DIR}/JoystickTest.cpp
  LINK vjm_joystick)
target_compile_definitions(joystick_device_tests PRIVATE
  VJM_DEMO_SCENARIO="${PROJECT_SOURCE_DIR}/sim/input/demo-joystick.json")
