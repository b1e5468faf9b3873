# servers.cmake - the names of a build tree's private database servers, for
# the Linux suite (tests/odbc_config.cmake) and the Windows tests
# (tests/windows): each server's directory under /tmp, its user, password and
# database.  Included with CMAKE_BINARY_DIR the build tree of the tests.

# The private PostgreSQL server listens only on a Unix socket in its own
# directory under /tmp (the server's user must reach it), named after this
# build tree so that two build trees never meet.
string(MD5 build_hash ${CMAKE_BINARY_DIR})
string(SUBSTRING ${build_hash} 0 10 build_hash)
set(ZR_PG_DIR /tmp/zorvel-pg-${build_hash})
set(ZR_PG_USER zrtester)
# A password made for this build tree: the server lives only as long as the
# test run and listens on no network address.  It shares no characters with
# the socket directory's name, which the drivers' messages quote (and the
# library would hide the password's pieces in them): upper-case letters
# only, where the directory names are digits and lower case.
string(MD5 password_hash "${CMAKE_BINARY_DIR} passwords")
foreach(digit 0 1 2 3 4 5 6 7 8 9)
  string(SUBSTRING "GHIJKLMNOP" ${digit} 1 letter)
  string(REPLACE ${digit} ${letter} password_hash ${password_hash})
endforeach()
string(TOUPPER ${password_hash} password_hash)
string(SUBSTRING ${password_hash} 0 8 pg_pw)
set(ZR_PG_PASSWORD "Zr${pg_pw}")
set(ZR_PG_DATABASE zrtest)
# The private MariaDB server likewise: its data directory and its socket in
# a directory of its own under /tmp, named after this build tree.
set(ZR_MARIA_DIR /tmp/zorvel-maria-${build_hash})
set(ZR_MARIA_SOCKET ${ZR_MARIA_DIR}/mysqld.sock)
set(ZR_MARIA_USER zrtester)
string(SUBSTRING ${password_hash} 8 8 maria_pw)
set(ZR_MARIA_PASSWORD "Zm${maria_pw}")
set(ZR_MARIA_DATABASE zrtest)
