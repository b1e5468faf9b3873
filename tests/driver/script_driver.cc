// script_driver.cc - "ZorvelScript", the scripted ODBC driver of the tests.
//
// A real ODBC 3 driver, loaded by the unixODBC driver manager, that answers
// as its connection string and statement text tell it, so that tests reach
// the fault paths that no real driver gives on demand. README.md in this
// directory is the full reference. In short:
//
// Connection string keywords (keys in any case, values may be in braces):
//   CONNECT=OK|INFO|ERROR|NODATA  answer of SQLDriverConnect
//   CONNECTMSG=text               message of the CONNECT=ERROR record 08001
//   OUTCONN=text | OUTLEN=n       returned connection string (default: the
//                                 input unchanged; OUTLEN: n characters of
//                                 "1234567890" repeated)
//   STMTALLOC=ERROR               SQLAllocHandle(SQL_HANDLE_STMT) fails
//   FUNCTIONS=ALL|NONE            the ten catalogue functions supported?
//   DRIVERVER= DRIVERNAME= DBMSNAME= DBMSVER= UID=   SQLGetInfo texts
//   INFOFAIL=n,n...|ALL           SQLGetInfo of these types fails
//   DISCONNECT=OK|INFO|ERROR      answer of SQLDisconnect
// Statement text, blank-separated clauses (keywords in any case):
//   COLS a,b  ROWS n  ROWCOUNT n|ERROR  INFO [states]  ERROR [states|NONE]
//   NODATA  MSGLEN n  NUMCOLS ERROR  DESCRIBE c ERROR [n]  FETCH r ERROR|INFO
//   GETDATA c[:r] ERROR [n]|LONG n|NOTOTAL|NULL
// Environment: ZR_SCRIPT_LOG=file gets one line per counted call;
// ZR_SCRIPT_FAIL_CALL=N makes the Nth counted call of the process answer
// SQL_ERROR with the record HY000 "injected fault". Every entry point is
// counted except the diagnostic readers SQLGetDiagRec and SQLGetDiagField.
#include <sql.h>
#include <sqlext.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

enum {
  REC_MAX = 8,      // diagnostic records per handle
  MSG_MAX = 1024,   // message bytes kept per record, NUL included
  TEXT_MAX = 1024,  // one connection keyword value, NUL included
  COL_MAX = 32,     // result columns
  NAME_MAX = 128,   // one column name, NUL included
  FAULT_MAX = 16,   // column and row faults of one statement
  INFO_MAX = 16,    // information types of INFOFAIL
  SHOWN_MAX = 1024  // characters of a text argument shown in the log
};

enum Kind { KIND_ENV = 0x5a520001, KIND_DBC, KIND_STMT };
enum Answer { A_OK, A_INFO, A_ERROR, A_NODATA };
enum Mode { M_NONE, M_ERROR, M_INFO, M_LONG, M_NOTOTAL, M_NULL };
enum At { AT_DESCRIBE, AT_FETCH, AT_GETDATA };
// The texts chosen by keywords of the same name, with their defaults.
const char* const kFields[][2] = {{"CONNECTMSG", "scripted connect failure"},
                                  {"OUTCONN", ""},
                                  {"DRIVERVER", "01.00.0000"},
                                  {"DRIVERNAME", "libzr_script_driver.so"},
                                  {"DBMSNAME", "ZorvelScript"},
                                  {"DBMSVER", "01.00.0000"},
                                  {"UID", ""}};
enum { F_COUNT = sizeof kFields / sizeof kFields[0] };

// The ten catalogue functions (exported below only so that FUNCTIONS= can
// report them) and the information types that INFOFAIL=ALL fails.
const int kCatalogue[] = {
    SQL_API_SQLTABLES,           SQL_API_SQLCOLUMNS,
    SQL_API_SQLSTATISTICS,       SQL_API_SQLPRIMARYKEYS,
    SQL_API_SQLFOREIGNKEYS,      SQL_API_SQLTABLEPRIVILEGES,
    SQL_API_SQLCOLUMNPRIVILEGES, SQL_API_SQLSPECIALCOLUMNS,
    SQL_API_SQLPROCEDURES,       SQL_API_SQLPROCEDURECOLUMNS};
const int kScriptedInfo[] = {SQL_USER_NAME,   SQL_DATA_SOURCE_NAME,
                             SQL_DBMS_NAME,   SQL_DBMS_VER,
                             SQL_DRIVER_NAME, SQL_DRIVER_VER};

struct Record {
  char state[6];
  SQLINTEGER native;
  char message[MSG_MAX];
};

