if(TARGET vjm_camera_sim)
  vjm_test(joystick_sender_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SendThreadTest.cpp
           LINK vjm_joystick vjm_camera_sim)
endif()
