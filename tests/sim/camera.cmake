if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
vjm_test(camera_sim_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CameraSimTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraSimAuthTest.cpp
  LINK vjm_camera_sim PkgConfig::HTTPLIB)
