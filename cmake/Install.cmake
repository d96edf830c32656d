# Install rules: the shared library with its public headers, a CMake package
# (VellJoystickModule::VellJoystickModule), a pkg-config file, the vjm tool, the
# udev rules and an example registry file for the debug log.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VJM_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rules are installed (relative paths are below the prefix)")
set(VJM_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/VellJoystickModule")

install(TARGETS VellJoystickModule EXPORT VellJoystickModuleTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vjm DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(EXPORT VellJoystickModuleTargets NAMESPACE VellJoystickModule::
        DESTINATION ${VJM_PACKAGE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/VellJoystickModuleConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/packaging/VellJoystickModuleConfig.cmake
                              INSTALL_DESTINATION ${VJM_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/VellJoystickModuleConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/VellJoystickModuleConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/VellJoystickModuleConfigVersion.cmake
        DESTINATION ${VJM_PACKAGE_DIR})

# The pkg-config file finds the prefix from its own place, so that it stays right
# for `cmake --install --prefix DIR` and for a moved tree.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VJM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH VJM_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" VJM_PC_UP "${VJM_PC_UP}")
  set(VJM_PC_PREFIX "\${pcfiledir}/${VJM_PC_UP}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VJM_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(VJM_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/VellJoystickModule.pc.in
               ${PROJECT_BINARY_DIR}/packaging/VellJoystickModule.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/VellJoystickModule.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET vjm)
  install(TARGETS vjm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/70-velljoystickmodule.rules
        DESTINATION ${VJM_UDEV_RULES_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/registry.reg.example
        DESTINATION ${CMAKE_INSTALL_DATADIR}/VellJoystickModule)
