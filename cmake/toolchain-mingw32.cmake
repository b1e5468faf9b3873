# toolchain-mingw32.cmake - cross build of the 32-bit Windows zorvel2.dll
# with the mingw-w64 i686 tool chain (Debian: mingw-w64, g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -DZORVEL_TESTS=OFF \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZORVEL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
