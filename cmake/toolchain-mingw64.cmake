# toolchain-mingw64.cmake - cross build of the 64-bit Windows zorvel2.dll
# with the mingw-w64 x86_64 tool chain (Debian: mingw-w64,
# g++-mingw-w64-x86-64).
#
#   cmake -S . -B build-win64 -DZORVEL_TESTS=OFF \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZORVEL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