// The head of every handle: its kind and its diagnostic records.
struct Handle {
  int kind;
  int records;
  Record rec[REC_MAX];
};

struct Dbc {
  Handle h;
  int connect;
  int disconnect;
  bool no_catalogue;
  bool stmt_alloc_error;
  bool out_set;
  bool disconnect_failed;
  long out_len;  // -1: OUTLEN not given
  int info_fails;
  int info_fail[INFO_MAX];
  char field[F_COUNT][TEXT_MAX];
};

struct Fault {
  int at;
  int column;
  long row;  // 0: every row
  long n;    // -1: no number given
  int mode;
};

struct Stmt {
  Handle h;
  Dbc* owner;
  Stmt* next_live;  // the statement handles still allocated, newest first
  // The script of the last statement executed.
  int answer;
  int states;  // -1: no record at all
  char state[REC_MAX][6];
  long msg_len;  // -1: the short default messages
  int columns;
  char name[COL_MAX][NAME_MAX];
  long rows;
  SQLLEN row_count;
  bool row_count_error;
  bool numcols_error;
  int faults;
  Fault fault[FAULT_MAX];
  // The cursor: row 0 is before the first row.
  bool open;
  long row;
  bool row_valid;
};

unsigned long call_count = 0;  // counted calls of the process
Stmt* live_stmts = nullptr;

// ----------------------------------------------------------------- texts

// A text to hand out: a byte range, or (pattern) len characters of
// "1234567890" repeated.
struct Text {
  const char* bytes;
  size_t len;
  bool pattern;
};

Text Str(const char* s) { return Text{s, strlen(s), false}; }
Text Pattern(long n) { return Text{"", n > 0 ? size_t(n) : 0, true}; }

// Copies t into out (cap bytes, NUL-terminated); true when it was cut.
bool Put(Text t, void* out, SQLLEN cap) {
  char* p = static_cast<char*>(out);
  if (p == nullptr || cap <= 0) return t.len > 0;
  size_t n = t.len < size_t(cap - 1) ? t.len : size_t(cap - 1);
  for (size_t i = 0; i < n; ++i)
    p[i] = t.pattern ? char('0' + (i + 1) % 10) : t.bytes[i];
  p[n] = '\0';
  return n < t.len;
}

void Add(Handle* h, const char* state, Text message) {
  if (h == nullptr || h->records >= REC_MAX) return;
  Record* r = &h->rec[h->records++];
  snprintf(r->state, sizeof r->state, "%s", state);
  r->native = h->records;
  Put(message, r->message, MSG_MAX);
}

// Adds the record "scripted <what>" and answers SQL_ERROR.
SQLRETURN Fail(Handle* h, const char* state, const char* format, ...) {
  char message[256] = "scripted ";
  va_list args;
  va_start(args, format);
  vsnprintf(message + 9, sizeof message - 9, format, args);
  va_end(args);
  Add(h, state, Str(message));
  return SQL_ERROR;
}

