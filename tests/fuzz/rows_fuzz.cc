// rows_fuzz.cc - fuzz target: row assembly within the caller's 4096-byte row
// buffer, for catalogue entries with any delimiter and any reported lengths,
// and for any run of clipped appends.
//
// Input, first byte even: a catalogue entry.  Bytes 1-4: delimiter length
// (0..3) and three delimiter bytes; 5-6 and 7-8: the reported lengths of the
// two texts (16-bit, little-endian, any value); 9: where the rest splits into
// the two patterns that fill the driver manager's two 4096-byte buffers.
// First byte odd: appends.  Bytes 1-2: the row size (0..4096); then one step
// per three bytes: a 16-bit length (any value) and a fill byte.
// Properties: nothing is written outside the row block (exactly its size),
// the length never exceeds it, and the bytes equal a plain model.
#include <string>

#include "fuzz_support.h"
#include "internals.h"

namespace {

enum { CATALOG_BUFFER = 4096 };

int Read16(const uint8_t* p) {
  uint16_t bits = static_cast<uint16_t>(p[0] | p[1] << 8);
  int16_t value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

void Fill(char* buffer, size_t size, const std::string& pattern) {
  for (size_t i = 0; i < size; ++i)
    buffer[i] = pattern.empty() ? '\0' : pattern[i % pattern.size()];
}

int Held(int length) {
  if (length < 0) return 0;
  return length < CATALOG_BUFFER - 1 ? length : CATALOG_BUFFER - 1;
}

void CheckEntry(const uint8_t* data, size_t size) {
  if (size < 10) return;
  int delimiter_length = data[1] % 4;
  char delimiter[3];
  memcpy(delimiter, data + 2, 3);
  int first_length = Read16(data + 5);
  int second_length = Read16(data + 7);
  std::string rest(reinterpret_cast<const char*>(data + 10), size - 10);
  size_t split = rest.empty() ? 0 : data[9] % (rest.size() + 1);

  ExactBuffer first(CATALOG_BUFFER), second(CATALOG_BUFFER);
  Fill(first.data(), CATALOG_BUFFER, rest.substr(0, split));
  Fill(second.data(), CATALOG_BUFFER, rest.substr(split));
  ExactBuffer delimiter_block(delimiter_length);
  memcpy(delimiter_block.data(), delimiter, delimiter_length);
  ExactBuffer row(ROW_BUFFER_SIZE);

  int length = zr_catalogue_entry(
      row.data(), reinterpret_cast<const SQLCHAR*>(first.data()),
      static_cast<SQLSMALLINT>(first_length),
      reinterpret_cast<const SQLCHAR*>(second.data()),
      static_cast<SQLSMALLINT>(second_length), delimiter_block.data(),
      delimiter_length);

  std::string expected(first.data(), Held(first_length));
  expected.append(delimiter, delimiter_length);
  for (int i = 0; i < Held(second_length); ++i) {
    if (second.data()[i] == '\0')
      expected.append(delimiter, delimiter_length);
    else
      expected += second.data()[i];
  }
  if (expected.size() > ROW_BUFFER_SIZE) expected.resize(ROW_BUFFER_SIZE);
  FUZZ_CHECK(length >= 0 && length <= ROW_BUFFER_SIZE);
  FUZZ_CHECK(static_cast<size_t>(length) == expected.size());
  FUZZ_CHECK(memcmp(row.data(), expected.data(), expected.size()) == 0);
}

void CheckAppends(const uint8_t* data, size_t size) {
  if (size < 3) return;
  int row_size = (data[1] | data[2] << 8) % (ROW_BUFFER_SIZE + 1);
  ExactBuffer row(row_size);
  std::string expected;
  int position = 0;
  for (size_t at = 3; at + 3 <= size; at += 3) {
    int length = Read16(data + at);
    char fill = static_cast<char>(data[at + 2]);
    size_t given = length > 0 ? static_cast<size_t>(length) : 0;
    ExactBuffer what(given);
    for (size_t i = 0; i < given; ++i) what.data()[i] = fill + i % 7;
    zr_append_clipped(row.data(), row_size, &position, what.data(), length);
    for (size_t i = 0;
         i < given && expected.size() < static_cast<size_t>(row_size); ++i)
      expected += what.data()[i];
    FUZZ_CHECK(position >= 0 && position <= row_size);
    FUZZ_CHECK(static_cast<size_t>(position) == expected.size());
  }
  FUZZ_CHECK(memcmp(row.data(), expected.data(), expected.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    CheckEntry(data, size);
  else
    CheckAppends(data, size);
  return 0;
}
