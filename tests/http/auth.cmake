vjm_test(http_auth_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Md5Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Base64Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AuthDirectiveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AuthDigestTest.cpp
  LINK vjm_http)
