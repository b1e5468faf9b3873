/*
 * wine_loadlibrary.c - a Windows caller (32- or 64-bit) that loads
 * zorvel2.dll at run time: LoadLibrary, every entry point through
 * GetProcAddress and a cdecl function-pointer type, and a whole query on a
 * SQLite database from zr_init to zr_exit, with row texts, status texts and
 * traces checked.  The 32-bit build also proves that every entry point is
 * cdecl; x64 Windows has one calling convention only.
 *
 *   wine_loadlibrary.exe DATABASE-FILE
 *
 * Exits 0 when every check held; each failed check is named on stdout.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "wine_check.h"
#include "zorvel2.h" /* the constants only: every call goes through api */

/* ---- The entry points ---------------------------------------------------- */

typedef int(__cdecl* init_fn)(const char*, const char*, const char*, int*);
/* The types spell out __cdecl because a 32-bit caller must know who clears the arguments off the
   stack; a cdecl caller does it itself. One type serves each entry point of the same signature. */
typedef int(__cdecl* token_text_fn)(int, const char*);
typedef int(__cdecl* token_fn)(int);
typedef int(__cdecl* row_fn)(int, char*, int*, int*, char*, int*);
typedef void(__cdecl* void_fn)(void);
typedef int(__cdecl* int_fn)(void);
typedef const char*(__cdecl* text_fn)(void);
typedef void(__cdecl* switch_fn)(int);
typedef const char*(__cdecl* token_answer_fn)(int);
typedef void(__cdecl* register_fn)(const char*);
typedef int(__cdecl* fortran_int_fn)(const char*, int);
typedef void(__cdecl* fortran_void_fn)(const char*, int);

/* The values index both entry_names and entries, so a new entry point needs its constant and its
   name at the same position: E_SEND is 4 and entry_names[4] is "zr_send". ENTRY_COUNT must stay
   last, as it sizes the tables and ends the loops. */
enum {
  E_INIT,
  E_CONNECT,
  E_CLOSE,
  E_EXIT,
  E_SEND,
  E_RESULT,
  E_STARTFETCH,
  E_FETCH,
  E_QERN,
  E_QERR,
  E_TRACEON,
  E_TRACEOFF,
  E_DELIMITER,
  E_TOG_COMP,
  E_TOG_TRACE,
  E_SERVER_VSN,
  E_VERSION,
  E_SET_SYNONYM,
  E_SET_HOSTSTRING,
  E_ZRSYNM,
  E_ZRHSTR,
  ENTRY_COUNT
};

static const char* const entry_names[ENTRY_COUNT] = {
    "zr_init",      "zr_connect",     "zr_close",          "zr_exit",
    "zr_send",      "zr_result",      "zr_startfetch",     "zr_fetch",
    "zr_qern",      "zr_qerr",        "zr_traceon",        "zr_traceoff",
    "zr_delimiter", "zr_tog_comp",    "zr_tog_trace",      "zr_server_vsn",
    "zr_version",   "zr_set_synonym", "zr_set_hoststring", "ZRSYNM",
    "ZRHSTR"};

/* The raw addresses stay beside the typed pointers of api because the calling convention check
   picks its functions by index and calls them without their types. */
static FARPROC entries[ENTRY_COUNT];

static struct {
  init_fn init;
  token_text_fn connect, send, delimiter;
  token_fn close, startfetch, tog_comp, tog_trace;
  row_fn result, fetch;
  void_fn exit, traceoff;
  int_fn qern;
  text_fn qerr, version;
  switch_fn traceon;
  token_answer_fn server_vsn;
  register_fn set_synonym, set_hoststring;
  fortran_int_fn zrsynm;
  fortran_void_fn zrhstr;
} api;

/* GetProcAddress answers a FARPROC; void (*)(void) converts to every type. */
#define ENTRY(type, index) ((type)(void (*)(void))entries[index])

/* Goes through the whole table even after a miss, so that one run names each absent entry point.
   It answers 0 if one was absent, and main then stops before a null pointer in api can be called. */
