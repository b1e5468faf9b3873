// hoststring.cc - from hoststring and daemon path to the connection string
// handed to the driver manager, with the version keyword taken out; and the
// test for the catalogue pseudo data source.
#include <stdio.h>
#include <string.h>

#include "connect/connect.h"
#include "core/platform.h"
#include "core/segments.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

const char* after(const char* text, size_t length) { return text + length; }

// Appends "<key><value>" to the connection string at *position, preceded by
// ';' when something stands before it; the text is cut at TEXT_LIMIT
// characters (zr_connect refuses a hoststring whose parts do not fit) and
// always terminated.
void put_part(char* destination, int* position, const char* key,
              const char* value, size_t length) {
  if (length == 0) return;
  if (*position > 0 && *position < TEXT_LIMIT) destination[(*position)++] = ';';
  for (const char* p = key; *p && *position < TEXT_LIMIT; ++p)
    destination[(*position)++] = *p;
  for (const char* p = value;
       p < after(value, length) && *position < TEXT_LIMIT; ++p)
    destination[(*position)++] = *p;
  destination[*position] = '\0';
}

// The length of the part "<key><value>" with its ';' (none for the first).
size_t part_length(size_t key, size_t value, size_t* total) {
  if (value == 0) return *total;
  *total += (*total > 0 ? 1 : 0) + key + value;
  return *total;
}

// The user/password@dsn form; an empty form leaves the base in place.
void build_from_parts(char* destination, const char* hoststring) {
  const zr_parts parts =
      zr_read_parts(hoststring, hoststring + strlen(hoststring));
  if (parts.user_length + parts.password_length + parts.data_source_length == 0)
    return;
  int position = 0;
  zr_wipe(destination, TEXT_FIELD_SIZE);  // no tail of the base stays
  put_part(destination, &position, "UID=", parts.user, parts.user_length);
  put_part(destination, &position, "PWD=", parts.password,
           parts.password_length);
  put_part(destination, &position, "DSN=", parts.data_source,
           parts.data_source_length);
}

int keyword_form(const char* hoststring) {
  return strchr(hoststring, ';') != nullptr ||
         strchr(hoststring, '=') != nullptr;
}

}  // namespace

int zr_version_keyword(const char* segment, int length) {
  const size_t n = static_cast<size_t>(length);
  if (zr_reads(segment, n, "ODBC_VERSION=ODBC2", READ_BLANKS)) return 2;
  if (zr_reads(segment, n, "ODBC_VERSION=ODBC3", READ_BLANKS)) return 3;
  return 0;
}

int zr_connection_string_fits(const char* hoststring) {
  if (keyword_form(hoststring))
    return strnlen(hoststring, TEXT_LIMIT + 1) <= TEXT_LIMIT;
  const size_t n = strlen(hoststring);
  const zr_parts parts = zr_read_parts(hoststring, hoststring + n);
  size_t total = 0;
  part_length(4, parts.user_length, &total);
  part_length(4, parts.password_length, &total);
  part_length(4, parts.data_source_length, &total);
  return total <= TEXT_LIMIT;
}

int zr_get_driver_version(char* destination, const char* source, int limit) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_get_driver_version");
  int version = 0;
  int write = 0;
  int n = static_cast<int>(strnlen(source, limit));
  // Cut at limit: the open segment then stays as it is, unread.
  bool cut = source[n] != '\0';
  for (const char* start = source;;) {
    const zr_segment segment = zr_read_segment(start, source + n);
    const bool closed = segment.end < source + n;
    const int length = static_cast<int>(segment.end - start);
    int found = !closed && cut ? 0 : zr_version_keyword(start, length);
    if (found != 0) {
      version = found;  // the segment and its closing character go
    } else {
      int kept = length + (closed ? 1 : 0);
      memcpy(destination + write, start, kept);
      write += kept;
    }
    if (!closed) break;
    start = segment.end + 1;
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
  if (keyword_form(hoststring)) {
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
    const bool cut = hoststring[n] != '\0';
    const char* limit = hoststring + n + (cut ? 1 : 0);
    for (const char* start = hoststring; !found;) {
      const zr_segment segment = zr_read_segment(start, limit);
      const bool closed = segment.end < limit;
      if (!closed && cut) break;
      found = zr_reads(start, static_cast<size_t>(segment.end - start),
                       "DSN=AdminSpecial", READ_BLANKS | READ_KEY_CASE);
      if (!closed) break;
      start = segment.end + 1;
    }
  }
  if (zr_tracing(TRACE_DATA))
    zr_trace(TRACE_DATA, "AdminSpecial test: %d\n", found);
  // Exactly this text, without the "zr_" of the entry line: callers'
  // trace readers look for it.
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit("check_adminspecial (OK)");
  return found;
}
