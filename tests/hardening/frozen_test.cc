// frozen_test.cc - a server that stops answering, and one that goes away
// under a cursor that fetches in chunks.
//
// Each database gets a private server of its own (tests/support/pg.sh or
// mariadb.sh, in a directory beside the suite's server).  Frozen: its
// processes are stopped with SIGSTOP, with ODBC_TIMEOUT_VALUE set, and each
// call's time is measured; a watchdog process sends SIGCONT after a bounded
// time whatever happens, so that a call the driver does not bound ends
// there.  Gone: the server is stopped while a chunked cursor still has rows
// to fetch; the result must never end as if it were complete.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "hardening_helpers.h"
#include "zorvel2.h"

namespace {

const int kTimeout = 2;   // ODBC_TIMEOUT_VALUE, seconds
const int kFrozen = 6;    // the watchdog's SIGCONT, seconds after the stop
const double kSlack = 3;  // what a bounded call may take beyond kTimeout

struct Server {
  const char* name;
  std::string script;  // pg.sh or mariadb.sh
  std::string dir;
  std::string user, password, database;
  std::string (*hoststring)(const Server&);
  std::string chunked;  // keywords for a cursor that fetches in chunks
  std::string numbers;  // a query of the numbers 1 to 300000
};

std::string PgHoststring(const Server& s) {
  return "DRIVER=PostgreSQL;Servername=" + s.dir +
         ";Port=5432;Database=" + s.database + ";UID=" + s.user +
         ";PWD=" + s.password;
}

std::string MariaHoststring(const Server& s) {
  return "DRIVER=MariaDB;SERVER=localhost;SOCKET=" + s.dir +
         "/mysqld.sock;DATABASE=" + s.database + ";UID=" + s.user +
         ";PWD=" + s.password;
}

void PrintTo(const Server& s, std::ostream* out) { *out << s.name; }

bool Script(const Server& s, const std::string& command) {
  std::string line = "sh " + s.script + " " + command + " " + s.dir;
  if (command == "start")
    line += " " + s.user + " " + s.password + " " + s.database;
  line += " >/dev/null";
  return system(line.c_str()) == 0;
}

int FirstNumber(const std::string& path) {
  std::ifstream in(path);
  int pid = 0;
  in >> pid;
  return pid;
}

// The server's processes: the one whose id the server wrote, and its
// children.
std::vector<pid_t> Processes(const Server& s) {
  pid_t main = std::string(s.name) == "Pg"
                   ? FirstNumber(s.dir + "/data/postmaster.pid")
                   : FirstNumber(s.dir + "/mysqld.pid");
  std::vector<pid_t> all;
  if (main <= 0) return all;
  all.push_back(main);
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    pid_t pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    int parent = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == main)
      all.push_back(pid);
  }
  if (proc) closedir(proc);
  return all;
}

// Stops the server's processes; a watchdog resumes them after kFrozen
// seconds, also when the test ends before it could.
class Freeze {
 public:
  explicit Freeze(const Server& s) : pids_(Processes(s)) {
    for (pid_t pid : pids_) kill(pid, SIGSTOP);
    watchdog_ = fork();
    if (watchdog_ == 0) {
      sleep(kFrozen);
      for (pid_t pid : pids_) kill(pid, SIGCONT);
      _exit(0);
    }
  }
  ~Freeze() {
    for (pid_t pid : pids_) kill(pid, SIGCONT);
    kill(watchdog_, SIGKILL);
    waitpid(watchdog_, nullptr, 0);
  }
  size_t count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
  pid_t watchdog_ = -1;
};

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

template <typename Call>
double Seconds(Call call) {
  double start = Now();
  call();
  return Now() - start;
}

int Token() {
  int token = 0;
  EXPECT_EQ(1, zr_init("node", "", "", &token));
  return token;
}

// Each test on a server of its own, in a directory named after the test and
// the process (a second run of the suite on the same tree runs its own).
class Servers : public testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    server_ = GetParam();
    const char* test =
        testing::UnitTest::GetInstance()->current_test_info()->name();
    server_.dir +=
        "-" + std::string(test).substr(0, 6) + "-" + std::to_string(getpid());
    setenv("ODBC_TIMEOUT_VALUE", std::to_string(kTimeout).c_str(), 1);
    ASSERT_TRUE(Script(server_, "start"));
  }
  void TearDown() override {
    zr_exit();
    Script(server_, "stop");
  }
  std::string Hoststring() const { return server_.hoststring(server_); }
  // A token on a chunked cursor of the numbers query with its first 150 rows
  // read, so that the driver asks the server for more at row 201.
  void OpenChunkedCursor(int* cursor) {
    *cursor = Token();
    ASSERT_EQ(
        1, zr_connect(*cursor, (Hoststring() + ";" + server_.chunked).c_str()))
        << zr_qerr();
    ASSERT_EQ(1, zr_send(*cursor, server_.numbers.c_str())) << zr_qerr();
    for (int i = 1; i <= 150; ++i)
      ASSERT_EQ(std::to_string(i), Fetch(*cursor).text);
  }

  Server server_;
};

