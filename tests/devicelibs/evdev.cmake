# The evdev input backend, tested over recorded devices (no kernel nodes needed).
vjm_test(vjm_evdev_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EvdevClassTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EvdevDecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EvdevInputSystemTest.cpp
  LINK vjm_devicelibs)
