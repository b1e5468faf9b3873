// hoststring_fuzz.cc - fuzz target: the connection string built from any
// daemon path and hoststring, and the version keyword.
//
// Input: daemon path, NUL, hoststring (up to the next NUL or the end).  The
// daemon path is cut below 1024 characters, as zr_init guarantees.
// Properties: the connection string is terminated inside its 1025 bytes and
// nothing around it is touched; the version is 0, 2 or 3; both equal what a
// plain model of the rules gives.  zr_get_driver_version and
// zr_version_keyword are also run on their own, into and over blocks of
// exactly the size they may use.
#include <string>

#include "fuzz_support.h"
#include "internals.h"

namespace {

int ModelKeyword(const std::string& segment) {
  std::string scratch;
  for (char c : segment) {
    c = FuzzUpper(c);
    if (c == ' ') continue;
    if (scratch.size() < TEXT_LIMIT) scratch += c;
  }
  if (scratch == "ODBC_VERSION=ODBC2") return 2;
  if (scratch == "ODBC_VERSION=ODBC3") return 3;
  return 0;
}

// The source without its version keyword segments, cut after limit
// characters (the segment the cut runs through is kept untested).
std::string ModelDriverVersion(std::string source, int limit, int* version) {
  bool cut = source.size() > static_cast<size_t>(limit);
  if (cut) source.resize(limit);
  std::string out;
  *version = 0;
  size_t start = 0;
  for (;;) {
    size_t semicolon = source.find(';', start);
    if (semicolon == std::string::npos) {
      std::string last = source.substr(start);
      int found = cut ? 0 : ModelKeyword(last);
      if (found != 0)
        *version = found;
      else
        out += last;
      return out;
    }
    std::string segment = source.substr(start, semicolon - start);
    int found = ModelKeyword(segment);
    if (found != 0)
      *version = found;
    else
      out += segment + ";";
    start = semicolon + 1;
  }
}

std::string ModelParts(const std::string& hoststring, bool* any) {
  std::string user = hoststring, password, data_source;
  size_t at = user.find('@');
  if (at != std::string::npos) {
    data_source = user.substr(at + 1);
    user.resize(at);
  }
  size_t slash = user.find('/');
  if (slash != std::string::npos) {
    password = user.substr(slash + 1);
    user.resize(slash);
  }
  std::string out;
  if (!user.empty()) out += "UID=" + user;
  if (!password.empty()) out += (out.empty() ? "PWD=" : ";PWD=") + password;
  if (!data_source.empty())
    out += (out.empty() ? "DSN=" : ";DSN=") + data_source;
  *any = !out.empty();
  if (out.size() > TEXT_LIMIT) out.resize(TEXT_LIMIT);
  return out;
}

void CheckDriverVersion(const std::string& source, int limit) {
  ExactText text(source);
  ExactBuffer destination(static_cast<size_t>(limit) + 1);
  int version = zr_get_driver_version(destination.data(), text.c_str(), limit);
  int expected_version = 0;
  std::string expected = ModelDriverVersion(source, limit, &expected_version);
  FUZZ_CHECK(version == 0 || version == 2 || version == 3);
  FUZZ_CHECK(version == expected_version);
  FUZZ_CHECK(memchr(destination.data(), '\0', destination.size()) != nullptr);
  FUZZ_CHECK(expected == destination.data());
}

void CheckBuild(const std::string& daemon, const std::string& hoststring) {
  zr_test::SlotView slot = zr_test::Slot(1);
  slot.state = TOKEN_OPEN;
  slot.odbc_version = 0;
  memcpy(slot.daemon_path, daemon.c_str(), daemon.size() + 1);
  ExactText host(hoststring);
  // Every byte written outside connection_string is caught.
  FUZZ_POISON(slot.data_source_name, sizeof slot.data_source_name);
  FUZZ_POISON(slot.completed_connection_string,
              sizeof slot.completed_connection_string);
  zr_build_connection_string(1, host.c_str());
  FUZZ_UNPOISON(slot.data_source_name, sizeof slot.data_source_name);
  FUZZ_UNPOISON(slot.completed_connection_string,
                sizeof slot.completed_connection_string);

  FUZZ_CHECK(memchr(slot.connection_string, '\0',
                    sizeof slot.connection_string) != nullptr);
  FUZZ_CHECK(slot.odbc_version == 0 || slot.odbc_version == 2 ||
             slot.odbc_version == 3);

  int base_version = 0;
  std::string expected = ModelDriverVersion(daemon, TEXT_LIMIT, &base_version);
  int expected_version = base_version;
  if (hoststring.find_first_of(";=") != std::string::npos) {
    int host_version = 0;
    expected = ModelDriverVersion(hoststring, TEXT_LIMIT, &host_version);
    if (host_version != 0) expected_version = host_version;
  } else {
    bool any = false;
    std::string parts = ModelParts(hoststring, &any);
    if (any) expected = parts;
  }
  FUZZ_CHECK(expected == slot.connection_string);
  FUZZ_CHECK(slot.odbc_version == expected_version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string daemon = FuzzPiece(data, size, 0);
  std::string hoststring = FuzzPiece(data, size, 1);
  if (daemon.size() >= TEXT_LIMIT) daemon.resize(TEXT_LIMIT - 1);

  // The keyword test on its own, over a segment that is not terminated.
  ExactBuffer segment(hoststring.size());
  memcpy(segment.data(), hoststring.data(), hoststring.size());
  int keyword =
      zr_version_keyword(segment.data(), static_cast<int>(hoststring.size()));
  FUZZ_CHECK(keyword == ModelKeyword(hoststring));

  // Every caller passes 1024; shorter limits must hold to the same rules.
  CheckDriverVersion(hoststring, TEXT_LIMIT);
  CheckDriverVersion(daemon, static_cast<int>(size % (TEXT_LIMIT + 1)));

  // zr_connect refuses the empty hoststring before this step.
  if (!hoststring.empty()) CheckBuild(daemon, hoststring);
  return 0;
}
