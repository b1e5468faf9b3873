// platform.h - the little that differs between Linux and Windows, and the
// compiler's atomic access to plain fields.
#ifndef ZORVEL_CORE_PLATFORM_H
#define ZORVEL_CORE_PLATFORM_H

#include <stdlib.h>
#include <string.h>

// On Windows the ODBC headers build on the Windows base types.
#if defined(_WIN32)
// SRW locks and condition variables (core/threads.cc) came with Vista.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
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

#if defined(__GNUC__)
#define ZR_LIKELY(condition) __builtin_expect(!!(condition), 1)
#else
#define ZR_LIKELY(condition) (condition)
#endif

// Per-thread storage.  On Linux in the initial-exec model, which reaches the
// variable through the thread pointer without a call; mingw-w64's GCC
// emulates it (a call of __emutls_get_address per access).
#if defined(_WIN32)
#define ZR_THREAD_LOCAL __thread
#else
#define ZR_THREAD_LOCAL __attribute__((tls_model("initial-exec"))) __thread
#endif

#if defined(__SANITIZE_THREAD__)
#define ZR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZR_TSAN 1
#endif
#endif

// Atomic access to a plain int or unsigned field, with the ordering named.
inline int zr_load(const int* field) {
  return __atomic_load_n(field, __ATOMIC_RELAXED);
}
inline unsigned zr_load(const unsigned* field) {
  return __atomic_load_n(field, __ATOMIC_RELAXED);
}
inline int zr_load_acquire(const int* field) {
  return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}
inline void zr_store(int* field, int value) {
  __atomic_store_n(field, value, __ATOMIC_RELAXED);
}
inline void zr_store(unsigned* field, unsigned value) {
  __atomic_store_n(field, value, __ATOMIC_RELAXED);
}
inline void zr_store_release(int* field, int value) {
  __atomic_store_n(field, value, __ATOMIC_RELEASE);
}
inline void zr_or(unsigned* field, unsigned bits) {
  __atomic_fetch_or(field, bits, __ATOMIC_RELAXED);
}
// Keeps the compiler from moving the store to stored after, or the load of
// loaded before, this point; other accesses it leaves alone.  (The processor
// may still; see zr_full_fence.)
inline void zr_order_store_load(int* stored, int* loaded) {
#if defined(__GNUC__)
  __asm__ __volatile__("" : "+m"(*stored), "+m"(*loaded));
#else
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
#endif
}
// A full memory fence.  ThreadSanitizer knows none that stands alone: there
// it is a sequentially consistent exchange.
inline void zr_full_fence() {
#if defined(ZR_TSAN)
  static int word;
  __atomic_exchange_n(&word, 0, __ATOMIC_SEQ_CST);
#else
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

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