// A text answer: cut to the buffer with the record 01004, full length out.
SQLRETURN Answer(Handle* h, Text t, void* out, SQLLEN cap, SQLLEN* len) {
  if (len != nullptr) *len = SQLLEN(t.len);
  if (!Put(t, out, cap)) return SQL_SUCCESS;
  Add(h, "01004", Str("String data, right truncated"));
  return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN Answer16(Handle* h, Text t, void* out, SQLLEN cap, SQLSMALLINT* len) {
  SQLLEN full = 0;
  SQLRETURN rc = Answer(h, t, out, cap, &full);
  if (len != nullptr) *len = SQLSMALLINT(full);
  return rc;
}

size_t Length(const void* text, SQLLEN given) {
  if (text == nullptr) return 0;
  return given >= 0 ? size_t(given) : strlen(static_cast<const char*>(text));
}

// How many characters of a text argument the log shows.
int Shown(size_t n) { return n < size_t(SHOWN_MAX) ? int(n) : int(SHOWN_MAX); }

// ----------------------------------------------------- counting and log

// Entry of every counted call: clears the handle's records, counts the
// call, logs it, and answers true when it is the injected fault.
bool Enter(Handle* h, const char* format, ...) {
  if (h != nullptr) h->records = 0;
  ++call_count;
  const char* fail = getenv("ZR_SCRIPT_FAIL_CALL");
  bool fault = fail != nullptr && strtoul(fail, nullptr, 10) == call_count;
  const char* path = getenv("ZR_SCRIPT_LOG");
  FILE* log = path != nullptr && *path != '\0' ? fopen(path, "a") : nullptr;
  if (log != nullptr) {
    va_list args;
    va_start(args, format);
    fputs(fault ? "FAULT " : "", log);
    vfprintf(log, format, args);
    fputc('\n', log);
    va_end(args);
    fclose(log);
  }
  if (fault) Add(h, "HY000", Str("injected fault"));
  return fault;
}

Handle* Get(SQLHANDLE p, int kind) {
  Handle* h = static_cast<Handle*>(p);
  return h != nullptr && h->kind == kind ? h : nullptr;
}

Handle* ByType(SQLSMALLINT type, SQLHANDLE p) {
  return type >= SQL_HANDLE_ENV && type <= SQL_HANDLE_STMT
             ? Get(p, KIND_ENV + type - SQL_HANDLE_ENV)
             : nullptr;
}

#define AS(type, kind, p) reinterpret_cast<type*>(Get(p, kind))

bool Is(const char* word, const char* keyword) {
  return strcasecmp(word, keyword) == 0;
}

bool IsNumber(const char* w) {
  if (*w == '-') ++w;
  if (*w == '\0') return false;
  for (; *w != '\0'; ++w)
    if (*w < '0' || *w > '9') return false;
  return true;
}

// ------------------------------------------------- the connection script

const char* FieldOf(Dbc* d, const char* key) {
  for (int f = 0; f < F_COUNT; ++f)
    if (strcmp(key, kFields[f][0]) == 0) return d->field[f];
  return "";
}

int AnswerOf(const char* v) {
  return Is(v, "INFO")     ? A_INFO
         : Is(v, "ERROR")  ? A_ERROR
         : Is(v, "NODATA") ? A_NODATA
                           : A_OK;
}

void SetKeyword(Dbc* d, const char* key, const char* value) {
  for (int f = 0; f < F_COUNT; ++f)
    if (Is(key, kFields[f][0])) snprintf(d->field[f], TEXT_MAX, "%s", value);
  if (Is(key, "OUTCONN")) d->out_set = true;
  if (Is(key, "OUTLEN")) d->out_len = atol(value);
  if (Is(key, "CONNECT")) d->connect = AnswerOf(value);
  if (Is(key, "DISCONNECT")) d->disconnect = AnswerOf(value);
  if (Is(key, "STMTALLOC")) d->stmt_alloc_error = AnswerOf(value) == A_ERROR;
  if (Is(key, "FUNCTIONS")) d->no_catalogue = Is(value, "NONE");
  if (Is(key, "INFOFAIL") && Is(value, "ALL")) {
    for (int t : kScriptedInfo)
      if (d->info_fails < INFO_MAX) d->info_fail[d->info_fails++] = t;
  } else if (Is(key, "INFOFAIL")) {
    for (const char* p = value; p != nullptr && d->info_fails < INFO_MAX;
         p = strchr(p, ',') ? strchr(p, ',') + 1 : nullptr)
      d->info_fail[d->info_fails++] = atoi(p);
  }
}

// Reads key=value pairs separated by ';'; a value in braces may hold ';',
// "}}" standing for one '}'.
void ParseConnection(Dbc* d, const char* s, size_t len) {
  size_t i = 0;
  while (i < len) {
    char key[64], value[TEXT_MAX];
    size_t k = 0, v = 0;
    for (; i < len && s[i] != '=' && s[i] != ';'; ++i)
      if (k + 1 < sizeof key && s[i] != ' ') key[k++] = s[i];
    if (i < len && s[i] == '=' && ++i < len && s[i] == '{') {
      for (++i; i < len; ++i) {
        if (s[i] == '}' && (i + 1 >= len || s[i + 1] != '}')) break;
        if (s[i] == '}') ++i;
        if (v + 1 < sizeof value) value[v++] = s[i];
      }
      ++i;
    }
    for (; i < len && s[i] != ';'; ++i)
      if (v + 1 < sizeof value) value[v++] = s[i];
    key[k] = value[v] = '\0';
    ++i;
    if (k > 0) SetKeyword(d, key, value);
  }
}

// -------------------------------------------------- the statement script

struct Cursor {
  const char* s;
  size_t len;
  size_t pos;
};

// The next blank-separated word, cut to cap - 1 bytes.
bool Word(Cursor* c, char* out, size_t cap) {
  size_t n = 0;
  while (c->pos < c->len && strchr(" \t\r\n", c->s[c->pos])) ++c->pos;
  if (c->pos >= c->len) return false;
  for (; c->pos < c->len && !strchr(" \t\r\n", c->s[c->pos]); ++c->pos)
    if (n + 1 < cap) out[n++] = c->s[c->pos];
  out[n] = '\0';
  return true;
}

// The next word when it is a number; otherwise the cursor stays.
bool Number(Cursor* c, long* out) {
  Cursor saved = *c;
  char w[32];
  if (Word(c, w, sizeof w) && IsNumber(w)) return *out = atol(w), true;
  *c = saved;
  return false;
}

// Splits a comma list into at most max items of item_cap bytes each.
int List(const char* text, char* items, int max, size_t item_cap) {
  int count = 0;
  for (const char* p = text; p != nullptr && *p != '\0' && count < max;) {
    const char* end = strchr(p, ',');
    size_t n = end ? size_t(end - p) : strlen(p);
    if (n >= item_cap) n = item_cap - 1;
    memcpy(items + count * item_cap, p, n);
    items[count++ * item_cap + n] = '\0';
    p = end ? end + 1 : nullptr;
  }
  return count;
}

// DESCRIBE c ERROR [n] | FETCH r ERROR|INFO | GETDATA c[:r] mode [n]
bool ParseFault(Stmt* s, Cursor* c, const char* what) {
  static const char* const modes[] = {"",     "ERROR",   "INFO",
                                      "LONG", "NOTOTAL", "NULL"};
  static const int allowed[] = {
      1 << M_ERROR, 1 << M_ERROR | 1 << M_INFO,
      1 << M_ERROR | 1 << M_LONG | 1 << M_NOTOTAL | 1 << M_NULL};
  Fault f = {Is(what, "DESCRIBE") ? AT_DESCRIBE
             : Is(what, "FETCH")  ? AT_FETCH
                                  : AT_GETDATA,
             0, 0, -1, M_NONE};
  char place[32], mode[32];
  if (!Word(c, place, sizeof place) || !Word(c, mode, sizeof mode))
    return false;
  char* colon = strchr(place, ':');
  if (colon != nullptr && f.at == AT_GETDATA) {
    *colon = '\0';
    if (!IsNumber(colon + 1)) return false;
    f.row = atol(colon + 1);
  }
  if (!IsNumber(place)) return false;
  if (f.at == AT_FETCH) f.row = atol(place);
  f.column = atoi(place);
  for (int m = M_ERROR; m <= M_NULL; ++m)
    if (Is(mode, modes[m])) f.mode = m;
  if ((allowed[f.at] & 1 << f.mode) == 0) return false;
  if (f.mode == M_ERROR && f.at != AT_FETCH) Number(c, &f.n);
  if (f.mode == M_LONG && !Number(c, &f.n)) return false;
  if (s->faults == FAULT_MAX) return false;
  s->fault[s->faults++] = f;
  return true;
}

bool IsKeyword(const char* w) {
  static const char* const keywords[] = {
      "COLS",   "ROWS",    "ROWCOUNT", "INFO",  "ERROR",   "NODATA",
      "MSGLEN", "NUMCOLS", "DESCRIBE", "FETCH", "GETDATA", "NONE"};
  for (const char* k : keywords)
    if (Is(w, k)) return true;
  return false;
}

// Reads the statement script into s; false, with the record 42000, when
// the text is not understood.
bool ParseStatement(Stmt* s, const char* text, size_t len) {
  s->answer = A_OK;
  s->states = s->columns = s->faults = 0;
  s->msg_len = s->rows = -1;
  s->row_count_error = s->numcols_error = false;
  bool row_count_set = false;
  Cursor c = {text, len, 0};
  char w[COL_MAX * NAME_MAX];
  while (Word(&c, w, sizeof w)) {
    bool ok = true;
    if (Is(w, "COLS")) {
      ok = Word(&c, w, sizeof w);
      s->columns = List(w, s->name[0], COL_MAX, NAME_MAX);
    } else if (Is(w, "ROWS")) {
      ok = Number(&c, &s->rows);
    } else if (Is(w, "MSGLEN")) {
      ok = Number(&c, &s->msg_len);
    } else if (Is(w, "ROWCOUNT")) {
      long n = 0;
      row_count_set = true;
      s->row_count_error = !Number(&c, &n);
      ok = !s->row_count_error || (Word(&c, w, sizeof w) && Is(w, "ERROR"));
      s->row_count = SQLLEN(n);
    } else if (Is(w, "INFO") || Is(w, "ERROR")) {
      s->answer = Is(w, "INFO") ? A_INFO : A_ERROR;
      Cursor saved = c;
      char list[REC_MAX * 6 + 8];
      bool has = Word(&c, list, sizeof list);
      if (has && Is(list, "NONE")) {
        s->states = -1;
      } else if (has && strlen(list) >= 5 && (list[5] == ',' || !list[5]) &&
                 !IsKeyword(list)) {
        s->states = List(list, s->state[0], REC_MAX, 6);
      } else {
        c = saved;
        s->states = List(s->answer == A_INFO ? "01000,01000" : "42000",
                         s->state[0], REC_MAX, 6);
      }
    } else if (Is(w, "NODATA")) {
      s->answer = A_NODATA;
    } else if (Is(w, "NUMCOLS")) {
      ok = Word(&c, w, sizeof w) && Is(w, "ERROR");
      s->numcols_error = true;
    } else if (Is(w, "DESCRIBE") || Is(w, "FETCH") || Is(w, "GETDATA")) {
      ok = ParseFault(s, &c, w);
    } else {
      ok = false;
    }
    if (!ok) {
      Fail(&s->h, "42000", "statement not understood at: %.64s", w);
      return false;
    }
  }
  if (s->rows < 0) s->rows = s->columns > 0 ? 1 : 0;
  if (!row_count_set) s->row_count = s->columns > 0 ? -1 : 0;
  return true;
}

// The fault of the script for this call, column and the current row.
const Fault* FaultAt(Stmt* s, int at, int column) {
  for (int i = 0; i < s->faults; ++i) {
    const Fault* f = &s->fault[i];
    if (f->at == at && (at == AT_FETCH || f->column == column) &&
        (f->row == 0 || f->row == s->row))
      return f;
  }
  return nullptr;
}

SQLRETURN Catalogue(SQLHSTMT stmt, const char* name) {
  Handle* h = Get(stmt, KIND_STMT);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(h, "%s", name)) return SQL_ERROR;
  return Fail(h, "HYC00", "catalogue function not implemented");
}

}  // namespace

