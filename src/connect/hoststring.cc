// hoststring.cc - from hoststring and daemon path to the connection string
// handed to the driver manager, with the version keyword taken out; and the
// test for the catalogue pseudo data source.
#include <stdio.h>
#include <string.h>

#include "connect/connect.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Appends "<key><value>" to the connection string at *position, preceded by
// ';' when something stands before it; the text is cut at TEXT_LIMIT
// characters and always terminated.
void put_part(char* destination, int* position, const char* key,
              const char* value) {
  if (value[0] == '\0') return;
  if (*position > 0 && *position < TEXT_LIMIT) destination[(*position)++] = ';';
  for (const char* p = key; *p && *position < TEXT_LIMIT; ++p)
    destination[(*position)++] = *p;
  for (const char* p = value; *p && *position < TEXT_LIMIT; ++p)
    destination[(*position)++] = *p;
  destination[*position] = '\0';
}

// The user/password@dsn form; an empty form leaves the base in place.
void build_from_parts(char* destination, const char* hoststring) {
  char* copy = zr_heap_copy(hoststring);
  if (copy == nullptr) return;
  const char* user = copy;
  const char* password = "";
  const char* data_source = "";
  char* at = strchr(copy, '@');
  if (at != nullptr) {
    *at = '\0';
    data_source = at + 1;
  }
  char* slash = strchr(copy, '/');
  if (slash != nullptr) {
    *slash = '\0';
    password = slash + 1;
  }
  if (user[0] != '\0' || password[0] != '\0' || data_source[0] != '\0') {
    int position = 0;
    zr_wipe(destination, TEXT_FIELD_SIZE);  // no tail of the base stays
    put_part(destination, &position, "UID=", user);
    put_part(destination, &position, "PWD=", password);
    put_part(destination, &position, "DSN=", data_source);
  }
  zr_wipe(copy, strlen(hoststring));
  free(copy);
}

// Whether segment[0, length) reads "DSN=AdminSpecial" once its spaces are
// dropped and its key, up to the first '=', is taken in upper case; compared
// in place, so a segment that differs costs a character or two.
bool names_adminspecial(const char* segment, int length) {
  static const char kWanted[] = "DSN=AdminSpecial";
  const int wanted_length = static_cast<int>(sizeof kWanted) - 1;
  int matched = 0;
  bool key_ended = false;
  for (int i = 0; i < length; ++i) {
    char c = segment[i];
    if (!key_ended) c = upper(c);
    if (c == '=') key_ended = true;
    if (c == ' ') continue;
    if (matched == wanted_length || c != kWanted[matched]) return false;
    ++matched;
  }
  return matched == wanted_length;
}

}  // namespace

int zr_version_keyword(const char* segment, int length) {
  // Compared in place, spaces dropped and case ignored, so that a segment
  // that is no version keyword costs a character or two.
  static const char kKey[] = "ODBC_VERSION=ODBC";
  const int key_length = static_cast<int>(sizeof kKey) - 1;
  int matched = 0;
  int version = 0;
  for (int i = 0; i < length; ++i) {
    char c = upper(segment[i]);
    if (c == ' ') continue;
    if (matched < key_length) {
      if (c != kKey[matched++]) return 0;
    } else if (version == 0 && (c == '2' || c == '3')) {
      version = c - '0';
    } else {
      return 0;
    }
  }
  return version;
}

int zr_get_driver_version(char* destination, const char* source, int limit) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_get_driver_version");
  int version = 0;
  int write = 0;
  int n = static_cast<int>(strnlen(source, limit));
  // Cut at limit: the open segment then stays as it is, unread.
  bool cut = source[n] != '\0';
  for (int start = 0;;) {
    const char* semicolon =
        static_cast<const char*>(memchr(source + start, ';', n - start));
    int end = semicolon != nullptr ? static_cast<int>(semicolon - source) : n;
    int found = semicolon == nullptr && cut
                    ? 0
                    : zr_version_keyword(source + start, end - start);
    if (found != 0) {
      version = found;  // the segment and its closing character go
    } else {
      int kept = end - start + (semicolon != nullptr ? 1 : 0);
      memcpy(destination + write, source + start, kept);
      write += kept;
    }
    if (semicolon == nullptr) break;
    start = end + 1;
  }
  destination[write] = '\0';
  if (zr_tracing(TRACE_DATA))
    zr_trace(TRACE_DATA, "ODBC driver version: %d\n", version);
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit("zr_get_driver_version (OK)");
  return version;
}

void zr_build_connection_string(int token, const char* hoststring) {
  token_slot& slot = token_table[token];
  token_texts& texts = token_text[token];
  int version = zr_get_driver_version(texts.connection_string,
                                      texts.daemon_path, TEXT_LIMIT);
  if (version != 0) slot.odbc_version = version;
  if (strchr(hoststring, ';') != nullptr ||
      strchr(hoststring, '=') != nullptr) {
    // The hoststring replaces the base whole: nothing of the daemon path (a
    // password perhaps) stays behind the shorter text.
    zr_wipe(texts.connection_string, sizeof texts.connection_string);
    version =
        zr_get_driver_version(texts.connection_string, hoststring, TEXT_LIMIT);
    if (version != 0) slot.odbc_version = version;
    return;
  }
  build_from_parts(texts.connection_string, hoststring);
}

int zr_check_adminspecial(const char* hoststring) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_check_adminspecial");
  int found = strcmp(hoststring, "AdminSpecial") == 0;
  if (!found) {
    int n = static_cast<int>(strnlen(hoststring, TEXT_LIMIT + 1));
    if (n > TEXT_LIMIT) n = TEXT_LIMIT;
    // The segments that a ';' or the end of the text closes within the first
    // n characters, the closing character at n included; a tail cut at n is
    // none.
    for (int start = 0; !found;) {
      const char* semicolon = static_cast<const char*>(
          memchr(hoststring + start, ';', n + 1 - start));
      if (semicolon == nullptr && hoststring[n] != '\0') break;
      int end =
          semicolon != nullptr ? static_cast<int>(semicolon - hoststring) : n;
      found = names_adminspecial(hoststring + start, end - start);
      if (semicolon == nullptr) break;
      start = end + 1;
    }
  }
  if (zr_tracing(TRACE_DATA))
    zr_trace(TRACE_DATA, "AdminSpecial test: %d\n", found);
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit("check_adminspecial (OK)");
  return found;
}
