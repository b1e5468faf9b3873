// hardening_helpers.h - what the hardening tests share: a whole query
// through the public calls, buffers fenced by pages that may not be
// touched, and the count of the process's open file descriptors.
#ifndef ZORVEL_TESTS_HARDENING_HELPERS_H
#define ZORVEL_TESTS_HARDENING_HELPERS_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "trace_helpers.h"
#include "zorvel2.h"

// What one zr_result or zr_fetch call gave.
struct RowAnswer {
  int ok = -1;     // the call's result
  int status = 1;  // zr_qern afterwards
  int row_status = 99;
  std::string text;  // row text (row_length bytes) when row_status is 1
};

inline RowAnswer Answer(int (*call)(int, char*, int*, int*, char*, int*),
                        int token) {
  static char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int row_length = 0, delimiter_length = 0;
  RowAnswer answer;
  answer.ok = call(token, row, &answer.row_status, &row_length, delimiter,
                   &delimiter_length);
  answer.status = zr_qern();
  if (answer.row_status == ZR_ROW && row_length >= 0 &&
      row_length <= ROW_BUFFER_SIZE)
    answer.text.assign(row, static_cast<size_t>(row_length));
  return answer;
}

inline RowAnswer Result(int token) { return Answer(zr_result, token); }
inline RowAnswer Fetch(int token) { return Answer(zr_fetch, token); }

// Every data row of the statement last sent, until the row status is 0
// (at most limit rows); a failed fetch ends the list with "<failed N>".
inline std::vector<std::string> AllRows(int token, int limit = 1000) {
  std::vector<std::string> rows;
  for (int i = 0; i < limit; ++i) {
    RowAnswer answer = Fetch(token);
    if (answer.row_status == ZR_NO_ROW) break;
    if (answer.row_status != ZR_ROW) {
      rows.push_back("<failed " + std::to_string(answer.status) + ">");
      break;
    }
    rows.push_back(answer.text);
  }
  return rows;
}

// The number of open file descriptors of this process.
inline int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count - 1;  // the directory stream's own descriptor
}

// size bytes that end exactly where a page begins that may not be touched,
// after a page that may not be touched either; the bytes between that first
// page and the buffer hold a canary.  A write past either end faults at once
// or shows in FrontIntact().
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size) : size_(size) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span_ = (size + page_ - 1) / page_ * page_;
    if (span_ == 0) span_ = page_;
    void* base = mmap(nullptr, span_ + 2 * page_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) abort();
    base_ = static_cast<char*>(base);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + page_ + span_, page_, PROT_NONE);
    data_ = base_ + page_ + (span_ - size);
    memset(base_ + page_, kCanary, span_);
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer() { munmap(base_, span_ + 2 * page_); }

  char* data() { return data_; }
  size_t size() const { return size_; }
  // The canary in front of the buffer is whole.
  bool FrontIntact() const {
    for (const char* p = base_ + page_; p < data_; ++p)
      if (*p != kCanary) return false;
    return true;
  }
  // The buffer itself still holds nothing but the canary.
  bool Untouched() const {
    for (size_t i = 0; i < size_; ++i)
      if (data_[i] != kCanary) return false;
    return true;
  }

  static const char kCanary = static_cast<char>(0xA5);

 private:
  size_t size_;
  size_t page_ = 0;
  size_t span_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

// The six result arguments of zr_result and zr_fetch, each in a guarded
// buffer of exactly the size the caller owes.
struct GuardedRow {
  GuardedBuffer row{ROW_BUFFER_SIZE};
  GuardedBuffer row_status{sizeof(int)};
  GuardedBuffer row_length{sizeof(int)};
  GuardedBuffer delimiter{3};
  GuardedBuffer delimiter_length{sizeof(int)};

  int* status() { return reinterpret_cast<int*>(row_status.data()); }
  int* length() { return reinterpret_cast<int*>(row_length.data()); }
  int* copied_length() {
    return reinterpret_cast<int*>(delimiter_length.data());
  }
  int Call(int (*call)(int, char*, int*, int*, char*, int*), int token) {
    return call(token, row.data(), status(), length(), delimiter.data(),
                copied_length());
  }
  bool FrontsIntact() const {
    return row.FrontIntact() && row_status.FrontIntact() &&
           row_length.FrontIntact() && delimiter.FrontIntact() &&
           delimiter_length.FrontIntact();
  }
  std::string Text() {
    return std::string(row.data(), static_cast<size_t>(*length()));
  }
};

#endif  // ZORVEL_TESTS_HARDENING_HELPERS_H