// ============================================================== handles

// Environment, connection and statement handles; no descriptors.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input,
                                 SQLHANDLE* output) {
  static const char* const names[] = {"ENV", "DBC", "STMT"};
  static const size_t sizes[] = {sizeof(Handle), sizeof(Dbc), sizeof(Stmt)};
  if (output == nullptr || type < SQL_HANDLE_ENV || type > SQL_HANDLE_STMT)
    return SQL_ERROR;
  *output = SQL_NULL_HANDLE;
  Handle* in = ByType(SQLSMALLINT(type - 1), input);
  if (type != SQL_HANDLE_ENV && in == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(in, "SQLAllocHandle %s", names[type - 1])) return SQL_ERROR;
  if (type == SQL_HANDLE_STMT && reinterpret_cast<Dbc*>(in)->stmt_alloc_error)
    return Fail(in, "HY001", "statement allocation failure");
  Handle* h = static_cast<Handle*>(calloc(1, sizes[type - 1]));
  if (h == nullptr) return in ? Fail(in, "HY001", "out of memory") : SQL_ERROR;
  h->kind = KIND_ENV + type - SQL_HANDLE_ENV;
  if (type == SQL_HANDLE_DBC) {
    Dbc* d = reinterpret_cast<Dbc*>(h);
    d->out_len = -1;
    for (int f = 0; f < F_COUNT; ++f)
      snprintf(d->field[f], TEXT_MAX, "%s", kFields[f][1]);
  }
  if (type == SQL_HANDLE_STMT) {
    Stmt* s = reinterpret_cast<Stmt*>(h);
    s->owner = reinterpret_cast<Dbc*>(in);
    s->next_live = live_stmts;
    live_stmts = s;
  }
  *output = h;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  static const char* const names[] = {"ENV", "DBC", "STMT"};
  Handle* h = ByType(type, handle);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  // An injected fault leaves the handle allocated, as the driver manager
  // expects after a failed release.
  if (Enter(h, "SQLFreeHandle %s", names[type - 1])) return SQL_ERROR;
  if (type == SQL_HANDLE_STMT) {
    Stmt** link = &live_stmts;
    while (*link != reinterpret_cast<Stmt*>(h)) link = &(*link)->next_live;
    *link = (*link)->next_live;
  }
  h->kind = 0;
  free(h);
  return SQL_SUCCESS;
}

