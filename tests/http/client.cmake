# HttpClient tests. The peers library starts real servers (Apache httpd, tinyproxy)
# and in-process cpp-httplib servers, plain and TLS, with certificates made at run time.
find_package(OpenSSL REQUIRED)
# Debian builds cpp-httplib as a library; its .pc file brings the matching defines.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(vjm_http_test_peers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/peers/Peers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peers/PeersTls.cpp)
target_include_directories(vjm_http_test_peers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vjm_http_test_peers PUBLIC vjm_http PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

vjm_test(http_client_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpClientTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HttpClientPropertiesTest.cpp
  LINK vjm_http_test_peers)

vjm_test(http_client_peer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpClientPeerTest.cpp
  LINK vjm_http_test_peers)
