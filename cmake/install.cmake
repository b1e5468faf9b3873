# Installation for callers: `cmake --install` puts the library (with its
# SONAME links), the C header, the Fortran module source and zrsql in the
# GNUInstallDirs places, with a pkg-config file zorvel2.pc and a CMake
# package: find_package(zorvel2) gives the imported target zorvel2::zorvel2.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zorvel2)

install(TARGETS zorvel2 EXPORT zorvel2Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zorvel2.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The Fortran module comes as source: a caller compiles it with its own
# compiler, whose module files no other compiler reads.
install(FILES ${PROJECT_SOURCE_DIR}/include/zorvel2.f90
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET zrsql)
  # zrsql finds the library beside it, wherever the prefix is.
  file(RELATIVE_PATH zorvel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(zrsql PROPERTIES
    INSTALL_RPATH "$ORIGIN/${zorvel_bin_to_lib}")
  install(TARGETS zrsql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT zorvel2Targets NAMESPACE zorvel2::
        FILE zorvel2Targets.cmake DESTINATION ${ZORVEL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zorvel2Config.cmake.in
  ${PROJECT_BINARY_DIR}/zorvel2Config.cmake
  INSTALL_DESTINATION ${ZORVEL_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zorvel2ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zorvel2Config.cmake
              ${PROJECT_BINARY_DIR}/zorvel2ConfigVersion.cmake
        DESTINATION ${ZORVEL_CMAKE_DIR})

# The pkg-config file names its prefix relative to its own place, so that
# it stays true for `cmake --install --prefix` and a moved tree alike.
file(RELATIVE_PATH ZORVEL_PC_TO_PREFIX
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZORVEL_PC_TO_PREFIX "${ZORVEL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zorvel2.pc.in
               ${PROJECT_BINARY_DIR}/zorvel2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorvel2.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