// A disconnect takes the connection's statements with it, also one whose
// SQLFreeHandle failed: the driver manager does not ask for it again.
void FreeStatementsOf(Dbc* d) {
  for (Stmt** link = &live_stmts; *link != nullptr;) {
    Stmt* s = *link;
    if (s->owner != d) {
      link = &s->next_live;
      continue;
    }
    *link = s->next_live;
    s->h.kind = 0;
    free(s);
  }
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute,
                                SQLPOINTER value, SQLINTEGER) {
  Handle* h = Get(env, KIND_ENV);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  long v = static_cast<long>(reinterpret_cast<SQLLEN>(value));
  return Enter(h, "SQLSetEnvAttr %d %ld", int(attribute), v) ? SQL_ERROR
                                                             : SQL_SUCCESS;
}

// ========================================================== connections

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute,
                                    SQLPOINTER value, SQLINTEGER) {
  Dbc* d = AS(Dbc, KIND_DBC, dbc);
  if (d == nullptr) return SQL_INVALID_HANDLE;
  unsigned long v =
      static_cast<unsigned long>(reinterpret_cast<SQLULEN>(value));
  return Enter(&d->h, "SQLSetConnectAttr %d %lu", int(attribute), v)
             ? SQL_ERROR
             : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in,
                                   SQLSMALLINT in_length, SQLCHAR* out,
                                   SQLSMALLINT out_max, SQLSMALLINT* out_length,
                                   SQLUSMALLINT completion) {
  Dbc* d = AS(Dbc, KIND_DBC, dbc);
  if (d == nullptr) return SQL_INVALID_HANDLE;
  const char* text = in ? reinterpret_cast<const char*>(in) : "";
  size_t len = Length(text, in_length);
  if (Enter(&d->h, "SQLDriverConnect %d %d %.*s", completion, out_max,
            Shown(len), text))
    return SQL_ERROR;
  ParseConnection(d, text, len);
  if (d->connect == A_NODATA) return SQL_NO_DATA;
  if (d->connect == A_ERROR) {
    Add(&d->h, "08001", Str(FieldOf(d, "CONNECTMSG")));
    return SQL_ERROR;
  }
  Text completed = d->out_len >= 0 ? Pattern(d->out_len)
                   : d->out_set    ? Str(FieldOf(d, "OUTCONN"))
                                   : Text{text, len, false};
  SQLRETURN rc = Answer16(&d->h, completed, out, out_max, out_length);
  if (d->connect != A_INFO) return rc;
  Add(&d->h, "01000", Str("scripted connect warning"));
  return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
  Dbc* d = AS(Dbc, KIND_DBC, dbc);
  if (d == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&d->h, "SQLDisconnect")) return SQL_ERROR;
  // Only the first attempt fails, so that a test can still clean up.
  if (d->disconnect == A_ERROR && !d->disconnect_failed) {
    d->disconnect_failed = true;
    return Fail(&d->h, "HY000", "disconnect failure");
  }
  FreeStatementsOf(d);
  if (d->disconnect != A_INFO) return SQL_SUCCESS;
  Add(&d->h, "01000", Str("scripted disconnect warning"));
  return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                             SQLSMALLINT cap, SQLSMALLINT* length) {
  Dbc* d = AS(Dbc, KIND_DBC, dbc);
  if (d == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&d->h, "SQLGetInfo %d %d", type, cap)) return SQL_ERROR;
  for (int i = 0; i < d->info_fails; ++i)
    if (d->info_fail[i] == type)
      return Fail(&d->h, "HY000", "SQLGetInfo failure");
  const char* answer = type == SQL_DRIVER_ODBC_VER ? "03.00" : nullptr;
  if (type == SQL_DRIVER_VER) answer = FieldOf(d, "DRIVERVER");
  if (type == SQL_DRIVER_NAME) answer = FieldOf(d, "DRIVERNAME");
  if (type == SQL_DBMS_NAME) answer = FieldOf(d, "DBMSNAME");
  if (type == SQL_DBMS_VER) answer = FieldOf(d, "DBMSVER");
  if (type == SQL_USER_NAME) answer = FieldOf(d, "UID");
  if (answer != nullptr)
    return Answer16(&d->h, Str(answer), value, cap, length);
  // Any other type: a numeric 0, four bytes wide unless the buffer is less.
  if (value != nullptr) memset(value, 0, cap > 0 && cap < 4 ? cap : 4);
  if (length != nullptr) *length = 4;
  return SQL_SUCCESS;
}

