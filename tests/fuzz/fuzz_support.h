// fuzz_support.h - what the fuzz targets share: the check that ends a run on
// a broken property, buffers of exactly the size a contract promises (so
// that AddressSanitizer sees every byte written past them), and poisoning of
// the fields around one field of a record.
//
// Each target is built twice: with libFuzzer (tests/fuzz as a project of its
// own, clang) and, in the normal build, with replay_main.cc as a gtest that
// runs every file of the target's corpus once.
#ifndef ZORVEL_TESTS_FUZZ_SUPPORT_H
#define ZORVEL_TESTS_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// A broken property ends the run as a crash, which libFuzzer records with
// the input that caused it.
#define FUZZ_CHECK(condition)                                             \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
              #condition);                                                \
      abort();                                                            \
    }                                                                     \
  } while (0)

#if defined(__SANITIZE_ADDRESS__)
#define ZR_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_FUZZ_ASAN 1
#endif
#endif

#if defined(ZR_FUZZ_ASAN)
#include <sanitizer/asan_interface.h>
#define FUZZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define FUZZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define FUZZ_POISON(address, size) ((void)(address), (void)(size))
#define FUZZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// A heap block of exactly size bytes (malloc(0) for none, whose every byte
// is out of bounds); released by its destructor.
class ExactBuffer {
 public:
  explicit ExactBuffer(size_t size)
      : size_(size), data_(static_cast<char*>(malloc(size))) {
    if (data_ == nullptr && size > 0) abort();
  }
  ExactBuffer(const ExactBuffer&) = delete;
  ExactBuffer& operator=(const ExactBuffer&) = delete;
  ~ExactBuffer() { free(data_); }
  char* data() { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  char* data_;
};

// text as a NUL-terminated copy in a block of exactly its size.
class ExactText {
 public:
  explicit ExactText(const std::string& text) : buffer_(text.size() + 1) {
    memcpy(buffer_.data(), text.c_str(), text.size() + 1);
  }
  const char* c_str() { return buffer_.data(); }

 private:
  ExactBuffer buffer_;
};

// The fuzz input cut at its first NUL bytes: piece(0) is the text before the
// first NUL, piece(1) the text between the first and the second, and so on.
inline std::string FuzzPiece(const uint8_t* data, size_t size, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const void* nul = memchr(data + start, 0, size - start);
    if (nul == nullptr) return std::string();
    start = static_cast<const uint8_t*>(nul) - data + 1;
  }
  const void* nul = memchr(data + start, 0, size - start);
  size_t end = nul ? static_cast<const uint8_t*>(nul) - data : size;
  return std::string(reinterpret_cast<const char*>(data + start), end - start);
}

// ASCII upper case, every other byte as it stands.
inline char FuzzUpper(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

#endif  // ZORVEL_TESTS_FUZZ_SUPPORT_H