static int load_entry_points(HMODULE dll) {
  int i, found = 1;
  for (i = 0; i < ENTRY_COUNT; ++i) {
    entries[i] = GetProcAddress(dll, entry_names[i]);
    if (!entries[i]) {
      printf("GetProcAddress(\"%s\") found nothing\n", entry_names[i]);
      found = 0;
    }
  }
  /* The casts silence the compiler: a type that doesn't fit the entry point goes unnoticed here
     and passes wrong arguments at the call. */
  api.init = ENTRY(init_fn, E_INIT);
  api.connect = ENTRY(token_text_fn, E_CONNECT);
  api.close = ENTRY(token_fn, E_CLOSE);
  api.exit = ENTRY(void_fn, E_EXIT);
  api.send = ENTRY(token_text_fn, E_SEND);
  api.result = ENTRY(row_fn, E_RESULT);
  api.startfetch = ENTRY(token_fn, E_STARTFETCH);
  api.fetch = ENTRY(row_fn, E_FETCH);
  api.qern = ENTRY(int_fn, E_QERN);
  api.qerr = ENTRY(text_fn, E_QERR);
  api.traceon = ENTRY(switch_fn, E_TRACEON);
  api.traceoff = ENTRY(void_fn, E_TRACEOFF);
  api.delimiter = ENTRY(token_text_fn, E_DELIMITER);
  api.tog_comp = ENTRY(token_fn, E_TOG_COMP);
  api.tog_trace = ENTRY(token_fn, E_TOG_TRACE);
  api.server_vsn = ENTRY(token_answer_fn, E_SERVER_VSN);
  api.version = ENTRY(text_fn, E_VERSION);
  api.set_synonym = ENTRY(register_fn, E_SET_SYNONYM);
  api.set_hoststring = ENTRY(register_fn, E_SET_HOSTSTRING);
  api.zrsynm = ENTRY(fortran_int_fn, E_ZRSYNM);
  api.zrhstr = ENTRY(fortran_void_fn, E_ZRHSTR);
  return found;
}

/* ---- The calling convention ---------------------------------------------- */
#if defined(__i386__)

/* callee_pops(fn, count, args) pushes count 32-bit arguments (args[0] last,
 * so that it lands nearest the return address), calls fn and answers how
 * many bytes fn took off the stack itself: 0 for a cdecl function, 4 * count
 * for a stdcall one. */
int callee_pops(FARPROC fn, int count, const int* args);
/* Written in assembly because the stack pointer has to be read right before and right after the
   call. %ebx keeps the value from before, as a callee must preserve it; the difference replaces
   fn's own answer in %eax. With six arguments a stdcall function gives 24, a cdecl one 0. The leal
   then sets %esp back to the saved registers from %ebp, which is right whichever side cleared the
   arguments. The leading underscore is how 32-bit Windows names a cdecl C function. */