// The driver manager asks this once, for SQL_API_ODBC3_ALL_FUNCTIONS, right
// after the connect, and answers the application's SQLGetFunctions itself
// from that answer and the driver's exports. FUNCTIONS=NONE takes back only
// the catalogue functions: without the others the connection cannot work.
SQLRETURN SQL_API SQLGetFunctions(SQLHDBC dbc, SQLUSMALLINT id,
                                  SQLUSMALLINT* supported) {
  Dbc* d = AS(Dbc, KIND_DBC, dbc);
  if (d == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&d->h, "SQLGetFunctions %d", id)) return SQL_ERROR;
  if (supported == nullptr) return SQL_SUCCESS;
  bool none = d->no_catalogue, catalogue = false;
  for (int f : kCatalogue) catalogue = catalogue || f == id;
  if (id == SQL_API_ODBC3_ALL_FUNCTIONS) {
    for (int i = 0; i < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; ++i)
      supported[i] = 0xffff;
    for (int f : kCatalogue)
      if (none) supported[f >> 4] &= SQLUSMALLINT(~(1 << (f & 0xf)));
  } else if (id == SQL_API_ALL_FUNCTIONS) {
    for (int i = 0; i < 100; ++i) supported[i] = SQL_TRUE;
    for (int f : kCatalogue)
      if (none) supported[f] = SQL_FALSE;
  } else {
    *supported = none && catalogue ? SQL_FALSE : SQL_TRUE;
  }
  return SQL_SUCCESS;
}

