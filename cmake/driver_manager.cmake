# driver_manager.cmake - the ODBC driver manager the library is built for.
#
#   -DZORVEL_DRIVER_MANAGER=unixODBC   (the default) FindODBC's choice
#   -DZORVEL_DRIVER_MANAGER=iODBC      FindiODBC.cmake; iODBC_ROOT=<prefix>
#                                      names a tree of its own
#
# Either way the rest of the tree links ODBC::ODBC.  ZORVEL_DRIVER_MANAGER_NAME
# is the name the library's version trace and the installed package files
# give (odbc32 on Windows), ZORVEL_ODBC_LINK_NAME the driver manager's link
# name (odbc, iodbc) for zorvel2.pc.  A header
# directory that belongs to the other driver manager (say, ODBC_INCLUDE_DIR
# given by hand) stops the configure: the headers decide the widths of what
# the driver manager writes, and must be those of the library linked.
set(ZORVEL_DRIVER_MANAGER unixODBC CACHE STRING
    "The ODBC driver manager to build for: unixODBC or iODBC")
set_property(CACHE ZORVEL_DRIVER_MANAGER PROPERTY STRINGS unixODBC iODBC)

if(WIN32)
  # The system's odbc32, whatever the option says.
  set(ZORVEL_DRIVER_MANAGER_NAME odbc32)
  set(ZORVEL_ODBC_LINK_NAME odbc32)
  find_package(ODBC REQUIRED)
  return()
endif()

set(ZORVEL_DRIVER_MANAGER_NAME ${ZORVEL_DRIVER_MANAGER})
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
if(ZORVEL_DRIVER_MANAGER STREQUAL "iODBC")
  find_package(iODBC REQUIRED)
  # FindODBC takes what it is given and makes ODBC::ODBC of it.
  set(ODBC_INCLUDE_DIR ${iODBC_INCLUDE_DIR} CACHE PATH "" FORCE)
  set(ODBC_LIBRARY ${iODBC_LIBRARY} CACHE FILEPATH "" FORCE)
  set(ZORVEL_ODBC_FROM_IODBC ON CACHE INTERNAL "")
  set(ZORVEL_ODBC_LINK_NAME iodbc)
elseif(ZORVEL_DRIVER_MANAGER STREQUAL "unixODBC")
  # A tree configured for iODBC before finds unixODBC afresh.
  if(ZORVEL_ODBC_FROM_IODBC)
    unset(ODBC_INCLUDE_DIR CACHE)
    unset(ODBC_LIBRARY CACHE)
    unset(ZORVEL_ODBC_FROM_IODBC CACHE)
  endif()
  set(ZORVEL_ODBC_LINK_NAME odbc)
else()
  message(FATAL_ERROR "ZORVEL_DRIVER_MANAGER is '${ZORVEL_DRIVER_MANAGER}': "
                      "unixODBC or iODBC")
endif()
find_package(ODBC REQUIRED)

# The headers and the library of one and the same driver manager.
get_filename_component(zorvel_odbc_library ${ODBC_LIBRARY} NAME)
if(EXISTS ${ODBC_INCLUDE_DIR}/iodbcext.h)
  set(zorvel_headers_of iODBC)
else()
  set(zorvel_headers_of unixODBC)
endif()
if(zorvel_odbc_library MATCHES "iodbc")
  set(zorvel_library_of iODBC)
else()
  set(zorvel_library_of unixODBC)
endif()
if(NOT zorvel_library_of STREQUAL ZORVEL_DRIVER_MANAGER)
  message(FATAL_ERROR "ZORVEL_DRIVER_MANAGER is ${ZORVEL_DRIVER_MANAGER}, but "
          "ODBC_LIBRARY ${ODBC_LIBRARY} is ${zorvel_library_of}'s")
endif()
if(NOT zorvel_headers_of STREQUAL ZORVEL_DRIVER_MANAGER)
  message(FATAL_ERROR "ZORVEL_DRIVER_MANAGER is ${ZORVEL_DRIVER_MANAGER}, but "
          "the ODBC headers in ${ODBC_INCLUDE_DIR} are ${zorvel_headers_of}'s: "
          "configure with -DZORVEL_DRIVER_MANAGER=${zorvel_headers_of}, or "
          "point ODBC_INCLUDE_DIR and ODBC_LIBRARY at ${ZORVEL_DRIVER_MANAGER}")
endif()
message(STATUS "zorvel2: driver manager ${ZORVEL_DRIVER_MANAGER} "
               "(${ODBC_LIBRARY})")