__asm__(
    ".text\n"
    ".globl _callee_pops\n"
    "_callee_pops:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  movl 12(%ebp), %ecx\n"
    "  movl 16(%ebp), %esi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %ebx\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %eax\n"
    "  subl %ebx, %eax\n"
    "  leal -8(%ebp), %esp\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

/* Squeezes a pointer into one 32-bit stack slot, which loses nothing only because this branch is
   built for i386 alone. */
#define ARG(pointer) ((int)(INT_PTR)(pointer))

/* Calls every entry point once with harmless arguments and checks that
 * none removes its own arguments from the stack.  It runs before zr_init, so
 * the token operations refuse; zr_init itself refuses the over-long daemon
 * path, and zr_exit ends the period it started. */
static void check_cdecl(void) {
  static char long_path[1100];
  static char row_buffer[ROW_BUFFER_SIZE];
  char copy[3];
  int token = 0, status = 0, length = 0, copy_length = 0;
  const int none[1] = {0};
  const int token_only[1] = {0};
  const int token_text[2] = {0, ARG("DSN=none")};
  const int row_args[6] = {
      0,         ARG(row_buffer),  ARG(&status), ARG(&length),
      ARG(copy), ARG(&copy_length)};
  const int text[1] = {ARG("text")};
  const int fortran_text[2] = {ARG("odbc"), 4};
  const int no_switch[1] = {99};
  const int init_args[4] = {ARG("node"), ARG(long_path), ARG("ipc"),
                            ARG(&token)};
  /* Each row gives an entry point, its number of 32-bit arguments and their values; count has to
     equal the real parameter count, or the function reads foreign stack slots. The table needs
     ENTRY_COUNT rows: a missing one would be zeroed and read as E_INIT without arguments. E_INIT
     and E_EXIT come last, in that order, so that the rows before them run without a started
     period. */
  const struct {
    int entry;
    int count;
    const int* args;
  } calls[ENTRY_COUNT] = {
      {E_QERN, 0, none},
      {E_QERR, 0, none},
      {E_VERSION, 0, none},
      {E_TRACEOFF, 0, none},
      {E_TRACEON, 1, no_switch},
      {E_CONNECT, 2, token_text},
      {E_SEND, 2, token_text},
      {E_DELIMITER, 2, token_text},
      {E_RESULT, 6, row_args},
      {E_FETCH, 6, row_args},
      {E_STARTFETCH, 1, token_only},
      {E_CLOSE, 1, token_only},
      {E_TOG_COMP, 1, token_only},
      {E_TOG_TRACE, 1, token_only},
      {E_SERVER_VSN, 1, token_only},
      {E_SET_SYNONYM, 1, text},
      {E_SET_HOSTSTRING, 1, text},
      {E_ZRSYNM, 2, fortran_text},
      {E_ZRHSTR, 2, fortran_text},
      {E_INIT, 4, init_args},
      {E_EXIT, 0, none},
  };
  int i;

  /* Fills all but the last byte; the array is static and so zeroed, which leaves the terminator
     after 1099 characters. */
  memset(long_path, 'x', sizeof long_path - 1);
  for (i = 0; i < ENTRY_COUNT; ++i) {
    /* Only the stack matters here: what the functions themselves answer is dropped. */
    int popped =
        callee_pops(entries[calls[i].entry], calls[i].count, calls[i].args);
    if (popped != 0) {
      printf("%s removed %d bytes of its arguments: not cdecl\n",
             entry_names[calls[i].entry], popped);
      ++failures;
    }
  }
}
#define CALLING_CONVENTION "cdecl"
#else
/* Empty, so that main can call it in either build. */
static void check_cdecl(void) {}
#define CALLING_CONVENTION "x64"
#endif

/* Compares the whole text, so an additional trace line fails the check just as a missing one does. */
static void check_trace(const char* call, const char* caught,
                        const char* expected) {
  if (strcmp(caught, expected) != 0) {
    printf("trace of %s:\n%s---- expected:\n%s----\n", call, caught, expected);
    ++failures;
  }
}

/* ---- The query --------------------------------------------------------- */

static void check_status(int line, int number, const char* text) {
  if (api.qern() != number || strcmp(api.qerr(), text) != 0) {
    printf("%s:%d: status %d \"%s\", expected %d \"%s\"\n", __FILE__, line,
           api.qern(), api.qerr(), number, text);
    ++failures;
  }
}
/* Passes the line of the use, so that a failure points at the step in run_query and not at
   check_status. */
#define CHECK_STATUS(number, text) check_status(__LINE__, number, text)

/* row_status is overwritten before the call, so a value left from an earlier row can't pass for
   this call's answer. fetch does the same. */
static int result(int token) {
  row_status = 99;
  return api.result(token, row, &row_status, &row_length, delimiter,
                    &delimiter_length);
}

static int fetch(int token) {
  row_status = 99;
  return api.fetch(token, row, &row_status, &row_length, delimiter,
                   &delimiter_length);
}

static void run_query(const char* database) {
  /* The NULL note of row 2 comes out as empty text after its delimiter. */
  static const char* const expected_rows[] = {"1~apple~red", "2~pear~",
                                              "3~plum~a b"};
  char hoststring[1024];
  int token = 0, token2 = 0, rows = 0;
  const char* caught;

  CHECK(strcmp(api.version(), "zrl3B3intel_nt") == 0);

  CHECK(api.init("wine-node", "", "ZR_IPC", &token) == 1);
  CHECK(token == 1);
  CHECK_STATUS(ZR_OK, "OK");

  snprintf(hoststring, sizeof hoststring, "DRIVER=SQLite3;Database=%s",
           database);
  CHECK(api.connect(token, hoststring) == 1);
  CHECK_STATUS(ZR_OK, "OK");
  CHECK(strcmp(api.server_vsn(token), " ") != 0);

  /* Lets the same database file serve for repeated runs. */
  CHECK(api.send(token, "DROP TABLE IF EXISTS fruit") == 1);
  CHECK(api.send(token,
                 "CREATE TABLE fruit (id INTEGER, name TEXT, "
                 "note TEXT)") == 1);
  CHECK(api.send(token,
                 "INSERT INTO fruit VALUES (1, 'apple', 'red'), "
                 "(2, 'pear', NULL), (3, 'plum', 'a b')") == 1);
  /* Three statements were sent, but this result belongs to the last: the INSERT, whose row text is
     its count of 3 rows. */
  CHECK(result(token) == 1);
  CHECK(row_is("3"));
  CHECK_STATUS(ZR_OK, "OK");

  CHECK(api.send(token, "SELECT id, name, note FROM fruit ORDER BY id") == 1);
  CHECK(api.startfetch(token) == 1);
  /* The capture encloses the tracing, so that the whole trace lands in the file. The text caught
     sits in a static buffer that the next capture_stop overwrites, hence the check right after
     each capture. */
  capture_start();
  api.traceon(TRACE_CALLS);
  CHECK(result(token) == 1);
  api.traceoff();
  caught = capture_stop();
  check_trace("zr_result", caught,
              "Entering zr_result\n"
              "   Entering zr_get_row\n"
              "   Leaving  zr_get_row\n"
              "Leaving  zr_result (OK)\n");
  CHECK(row_is("id~name~note"));
  CHECK(delimiter_length == 1 && delimiter[0] == '~');

  /* Runs four times when all is well: three rows, then a fetch that also answers 1 with status OK
     but sets ZR_NO_ROW. Only the first fetch is traced. */
  for (;;) {
    int answer;
    if (rows == 0) {
      capture_start();
      api.traceon(TRACE_CALLS);
    }
    answer = fetch(token);
    if (rows == 0) {
      api.traceoff();
      caught = capture_stop();
      check_trace("zr_fetch", caught,
                  "Entering zr_fetch\n"
                  "   Entering zr_get_row\n"
                  "   Leaving  zr_get_row\n"
                  "Leaving  zr_fetch (OK)\n");
    }
    CHECK(answer == 1);
    CHECK_STATUS(ZR_OK, "OK");
    /* Stopping at rows == 3 keeps the index inside expected_rows; a fourth row would leave ZR_ROW
       in row_status and fail the check after the loop. */
    if (answer != 1 || row_status != ZR_ROW || rows == 3) break;
    CHECK(row_is(expected_rows[rows]));
    ++rows;
  }
  CHECK(rows == 3);
  CHECK(row_status == ZR_NO_ROW);

  /* A failing statement: zr_send defers it, zr_result reports it with the
   * driver's words. */
  CHECK(api.send(token, "SELECT x FROM no_such_table") == 1);
  CHECK_STATUS(ZR_OK, "OK");
  CHECK(result(token) == 0);
  CHECK(row_status == ZR_ROW_FAILED);
  CHECK(api.qern() == ZR_ODBC_ERROR);
  /* Looks only for the table's name, as the rest of the message is the driver's wording. */
  CHECK(strstr(api.qerr(), "no_such_table") != NULL);

  /* A token never handed out. */
  CHECK(api.send(200, "SELECT 1") == 0);
  CHECK_STATUS(ZR_BAD_TOKEN, "Invalid server token");

  CHECK(api.close(token) == 1);
  CHECK_STATUS(ZR_OK, "OK");
  CHECK(api.close(token) == 0);
  CHECK_STATUS(ZR_BAD_TOKEN, "Invalid server token");

  /* zr_exit closes the token still open, one indentation level deeper. */
  CHECK(api.init("wine-node", "", "ZR_IPC", &token2) == 1);
  /* The number 1 is handed out again once the first token has been closed. */
  CHECK(token2 == 1);
  capture_start();
  api.traceon(TRACE_CALLS);
  api.exit();
  api.traceoff();
  caught = capture_stop();
  check_trace("zr_exit", caught,
              "Entering zr_exit\n"
              "   Entering zr_close\n"
              "   Leaving  zr_close\n"
              "Leaving  zr_exit\n");
  CHECK(api.close(token2) == 0);
  CHECK_STATUS(ZR_BAD_TOKEN, "Invalid server token");
}

/* Exits with 2 for wrong usage, and with 1 when loading or a check failed. */
int main(int argc, char** argv) {
  HMODULE dll;

  if (argc != 2) {
    printf("usage: wine_loadlibrary.exe DATABASE-FILE\n");
    return 2;
  }
  dll = LoadLibraryA("zorvel2.dll");
  if (!dll) {
    printf("LoadLibrary(\"zorvel2.dll\") failed: error %lu\n",
           (unsigned long)GetLastError());
    return 1;
  }
  if (!load_entry_points(dll)) return 1;

  /* Has to come before run_query, since it calls zr_init and zr_exit itself and expects no open
     token. */
  check_cdecl();
  run_query(argv[1]);

  /* The pointers in api and entries are dead from here on, so no call may follow. */
  FreeLibrary(dll);
  if (failures) {
    printf("%d checks failed\n", failures);
    return 1;
  }
  printf("wine_loadlibrary: %d entry points, " CALLING_CONVENTION
         "; the query ran\n",
         ENTRY_COUNT);
  return 0;
}
