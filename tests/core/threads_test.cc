// threads_test.cc - the library under threads: the status register and the
// texts handed back are each thread's own, the trace switches the process's
// and the trace depth the thread's; the hand-out gives every token once and
// the start-up runs once; the registers and the driver manager's tracing
// stay whole; zr_exit waits for the calls running on other threads, refuses
// those that begin while it waits and holds zr_init back until it is done.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internals.h"
#include "odbc_direct.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

// Runs work(i) on n threads at once and joins them.
template <typename Work>
void OnThreads(int n, Work work) {
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) threads.emplace_back(work, i);
  for (std::thread& thread : threads) thread.join();
}

// Steps that threads take in a given order: Await(n) returns once step n
// has been reached, Reach(n) reaches it.
class Steps {
 public:
  void Reach(int step) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = step;
    changed_.notify_all();
  }
  void Await(int step) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return step_ >= step; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int step_ = 0;
};

int NewToken() {
  int token = 0;
  EXPECT_EQ(zr_init("node", "", "ZR_IPC", &token), 1) << zr_qern();
  return token;
}

int Connected(const std::string& hoststring) {
  const int token = NewToken();
  EXPECT_EQ(zr_connect(token, hoststring.c_str()), 1) << zr_qerr();
  return token;
}

// zr_result of the last statement: its answer and row status.
int Result(int token, int* row_status) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int length = 0, delimiter_length = 0;
  return zr_result(token, row, row_status, &length, delimiter,
                   &delimiter_length);
}

// One statement straight through plain ODBC on an open session.
void DirectStatement(const DirectSession& session, const char* sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, session.dbc(), &statement),
            SQL_SUCCESS);
  EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(
      statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)))
      << sql;
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// ---- The status register and the texts ------------------------------------

TEST(Threads, StatusAndTextsAreEachThreadsOwn) {
  const std::string db = SqliteConnection(FreshSqliteDb());
  Steps steps;
  const char* failed_text = nullptr;
  const char* other_version = nullptr;
  std::thread failing([&] {
    const int token = Connected(db);
    ASSERT_EQ(zr_send(token, "select * from no_such_table"), 1);
    int row_status = 0;
    EXPECT_EQ(Result(token, &row_status), 0);
    failed_text = zr_qerr();
    EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
    EXPECT_NE(std::string(failed_text).find("no_such_table"), std::string::npos)
        << failed_text;
    steps.Reach(1);
    steps.Await(2);
    // The other thread's calls changed nothing of this thread's: the same
    // outcome, the same text at the same address.
    EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
    EXPECT_EQ(zr_qerr(), failed_text);
    EXPECT_NE(std::string(failed_text).find("no_such_table"), std::string::npos)
        << failed_text;
    // A version text of its own.
    EXPECT_NE(zr_server_vsn(token), other_version);
    EXPECT_EQ(zr_close(token), 1);
    steps.Reach(3);
  });
  std::thread succeeding([&] {
    steps.Await(1);
    // A new thread starts with the register as at load.
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_STREQ(zr_qerr(), "OK");
    EXPECT_EQ(zr_send(999, "select 1"), 0);
    EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
    EXPECT_EQ(zr_init("node", "", nullptr, nullptr), 0);
    EXPECT_STREQ(zr_qerr(), "Unknown error number : -7\n");
    EXPECT_NE(zr_qerr(), failed_text);  // an error_text of its own
    const int token = Connected(db);
    other_version = zr_server_vsn(token);
    const std::string version = other_version;
    EXPECT_NE(version, " ");
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_STREQ(zr_qerr(), "OK");
    steps.Reach(2);
    steps.Await(3);
    // The other thread's zr_server_vsn wrote its own text, not this one.
    EXPECT_EQ(std::string(other_version), version);
    EXPECT_EQ(zr_close(token), 1);
  });
  failing.join();
  succeeding.join();
  // Nothing recorded on this thread.
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_STREQ(zr_qerr(), "OK");
}

// ---- Hand-out and start-up -------------------------------------------------

