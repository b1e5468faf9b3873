// cxx_header.cc - the public header compiles as C++, and every entry point
// keeps its C signature there.
#include <type_traits>

#include "zorvel2.h"

// Each check runs at compile time: decltype takes the declared pointer type without calling or
// linking the function, so a changed parameter or return type in zorvel2.h stops the build.
static_assert(
    std::is_same<decltype(&zr_init),
                 int (*)(const char*, const char*, const char*, int*)>::value,
    "zr_init");
static_assert(
    std::is_same<decltype(&zr_connect), int (*)(int, const char*)>::value,
    "zr_connect");
static_assert(std::is_same<decltype(&zr_result),
                           int (*)(int, char*, int*, int*, char*, int*)>::value,
              "zr_result");
// Compared with zr_result rather than spelled out, so the two signatures must change together.
static_assert(std::is_same<decltype(&zr_fetch), decltype(&zr_result)>::value,
              "zr_fetch");
static_assert(std::is_same<decltype(&zr_qerr), const char* (*)()>::value,
              "zr_qerr");
static_assert(std::is_same<decltype(&ZRSYNM), int (*)(const char*, int)>::value,
              "ZRSYNM");
static_assert(
    std::is_same<decltype(&ZRHSTR), void (*)(const char*, int)>::value,
    "ZRHSTR");
