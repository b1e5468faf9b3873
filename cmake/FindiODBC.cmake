# FindiODBC.cmake - the iODBC driver manager: its headers and libiodbc.
#
#   find_package(iODBC [REQUIRED])
#
# Looks where pkg-config's libiodbc.pc points, then in the usual places
# (Debian's include/iodbc/, Homebrew's and macOS's include/); iODBC_ROOT or
# CMAKE_PREFIX_PATH name a tree of its own, such as Debian's packages
# unpacked with dpkg -x (the tree's usr/).  The headers are known as iODBC's
# by iodbcext.h, which unixODBC does not have, so that unixODBC's sql.h in
# the same prefix is never taken for them.
#
# Sets iODBC_FOUND, iODBC_INCLUDE_DIR, iODBC_LIBRARY and iODBC_VERSION (when
# pkg-config knows it), and the imported target iODBC::iODBC.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_iODBC QUIET libiodbc)
endif()

find_path(iODBC_INCLUDE_DIR NAMES iodbcext.h
  HINTS ${PC_iODBC_INCLUDE_DIRS}
  PATH_SUFFIXES iodbc)
find_library(iODBC_LIBRARY NAMES iodbc
  HINTS ${PC_iODBC_LIBRARY_DIRS})
set(iODBC_VERSION ${PC_iODBC_VERSION})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(iODBC
  REQUIRED_VARS iODBC_LIBRARY iODBC_INCLUDE_DIR
  VERSION_VAR iODBC_VERSION
  REASON_FAILURE_MESSAGE "Debian's libiodbc2-dev, Homebrew's libiodbc, or iODBC_ROOT=<its prefix>")
mark_as_advanced(iODBC_INCLUDE_DIR iODBC_LIBRARY)

if(iODBC_FOUND AND NOT TARGET iODBC::iODBC)
  add_library(iODBC::iODBC UNKNOWN IMPORTED)
  set_target_properties(iODBC::iODBC PROPERTIES
    IMPORTED_LOCATION ${iODBC_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${iODBC_INCLUDE_DIR})
endif()
