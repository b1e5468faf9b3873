# toolchain-mingw.cmake - what the two mingw-w64 cross tool chains share;
# included by toolchain-mingw32.cmake (i686) and toolchain-mingw64.cmake
# (x86_64), which set CMAKE_SYSTEM_PROCESSOR and ZORVEL_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZORVEL_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZORVEL_MINGW_TRIPLE}-g++)
set(CMAKE_Fortran_COMPILER ${ZORVEL_MINGW_TRIPLE}-gfortran)
set(CMAKE_RC_COMPILER ${ZORVEL_MINGW_TRIPLE}-windres)

# Headers and libraries (odbc32 among them) come from the cross root only;
# programs are run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
