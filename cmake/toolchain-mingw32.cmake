# toolchain-mingw32.cmake - cross build of the 32-bit Windows zorvel2.dll
# with the mingw-w64 i686 tool chain (Debian: mingw-w64, g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -DZORVEL_TESTS=OFF \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ZORVEL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORVEL_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZORVEL_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${ZORVEL_MINGW_TRIPLE}-windres)

# Headers and libraries (odbc32 among them) come from the cross root only;
# programs are run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