TEST(Threads, EveryTokenIsHandedOutOnce) {
  std::vector<int> got[8];
  OnThreads(8, [&](int i) {
    for (;;) {
      int token = 0;
      if (zr_init("node", "", "ZR_IPC", &token) != 1) {
        EXPECT_EQ(zr_qern(), ZR_TOO_MANY_TOKENS);
        EXPECT_STREQ(zr_qerr(), "Too many SQL connection");
        EXPECT_EQ(token, -1);
        return;
      }
      EXPECT_EQ(zr_qern(), ZR_OK);
      got[i].push_back(token);
    }
  });
  std::set<int> tokens;
  size_t count = 0;
  for (const std::vector<int>& list : got) {
    tokens.insert(list.begin(), list.end());
    count += list.size();
  }
  EXPECT_EQ(count, 255u);
  ASSERT_EQ(tokens.size(), 255u);
  EXPECT_EQ(*tokens.begin(), 1);
  EXPECT_EQ(*tokens.rbegin(), 255);
  // Given back at once, by the threads that hold them.
  OnThreads(8, [&](int i) {
    for (int token : got[i]) EXPECT_EQ(zr_close(token), 1) << token;
  });
  for (int token = 1; token <= 255; ++token)
    EXPECT_EQ(zr_test::Slot(token).state, TOKEN_FREE) << token;
  EXPECT_EQ(NewToken(), 1);
}

TEST(Threads, StartUpRunsOnceForInitsAtOnce) {
  setenv("ODBC_LIBRARY_TRACE", "4", 1);
  setenv("ODBC_TIMEOUT_VALUE", "30", 1);
  Output o = Traced([] {
    OnThreads(8, [](int) {
      for (int i = 0; i < 4; ++i) NewToken();
    });
  });
  EXPECT_EQ(o.err,
            (Lines{std::string("ZORVEL Library Version: ") + zr_version()}));
  EXPECT_EQ(zr_test::State().timeout_value, 30);
  EXPECT_EQ(zr_test::State().first_init, 0);
  EXPECT_EQ(zr_test::State().handing_out, 0);
}

// ---- The trace --------------------------------------------------------------

TEST(Threads, SwitchesAreTheProcesssAndTheDepthIsTheThreads) {
  zr_test::State().trace_depth = 2;
  Output o = Traced([] {
    std::thread other([] {
      zr_traceon(TRACE_CALLS);
      NewToken();
    });
    other.join();
  });
  // The other thread's lines at its own depth, 0; the switch it set is on
  // here too, and its reset of the depth left this thread's alone.
  EXPECT_EQ(o.err, (Lines{"Entering zr_init", "Leaving  zr_init (OK)"}));
  EXPECT_EQ(zr_test::State().trace_depth, 2);
  o = Traced([] { zr_tog_comp(1); });
  EXPECT_EQ(o.err, (Lines{"      Entering zr_tog_comp",
                          "      Leaving  zr_tog_comp (OK)"}));
}

// ---- Registers and the driver manager's tracing -----------------------------

TEST(Threads, RegistersHoldOneWholeText) {
  OnThreads(4, [](int i) {
    const std::string text(300, static_cast<char>('a' + i));
    for (int n = 0; n < 500; ++n) {
      if (n % 2)
        zr_set_synonym(text.c_str());
      else
        ZRHSTR(text.data(), static_cast<int>(text.size()));
    }
  });
  for (const char* stored :
       {zr_test::State().synonym_text, zr_test::State().hoststring_text}) {
    const std::string text = stored;
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text, std::string(256, text[0]));
  }
}

TEST(Threads, DriverTracingFlagAndDriverManagerAgree) {
  const std::string trace = TestFileOf("core", ".sql.log");
  unlink(trace.c_str());
  setenv("ODBC_DRIVER_TRACE_FILE", trace.c_str(), 1);
  const std::string db = SqliteConnection(FreshSqliteDb());
  int tokens[4];
  for (int& token : tokens) token = Connected(db);
  ASSERT_EQ(zr_test::State().driver_tracing, 1);
  OnThreads(4, [&](int i) {
    for (int n = 0; n < 25; ++n) EXPECT_EQ(zr_tog_trace(tokens[i]), 1);
  });
  // 100 toggles: on, as before, in the flag and in the driver manager.
  EXPECT_EQ(zr_test::State().driver_tracing, 1);
  ASSERT_EQ(zr_send(tokens[0], "select 'while_on'"), 1);
  ASSERT_EQ(zr_tog_trace(tokens[1]), 1);
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  ASSERT_EQ(zr_send(tokens[0], "select 'while_off'"), 1);
  const std::string text = ReadFile(trace);
  EXPECT_EQ(Count(text, "select 'while_on'"), 1);
  EXPECT_EQ(Count(text, "while_off"), 0);
}

