# The test-local ODBC configuration: odbcinst.ini and odbc.ini generated in
# the build tree, drivers named by the full path of their shared object.
# Nothing in /etc or the real home directory takes part.
set(ZR_ODBC_DIR ${CMAKE_BINARY_DIR}/odbc)
set(ZR_TEST_WORK_DIR ${CMAKE_BINARY_DIR}/testwork)
file(MAKE_DIRECTORY ${ZR_ODBC_DIR}/user ${CMAKE_BINARY_DIR}/home
     ${ZR_TEST_WORK_DIR})

# The drivers are found by dependencies.cmake.

# The private servers' directories, users and passwords.
include(${CMAKE_CURRENT_LIST_DIR}/support/servers.cmake)
set(ZR_SQLITE_DSN_DB ${ZR_ODBC_DIR}/zrlite.db)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/support/odbc.ini.in
               ${ZR_ODBC_DIR}/odbc.ini @ONLY)
file(WRITE ${ZR_ODBC_DIR}/user/odbc.ini "")
set(ZR_SCRIPT_DRIVER_PATH "$<TARGET_FILE:zr_script_driver>")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/support/odbcinst.ini.in
               ${CMAKE_CURRENT_BINARY_DIR}/odbcinst.ini.gen @ONLY)
file(GENERATE OUTPUT ${ZR_ODBC_DIR}/odbcinst.ini
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/odbcinst.ini.gen)

set(ZR_TEST_ENVIRONMENT
  "ODBCSYSINI=${ZR_ODBC_DIR}"
  "ODBCINSTINI=odbcinst.ini"
  "ODBCINI=${ZR_ODBC_DIR}/user/odbc.ini"
  "HOME=${CMAKE_BINARY_DIR}/home"
  "ZR_PG_DIR=${ZR_PG_DIR}"
  "ZR_MARIA_DIR=${ZR_MARIA_DIR}")
