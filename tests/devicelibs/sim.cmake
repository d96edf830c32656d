vjm_test(devicelibs_sim_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimInputWorldTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SimScenarioTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/InputSystemTest.cpp
  LINK vjm_devicelibs)
