// platform.h - the little that differs between Linux and Windows.
#ifndef ZORVEL_CORE_PLATFORM_H
#define ZORVEL_CORE_PLATFORM_H

#include <stdlib.h>
#include <string.h>

// On Windows the ODBC headers build on the Windows base types.
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

// The driver manager the library is built for, by name (the build names
// it from ZORVEL_DRIVER_MANAGER; Windows has its odbc32).
#ifndef ZR_DRIVER_MANAGER
#if defined(_WIN32)
#define ZR_DRIVER_MANAGER "odbc32"
#else
#define ZR_DRIVER_MANAGER "unixODBC"
#endif
#endif

// Places a variable that starts zero in the initialised data section.
#if defined(__GNUC__)
#define ZR_WITH_DATA __attribute__((section(".data")))
#else
#define ZR_WITH_DATA
#endif

// Clears a buffer that held a secret, in a way the compiler keeps.
inline void zr_wipe(void* buffer, size_t size) {
#if defined(_WIN32)
  volatile char* p = static_cast<volatile char*>(buffer);
  while (size--) *p++ = 0;
#else
  explicit_bzero(buffer, size);
#endif
}

#endif  // ZORVEL_CORE_PLATFORM_H