// =========================================================== statements

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text,
                                SQLINTEGER length) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  const char* t = text ? reinterpret_cast<const char*>(text) : "";
  size_t len = Length(t, length);
  if (Enter(&s->h, "SQLExecDirect %.*s", Shown(len), t)) return SQL_ERROR;
  s->open = s->row_valid = false;
  s->row = 0;
  if (!ParseStatement(s, t, len)) return SQL_ERROR;
  if (s->answer == A_NODATA) return SQL_NO_DATA;
  for (int i = 0; i < s->states; ++i) {
    char message[32];
    snprintf(message, sizeof message, "scripted record %d", i + 1);
    Add(&s->h, s->state[i],
        s->msg_len >= 0 ? Pattern(s->msg_len) : Str(message));
  }
  if (s->answer == A_ERROR) return SQL_ERROR;
  s->open = s->columns > 0;
  return s->answer == A_INFO ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Statement attributes are logged and accepted; none changes what follows.
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute,
                                 SQLPOINTER value, SQLINTEGER) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  unsigned long v =
      static_cast<unsigned long>(reinterpret_cast<SQLULEN>(value));
  return Enter(&s->h, "SQLSetStmtAttr %d %lu", int(attribute), v) ? SQL_ERROR
                                                                  : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&s->h, "SQLNumResultCols")) return SQL_ERROR;
  if (s->numcols_error) return Fail(&s->h, "HY000", "SQLNumResultCols failure");
  if (count != nullptr) *count = SQLSMALLINT(s->open ? s->columns : 0);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* count) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&s->h, "SQLRowCount")) return SQL_ERROR;
  if (s->row_count_error) return Fail(&s->h, "HY000", "SQLRowCount failure");
  if (count != nullptr) *count = s->row_count;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&s->h, "SQLFreeStmt %d", option)) return SQL_ERROR;
  if (option == SQL_CLOSE) s->open = s->row_valid = false;
  return SQL_SUCCESS;
}

// A failed fetch still moves the cursor past its row.
SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&s->h, "SQLFetch")) return SQL_ERROR;
  if (!s->open) return Fail(&s->h, "24000", "fetch without a result set");
  s->row_valid = false;
  if (s->row > s->rows || ++s->row > s->rows) return SQL_NO_DATA;
  const Fault* f = FaultAt(s, AT_FETCH, 0);
  if (f != nullptr && f->mode == M_ERROR)
    return Fail(&s->h, "HY000", "SQLFetch failure on row %ld", s->row);
  s->row_valid = true;
  if (f == nullptr) return SQL_SUCCESS;
  char message[64];
  snprintf(message, sizeof message, "scripted SQLFetch warning on row %ld",
           s->row);
  Add(&s->h, "01000", Str(message));
  return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column,
                                 SQLCHAR* name, SQLSMALLINT cap,
                                 SQLSMALLINT* name_length, SQLSMALLINT* type,
                                 SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&s->h, "SQLDescribeCol %d %d", column, cap)) return SQL_ERROR;
  if (!s->open || column < 1 || column > s->columns)
    return Fail(&s->h, "07009", "invalid column number");
  Text t = Str(s->name[column - 1]);
  const Fault* f = FaultAt(s, AT_DESCRIBE, column);
  if (f != nullptr) {
    if (f->n >= 0) Put(t, name, cap);
    if (f->n >= 0 && name_length != nullptr) *name_length = SQLSMALLINT(f->n);
    return Fail(&s->h, "HY000", "SQLDescribeCol failure on column %d", column);
  }
  if (type != nullptr) *type = SQL_VARCHAR;
  if (size != nullptr) *size = 255;
  if (digits != nullptr) *digits = 0;
  if (nullable != nullptr) *nullable = SQL_NULLABLE_UNKNOWN;
  return Answer16(&s->h, t, name, cap, name_length);
}

