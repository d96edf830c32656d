# Helpers that keep each source folder a component of its own.
#
#   vjm_component(<name> [DEPS <component>...] [LIBS <target>...])
#     builds src/<name>/*.cpp into the static library vjm_<name>. Sources include
#     headers as "<folder>/<Header>.h" (src/ is on the include path) and public
#     headers as "vjm/<Header>.h".
#   vjm_test(<name> SOURCES <file>... [LINK <target>...])
#     one GoogleTest executable registered with CTest.
#   vjm_bench(<name> SOURCES <file>... [LINK <target>...])

set_property(GLOBAL PROPERTY VJM_COMPONENT_TARGETS "")

function(vjm_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  if(NOT sources)
    # A header-only component still needs a translation unit to be a library.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vjm_${name} STATIC ${sources})
  target_include_directories(vjm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  set_target_properties(vjm_${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  list(TRANSFORM ARG_DEPS PREPEND vjm_ OUTPUT_VARIABLE dep_targets)
  target_link_libraries(vjm_${name} PUBLIC ${dep_targets} ${ARG_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VJM_COMPONENT_TARGETS vjm_${name})
endfunction()

# The static library is what the tests link; the shared one is what clients load.
function(vjm_assemble_library)
  get_property(components GLOBAL PROPERTY VJM_COMPONENT_TARGETS)
  add_library(VellJoystickModule_static STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(VellJoystickModule_static PUBLIC ${components})
  set(objects "")
  foreach(component IN LISTS components)
    list(APPEND objects $<TARGET_OBJECTS:${component}>)
  endforeach()
  add_library(VellJoystickModule SHARED ${objects})
  # The components bring their external libraries; their objects are already in.
  target_link_libraries(VellJoystickModule PRIVATE ${components})
  target_include_directories(VellJoystickModule PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>)
  set_target_properties(VellJoystickModule PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 2)
endfunction()

function(vjm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endfunction()

function(vjm_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
endfunction()