// ---- zr_exit with other threads inside calls -------------------------------

int Acquired(int& field) { return __atomic_load_n(&field, __ATOMIC_ACQUIRE); }

// A statement held in the driver by a SQLite lock that the test holds: the
// call returns only once the test lets go.  Meanwhile zr_exit waits for it,
// a call that begins is refused, and zr_init waits for the end of the exit.
TEST(Threads, ExitWaitsForRunningCallsAndHoldsInitBack) {
  const std::string path = FreshSqliteDb();
  ASSERT_TRUE(DirectExec(SqliteConnection(path), {"create table t (x)"}));
  // A token for a call that begins while zr_exit waits, and one whose
  // statement waits for the lock.
  const int idle = Connected(SqliteConnection(path));
  const int waiting = Connected(SqliteConnection(path) + ";Timeout=60000");
  DirectSession holder(SqliteConnection(path));
  ASSERT_TRUE(holder.open());
  DirectStatement(holder, "begin exclusive");
  std::atomic<int> order{0};
  int send_done = 0, exit_done = 0, init_done = 0;
  std::thread blocked([&] {
    EXPECT_EQ(zr_send(waiting, "insert into t values (1)"), 1);
    send_done = ++order;
    EXPECT_EQ(zr_qern(), ZR_OK);
  });
  while (Acquired(zr_test::Slot(waiting).in_call) == 0)
    std::this_thread::yield();
  std::thread exiting([&] {
    zr_exit();
    exit_done = ++order;
    EXPECT_EQ(zr_qern(), ZR_OK);  // that of its last close
  });
  while (Acquired(zr_test::State().initialised) != PERIOD_ENDING)
    std::this_thread::yield();
  std::thread initing([&] {
    int token = 0;
    EXPECT_EQ(zr_init("node", "", "ZR_IPC", &token), 1);
    init_done = ++order;
    // A token of the new period: the exit had released both.
    EXPECT_EQ(token, 1);
    EXPECT_EQ(zr_close(token), 1);
  });
  zr_traceon(TRACE_CALLS);
  Output o = Traced([&] {
    int row_status = 0;
    EXPECT_EQ(Result(idle, &row_status), 0);
    EXPECT_EQ(row_status, ZR_ROW_TOKEN);
  });
  zr_traceoff();
  EXPECT_EQ(o.err, (Lines{"Entering zr_result",
                          "Leaving  zr_result (ERR=not initialised)"}));
  EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
  // Still held: nothing has returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(order.load(), 0);
  DirectStatement(holder, "rollback");
  blocked.join();
  exiting.join();
  initing.join();
  EXPECT_EQ(send_done, 1);
  EXPECT_GT(exit_done, send_done);
  EXPECT_GT(init_done, send_done);
  EXPECT_EQ(zr_test::State().initialised, PERIOD_OPEN);
  for (int token = 1; token <= TOKEN_LAST; ++token) {
    EXPECT_EQ(zr_test::Slot(token).state, TOKEN_FREE) << token;
    EXPECT_EQ(zr_test::Slot(token).in_call, 0) << token;
  }
}

TEST(Threads, SecondExitWaitsForTheFirst) {
  NewToken();
  std::atomic<int> returned{0};
  OnThreads(4, [&](int) {
    zr_exit();
    // Whichever ended the period, it is over for every caller.
    EXPECT_EQ(Acquired(zr_test::State().initialised), PERIOD_NONE);
    ++returned;
  });
  EXPECT_EQ(returned.load(), 4);
  EXPECT_EQ(zr_test::Slot(1).state, TOKEN_FREE);
}

}  // namespace
