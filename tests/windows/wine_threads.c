/*
 * wine_threads.c - a Windows caller (32- or 64-bit) with four threads of its
 * own, each on a token of its own, on the SQLite data source zrwine and the
 * private PostgreSQL server at once: whole results read at the same time,
 * a failing statement in two of the threads while the other two succeed,
 * and each thread's status, text and version text its own (the DLL keeps
 * them per thread in emulated thread-local storage).  Then zr_exit with a
 * token still open on another thread.
 *
 *   wine_threads.exe USER/PASSWORD@zrpg
 *
 * Exits 0 when every check held; each failed check is named on stdout.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "wine_check.h"
#include "zorvel2.h"

enum { THREADS = 4, ROUNDS = 20 };

static const char* pg_hoststring;
static HANDLE halfway; /* set once every thread has recorded its outcome */
static LONG waiting = THREADS;
static int token_of[THREADS];

/* What a thread found wrong, counted apart from the other threads'. */
static LONG thread_failures = 0;
#define THREAD_CHECK(condition)                                        \
  do {                                                                 \
    if (!(condition)) {                                                \
      printf("thread %d: %s:%d: failed: %s\n", me, __FILE__, __LINE__, \
             #condition);                                              \
      InterlockedIncrement(&thread_failures);                          \
    }                                                                  \
  } while (0)

/* Three rows that SQLite and PostgreSQL make alike, read whole through
 * the thread's own buffers. */
static const char kRows[] =
    "select 1 as id, 'apple' as name union all select 2, 'pear' "
    "union all select 3, 'plum' order by id";

static void rows_whole(int me, int token) {
  static const char* const expected[] = {"id~name", "1~apple", "2~pear",
                                         "3~plum"};
  char buffer[ROW_BUFFER_SIZE], copy[3];
  int status = 0, length = 0, copy_length = 0, i, ok = 1;
  THREAD_CHECK(zr_send(token, kRows) == 1);
  for (i = 0; i <= 4; ++i) {
    int answer =
        i == 0 ? zr_result(token, buffer, &status, &length, copy, &copy_length)
               : zr_fetch(token, buffer, &status, &length, copy, &copy_length);
    if (answer != 1) ok = 0;
    if (i < 4 && (status != ZR_ROW || length != (int)strlen(expected[i]) ||
                  memcmp(buffer, expected[i], (size_t)length) != 0))
      ok = 0;
    if (i == 4 && status != ZR_NO_ROW) ok = 0;
  }
  THREAD_CHECK(ok);
}

static DWORD WINAPI work(LPVOID argument) {
  const int me = (int)(INT_PTR)argument;
  const int failing = me % 2 == 1;
  char buffer[ROW_BUFFER_SIZE], copy[3];
  int status = 0, length = 0, copy_length = 0, round, token = 0;
  const char* text;

  THREAD_CHECK(zr_init("wine-node", "", "ZR_IPC", &token) == 1);
  token_of[me] = token;
  THREAD_CHECK(zr_connect(token, me < 2 ? "@zrwine" : pg_hoststring) == 1);
  for (round = 0; round < ROUNDS; ++round) rows_whole(me, token);

  /* Odd threads fail, even ones succeed, all at about the same time. */
  if (failing) {
    THREAD_CHECK(zr_send(token, "selec nothing") == 1);
    THREAD_CHECK(
        zr_result(token, buffer, &status, &length, copy, &copy_length) == 0);
  } else {
    THREAD_CHECK(zr_startfetch(token) == 1);
  }
  text = zr_qerr();
  if (InterlockedDecrement(&waiting) == 0) SetEvent(halfway);
  WaitForSingleObject(halfway, INFINITE);
  /* The others' calls changed nothing of this thread's. */
  THREAD_CHECK(zr_qern() == (failing ? ZR_ODBC_ERROR : ZR_OK));
  THREAD_CHECK(zr_qerr() == text);
  THREAD_CHECK(failing ? strstr(text, "syntax") != NULL
                       : strcmp(text, "OK") == 0);
  rows_whole(me, token);
  /* Threads 0 and 1 give their tokens back; 2 and 3 leave theirs to the
   * zr_exit of the main thread. */
  if (me < 2) THREAD_CHECK(zr_close(token) == 1);
  return 0;
}

int main(int argc, char** argv) {
  HANDLE threads[THREADS];
  int i;
  if (argc != 2) {
    printf("usage: wine_threads USER/PASSWORD@zrpg\n");
    return 2;
  }
  pg_hoststring = argv[1];
  halfway = CreateEventA(NULL, TRUE, FALSE, NULL);
  for (i = 0; i < THREADS; ++i)
    threads[i] = CreateThread(NULL, 0, work, (LPVOID)(INT_PTR)i, 0, NULL);
  WaitForMultipleObjects(THREADS, threads, TRUE, INFINITE);
  for (i = 0; i < THREADS; ++i) CloseHandle(threads[i]);
  CloseHandle(halfway);

  /* Nothing was recorded on this thread. */
  CHECK(zr_qern() == ZR_OK && strcmp(zr_qerr(), "OK") == 0);
  /* Four tokens were handed out, each once. */
  for (i = 1; i < THREADS; ++i) CHECK(token_of[i] != token_of[0]);
  /* And this thread's own query between them. */
  {
    int token = 0;
    CHECK(zr_init("wine-node", "", "ZR_IPC", &token) == 1);
    CHECK(zr_connect(token, "@zrwine") == 1);
    CHECK(zr_send(token, kRows) == 1);
    CHECK(zr_result(token, row, &row_status, &row_length, delimiter,
                    &delimiter_length) == 1);
    CHECK(row_is("id~name"));
  }
  /* zr_exit releases the two tokens still open. */
  zr_exit();
  CHECK(zr_startfetch(token_of[2]) == 0 && zr_qern() == ZR_BAD_TOKEN);

  failures += (int)thread_failures;
  if (failures) {
    printf("%d checks failed\n", failures);
    return 1;
  }
  printf("wine_threads: four threads, four tokens, each status its own\n");
  return 0;
}