// Every value is character data: the column name and the row number ("a1")
// unless the script says otherwise; each call delivers the value from its
// start (no reading in pieces).
SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column,
                             SQLSMALLINT c_type, SQLPOINTER value, SQLLEN cap,
                             SQLLEN* indicator) {
  Stmt* s = AS(Stmt, KIND_STMT, stmt);
  if (s == nullptr) return SQL_INVALID_HANDLE;
  if (Enter(&s->h, "SQLGetData %d %d %ld", column, c_type, long(cap)))
    return SQL_ERROR;
  if (!s->row_valid) return Fail(&s->h, "24000", "no current row");
  if (column < 1 || column > s->columns)
    return Fail(&s->h, "07009", "invalid column number");
  char cell[NAME_MAX + 24];
  snprintf(cell, sizeof cell, "%s%ld", s->name[column - 1], s->row);
  const Fault* f = FaultAt(s, AT_GETDATA, column);
  switch (f ? f->mode : M_NONE) {
    case M_ERROR:
      if (f->n >= 0) Put(Str(cell), value, cap);
      if (f->n >= 0 && indicator != nullptr) *indicator = SQLLEN(f->n);
      return Fail(&s->h, "HY000", "SQLGetData failure on column %d", column);
    case M_NULL:
      if (indicator == nullptr)
        return Fail(&s->h, "22002", "indicator variable required");
      *indicator = SQL_NULL_DATA;
      return SQL_SUCCESS;
    case M_NOTOTAL:
      Answer(&s->h, Pattern(cap > 0 ? cap : 1), value, cap, indicator);
      if (indicator != nullptr) *indicator = SQL_NO_TOTAL;
      return SQL_SUCCESS_WITH_INFO;
    case M_LONG:
      return Answer(&s->h, Pattern(f->n), value, cap, indicator);
    default:
      return Answer(&s->h, Str(cell), value, cap, indicator);
  }
}

// ============================================================ catalogue

#define CATALOGUE(name, ...)                        \
  SQLRETURN SQL_API name(SQLHSTMT h, __VA_ARGS__) { \
    return Catalogue(h, #name);                     \
  }
#define NAME SQLCHAR*, SQLSMALLINT
#define FLAG SQLUSMALLINT
CATALOGUE(SQLTables, NAME, NAME, NAME, NAME)
CATALOGUE(SQLColumns, NAME, NAME, NAME, NAME)
CATALOGUE(SQLStatistics, NAME, NAME, NAME, FLAG, FLAG)
CATALOGUE(SQLPrimaryKeys, NAME, NAME, NAME)
CATALOGUE(SQLForeignKeys, NAME, NAME, NAME, NAME, NAME, NAME)
CATALOGUE(SQLTablePrivileges, NAME, NAME, NAME)
CATALOGUE(SQLColumnPrivileges, NAME, NAME, NAME, NAME)
CATALOGUE(SQLSpecialColumns, FLAG, NAME, NAME, NAME, FLAG, FLAG)
CATALOGUE(SQLProcedures, NAME, NAME, NAME)
CATALOGUE(SQLProcedureColumns, NAME, NAME, NAME, NAME)
#undef FLAG
#undef NAME
#undef CATALOGUE

// ========================================================== diagnostics

// Not counted: the driver manager reads records on its own schedule.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle,
                                SQLSMALLINT number, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message,
                                SQLSMALLINT cap, SQLSMALLINT* length) {
  Handle* h = ByType(type, handle);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  if (number < 1) return SQL_ERROR;
  if (number > h->records) return SQL_NO_DATA;
  const Record* r = &h->rec[number - 1];
  if (state != nullptr) memcpy(state, r->state, 6);
  if (native != nullptr) *native = r->native;
  if (length != nullptr) *length = SQLSMALLINT(strlen(r->message));
  return Put(Str(r->message), message, cap) ? SQL_SUCCESS_WITH_INFO
                                            : SQL_SUCCESS;
}

// The driver manager reads records only when this exists beside
// SQLGetDiagRec; it asks it for origin fields, which are not kept.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle,
                                  SQLSMALLINT, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT, SQLSMALLINT*) {
  Handle* h = ByType(type, handle);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  if (field != SQL_DIAG_NUMBER) return SQL_ERROR;
  if (value != nullptr) *static_cast<SQLINTEGER*>(value) = h->records;
  return SQL_SUCCESS;
}