// What each call took on a frozen server, for the record; a call the driver
// bounds ends within the timeout and its slack.
TEST_P(Servers, FrozenServerTimes) {
  const Server& s = server_;
  // Connected before the freeze: a statement, and a chunked cursor with
  // 150 of its rows read (the driver asks the server for more at 201).
  int statement = Token();
  ASSERT_EQ(1, zr_connect(statement, Hoststring().c_str())) << zr_qerr();
  int cursor = 0;
  ASSERT_NO_FATAL_FAILURE(OpenChunkedCursor(&cursor));
  int odbc2 = Token();
  int odbc3 = Token();

  struct Measure {
    const char* call;
    double seconds;
    int status;
  };
  std::vector<Measure> measured;
  // Each call on a server frozen afresh.
  auto frozen = [&](const char* call, auto work) {
    Freeze freeze(s);
    ASSERT_GE(freeze.count(), 1u);
    double seconds = Seconds(work);
    measured.push_back({call, seconds, zr_qern()});
  };
  frozen("zr_connect, ODBC 2",
         [&] { zr_connect(odbc2, Hoststring().c_str()); });
  frozen("zr_connect, ODBC 3", [&] {
    zr_connect(odbc3, (Hoststring() + ";ODBC_VERSION=ODBC3").c_str());
  });
  frozen("zr_send", [&] {
    if (zr_send(statement, "SELECT 1")) Result(statement);
  });
  frozen("zr_fetch, chunked", [&] {
    for (int i = 151; i <= 400; ++i)
      if (Fetch(cursor).row_status != ZR_ROW) break;
  });
  for (const Measure& m : measured) {
    printf("%s frozen, ODBC_TIMEOUT_VALUE=%d: %s took %.1f s (status %d)\n",
           s.name, kTimeout, m.call, m.seconds, m.status);
    RecordProperty(std::string(s.name) + " " + m.call,
                   std::to_string(m.seconds));
    // Bounded by the watchdog in every case.
    EXPECT_LT(m.seconds, kFrozen + kSlack) << m.call;
  }
  // psqlODBC bounds the connect by the login timeout in both versions.
  if (std::string(s.name) == "Pg") {
    EXPECT_LT(measured[0].seconds, kTimeout + kSlack);
    EXPECT_LT(measured[1].seconds, kTimeout + kSlack);
  }
}

// A chunked cursor whose server goes away: the fetch that needs the server
// fails, and every one after it fails too, until the next statement.  On
// PostgreSQL only: Connector/ODBC 3.1 reads the whole result at execution
// here (its OPTION flag for streaming changed nothing).
class ChunkedServers : public Servers {};

TEST_P(ChunkedServers, LostResultNeverEndsAsComplete) {
  const Server& s = server_;
  int cursor = 0;
  ASSERT_NO_FATAL_FAILURE(OpenChunkedCursor(&cursor));
  ASSERT_TRUE(Script(s, "stop"));
  int rows = 150;
  RowAnswer answer;
  for (;;) {
    answer = Fetch(cursor);
    if (answer.row_status != ZR_ROW) break;
    ++rows;
  }
  ASSERT_LT(rows, 300000) << "the driver had read the whole result";
  EXPECT_EQ(ZR_ROW_FAILED, answer.row_status) << rows << " rows";
  EXPECT_EQ(ZR_ODBC_ERROR, answer.status);
  for (int i = 0; i < 3; ++i) {
    RowAnswer again = Fetch(cursor);
    EXPECT_EQ(ZR_ROW_FAILED, again.row_status);
    EXPECT_EQ(ZR_ODBC_ERROR, again.status);
    EXPECT_STREQ("the rest of the result was lost when a fetch failed",
                 zr_qerr());
  }
  printf("%s gone after 150 rows: %d rows came, then the fetch failed\n",
         s.name, rows);
}

Server Pg() {
  return {"Pg",
          ZR_PG_SH,
          std::string(ZR_PG_SOCKET_DIR) + "-frozen",
          ZR_PG_USER,
          ZR_PG_PASSWORD,
          ZR_PG_DATABASE,
          PgHoststring,
          "UseDeclareFetch=1;Fetch=100",
          "SELECT generate_series(1, 300000) AS n"};
}

Server Maria() {
  return {"Maria",
          ZR_MARIA_SH,
          std::string(ZR_MARIA_DIR) + "-frozen",
          ZR_MARIA_USER,
          ZR_MARIA_PASSWORD,
          ZR_MARIA_DATABASE,
          MariaHoststring,
          "OPTION=1048576",
          "SELECT seq AS n FROM seq_1_to_300000"};
}

std::string Named(const testing::TestParamInfo<Server>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Databases, Servers, testing::Values(Pg(), Maria()),
                         Named);
INSTANTIATE_TEST_SUITE_P(Databases, ChunkedServers, testing::Values(Pg()),
                         Named);

}  // namespace
