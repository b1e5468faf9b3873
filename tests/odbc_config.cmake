# The test-local ODBC configuration: odbcinst.ini and odbc.ini generated in
# the build tree, drivers named by the full path of their shared object.
# Nothing in /etc or the real home directory takes part.  The files serve
# both driver managers: unixODBC reads the system files from ODBCSYSINI
# (ODBCINSTINI a name in it), iODBC from SYSODBCINI and SYSODBCINSTINI and
# the user's from ODBCINI and ODBCINSTINI (whole paths), and lists only what
# [ODBC Data Sources] and [ODBC Drivers] name.  The drivers themselves read
# their data sources through unixODBC's libodbcinst under either.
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
set(ZR_ODBC_DRIVERS_SECTION "")
if(ZORVEL_DRIVER_MANAGER STREQUAL "iODBC")
  set(ZR_ODBC_DRIVERS_SECTION "[ODBC Drivers]
MariaDB=Installed
PostgreSQL=Installed
SQLite3=Installed
ZorvelScript=Installed

")
  file(WRITE ${ZR_ODBC_DIR}/user/odbcinst.ini "")
  set(zr_odbcinst_ini ${ZR_ODBC_DIR}/user/odbcinst.ini)
else()
  set(zr_odbcinst_ini odbcinst.ini)
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/support/odbcinst.ini.in
               ${CMAKE_CURRENT_BINARY_DIR}/odbcinst.ini.gen @ONLY)
file(GENERATE OUTPUT ${ZR_ODBC_DIR}/odbcinst.ini
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/odbcinst.ini.gen)

set(ZR_TEST_ENVIRONMENT
  "ODBCSYSINI=${ZR_ODBC_DIR}"
  "ODBCINSTINI=${zr_odbcinst_ini}"
  "ODBCINI=${ZR_ODBC_DIR}/user/odbc.ini"
  "SYSODBCINI=${ZR_ODBC_DIR}/odbc.ini"
  "SYSODBCINSTINI=${ZR_ODBC_DIR}/odbcinst.ini"
  "HOME=${CMAKE_BINARY_DIR}/home"
  "ZR_PG_DIR=${ZR_PG_DIR}"
  "ZR_MARIA_DIR=${ZR_MARIA_DIR}")
