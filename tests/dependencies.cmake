# What the test suite needs beyond the library's own build: GoogleTest, the
# SQLite, PostgreSQL and MariaDB ODBC drivers, the PostgreSQL and MariaDB
# servers, and the sqlite3 and isql programs.  Sets ZR_TEST_MISSING to what is not found, each with
# its Debian package; empty when the suite can be built and run.
set(ZR_TEST_MISSING "")

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  list(APPEND ZR_TEST_MISSING "GoogleTest (googletest libgtest-dev libgmock-dev)")
endif()

set(zr_odbc_driver_dirs /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/odbc
    /usr/lib/odbc /usr/lib64/odbc /usr/local/lib/odbc)
find_file(ZR_SQLITE_DRIVER libsqlite3odbc.so PATHS ${zr_odbc_driver_dirs}
          NO_DEFAULT_PATH)
# iODBC hands a driver's wide-character entry points 4-byte characters,
# which Debian's Unicode psqlODBC, built for unixODBC's 2-byte ones, cannot
# read: an iODBC build tests the ANSI driver of the same package.
if(ZORVEL_DRIVER_MANAGER STREQUAL "iODBC")
  set(zr_psql_driver psqlodbca.so)
else()
  set(zr_psql_driver psqlodbcw.so)
endif()
find_file(ZR_PSQL_DRIVER ${zr_psql_driver} PATHS ${zr_odbc_driver_dirs}
          NO_DEFAULT_PATH)
if(NOT ZR_SQLITE_DRIVER)
  list(APPEND ZR_TEST_MISSING "the SQLite ODBC driver (libsqliteodbc)")
endif()
if(NOT ZR_PSQL_DRIVER)
  list(APPEND ZR_TEST_MISSING "the PostgreSQL ODBC driver (odbc-postgresql)")
endif()
find_file(ZR_MARIA_DRIVER libmaodbc.so PATHS ${zr_odbc_driver_dirs}
          NO_DEFAULT_PATH)
if(NOT ZR_MARIA_DRIVER)
  list(APPEND ZR_TEST_MISSING "the MariaDB ODBC driver (odbc-mariadb)")
endif()

file(GLOB zr_pg_bindirs /usr/lib/postgresql/*/bin)
find_program(ZR_PG_CTL pg_ctl PATHS ${zr_pg_bindirs} NO_DEFAULT_PATH)
if(NOT ZR_PG_CTL)
  list(APPEND ZR_TEST_MISSING "the PostgreSQL server (postgresql)")
endif()
find_program(ZR_MARIADBD NAMES mariadbd mysqld PATHS /usr/sbin)
find_program(ZR_MARIADB_INSTALL_DB NAMES mariadb-install-db mysql_install_db)
find_program(ZR_MARIADB_CLIENT NAMES mariadb mysql)
if(NOT ZR_MARIADBD OR NOT ZR_MARIADB_INSTALL_DB OR NOT ZR_MARIADB_CLIENT)
  list(APPEND ZR_TEST_MISSING
       "the MariaDB server and client (mariadb-server mariadb-client)")
endif()
find_program(ZR_SQLITE3 sqlite3)
if(NOT ZR_SQLITE3)
  list(APPEND ZR_TEST_MISSING "sqlite3 (sqlite3)")
endif()
find_program(ZR_ISQL isql)
if(NOT ZR_ISQL)
  list(APPEND ZR_TEST_MISSING "isql (unixodbc)")
endif()
