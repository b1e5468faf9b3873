# The test-local ODBC configuration: odbcinst.ini and odbc.ini generated in
# the build tree, drivers named by the full path of their shared object.
# Nothing in /etc or the real home directory takes part.
set(ZR_ODBC_DIR ${CMAKE_BINARY_DIR}/odbc)
set(ZR_TEST_WORK_DIR ${CMAKE_BINARY_DIR}/testwork)
file(MAKE_DIRECTORY ${ZR_ODBC_DIR}/user ${CMAKE_BINARY_DIR}/home
     ${ZR_TEST_WORK_DIR})

# The drivers are found by dependencies.cmake.

# The private PostgreSQL server listens only on a Unix socket in its own
# directory under /tmp (the server's user must reach it), named after this
# build tree so that two build trees never meet.
string(MD5 build_hash ${CMAKE_BINARY_DIR})
string(SUBSTRING ${build_hash} 0 10 build_hash)
set(ZR_PG_DIR /tmp/zorvel-pg-${build_hash})
set(ZR_PG_USER zrtester)
# A password made for this build tree: the server lives only as long as the
# test run and listens on no network address.
string(SUBSTRING ${build_hash} 2 8 pg_pw)
set(ZR_PG_PASSWORD "zr${pg_pw}")
set(ZR_PG_DATABASE zrtest)
# The private MariaDB server likewise: its data directory and its socket in
# a directory of its own under /tmp, named after this build tree.
set(ZR_MARIA_DIR /tmp/zorvel-maria-${build_hash})
set(ZR_MARIA_SOCKET ${ZR_MARIA_DIR}/mysqld.sock)
set(ZR_MARIA_USER zrtester)
string(SUBSTRING ${build_hash} 1 8 maria_pw)
set(ZR_MARIA_PASSWORD "zm${maria_pw}")
set(ZR_MARIA_DATABASE zrtest)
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
