// stress_test.cc - eight threads on tokens of their own, on SQLite (a
// database each), PostgreSQL and MariaDB at once: connects, statements,
// whole results, deliberate failures and closes, every row, status and text
// checked by the thread that made the call, while one more thread keeps
// taking and giving back tokens.  Run once quiet and once with every trace
// switch on, whose every line must come out whole, well formed and at its
// thread's depth, one entry line for each call made.
//
// ZR_STRESS_CYCLES sets the cycles per thread (default 120, about 2,500
// calls per thread; the traced run makes a third of them).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "odbc_direct.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

enum { kWorkers = 8, kRows = 10 };

int Cycles() {
  const char* text = getenv("ZR_STRESS_CYCLES");
  const int cycles = text ? atoi(text) : 0;
  return cycles > 0 ? cycles : 120;
}

// The tokens the workers hold now, so that the hand-out thread can tell
// that it is never given one of them.
std::atomic<int> held[kWorkers];
std::atomic<bool> workers_done{false};

// What one thread did and found: its calls by name, the rows it read
// back, and its first few faults as text.
struct Tally {
  std::string who;
  std::map<std::string, long> calls;
  std::vector<std::string> faults;
  long rows = 0;

  void Fault(const std::string& what) {
    if (faults.size() < 5) faults.push_back(who + ": " + what);
  }
  // A call's answer, with this thread's status and text after it.
  bool Ok(const char* call, int answer) {
    ++calls[call];
    if (answer == 1 && zr_qern() == ZR_OK && strcmp(zr_qerr(), "OK") == 0)
      return true;
    Fault(std::string(call) + " answered " + std::to_string(answer) +
          ", status " + std::to_string(zr_qern()) + " " + zr_qerr());
    return false;
  }
};

struct Worker {
  int index = 0;
  std::string connection;
  std::string table;
  bool failing = false;  // sends a statement that does not parse
  Tally tally;
};

thread_local char row[ROW_BUFFER_SIZE];

// zr_result or zr_fetch into this thread's buffer: the answer, the row
// status and the row.
struct Answer {
  int answer;
  int status;
  std::string text;
};
template <typename Call>
Answer RowCall(Call call, int token) {
  char delimiter[3];
  int status = 99, length = -1, delimiter_length = -1;
  const int answer =
      call(token, row, &status, &length, delimiter, &delimiter_length);
  std::string text;
  if (status == ZR_ROW && length >= 0 && length < ROW_BUFFER_SIZE)
    text.assign(row, static_cast<size_t>(length));
  return {answer, status, text};
}

std::string Value(int worker, int cycle, int id) {
  return "w" + std::to_string(worker) + "-c" + std::to_string(cycle) + "-r" +
         std::to_string(id);
}

// A statement without a result set: its row count as zr_result gives it.
void Count(Tally& t, int token, const std::string& sql, const char* expected) {
  if (!t.Ok("zr_send", zr_send(token, sql.c_str()))) return;
  Answer a = RowCall(zr_result, token);
  if (!t.Ok("zr_result", a.answer)) return;
  if (expected && (a.status != ZR_ROW || a.text != expected))
    t.Fault(sql + ": row count \"" + a.text + "\", expected " + expected);
}

// The whole result of the cycle's rows, byte for byte.
void ReadBack(Worker& w, int token, int cycle) {
  Tally& t = w.tally;
  const std::string sql =
      "select id, name, note from " + w.table + " order by id";
  if (!t.Ok("zr_send", zr_send(token, sql.c_str()))) return;
  Answer header = RowCall(zr_result, token);
  if (!t.Ok("zr_result", header.answer)) return;
  if (header.text != "id~name~note") t.Fault("header \"" + header.text + "\"");
  for (int id = 1; id <= kRows + 1; ++id) {
    Answer a = RowCall(zr_fetch, token);
    if (!t.Ok("zr_fetch", a.answer)) return;
    if (id == kRows + 1) {
      if (a.status != ZR_NO_ROW) t.Fault("a row beyond the last");
      return;
    }
    const std::string expected =
        std::to_string(id) + "~" + Value(w.index, cycle, id) + "~" +
        (id <= 3 ? "updated" : "n" + std::to_string(id));
    if (a.status != ZR_ROW || a.text != expected)
      t.Fault("row \"" + a.text + "\", expected \"" + expected + "\"");
    ++t.rows;
  }
}

// A statement that does not parse: zr_send defers the failure, zr_result
// reports it with the driver's words, and this thread's register holds it.
void FailOnPurpose(Tally& t, int token) {
  ++t.calls["zr_send"];
  if (zr_send(token, "selec 1 frm nowhere") != 1)
    t.Fault("the failing statement was not deferred");
  Answer a = RowCall(zr_result, token);
  ++t.calls["zr_result"];
  std::string text = zr_qerr();
  for (char& c : text) c = static_cast<char>(tolower(c));
  if (a.answer != 0 || a.status != ZR_ROW_FAILED ||
      zr_qern() != ZR_ODBC_ERROR || text.find("syntax") == std::string::npos)
    t.Fault("the failure came back as " + std::to_string(a.answer) + "/" +
            std::to_string(a.status) + ", status " + std::to_string(zr_qern()) +
            " " + zr_qerr());
}

void Work(Worker* w, int cycles) {
  Tally& t = w->tally;
  int token = 0;
  for (int cycle = 0; cycle < cycles && t.faults.empty(); ++cycle) {
    if (cycle % 6 == 0) {
      int got = 0;
      if (!t.Ok("zr_init", zr_init("node", "", "ZR_IPC", &got))) return;
      held[w->index] = token = got;
      if (!t.Ok("zr_connect", zr_connect(token, w->connection.c_str()))) return;
      Count(t, token,
            "create table " + w->table +
                " (id integer, name varchar(40), note varchar(40))",
            nullptr);
    }
    std::string insert = "insert into " + w->table + " values ";
    for (int id = 1; id <= kRows; ++id)
      insert += std::string(id > 1 ? ", " : "") + "(" + std::to_string(id) +
                ", '" + Value(w->index, cycle, id) + "', 'n" +
                std::to_string(id) + "')";
    Count(t, token, insert, "10");
    Count(t, token,
          "update " + w->table + " set note = 'updated' where id <= 3", "3");
    if (w->failing) FailOnPurpose(t, token);
    ReadBack(*w, token, cycle);
    Count(t, token, "delete from " + w->table, "10");
    if (cycle % 6 == 5 || cycle == cycles - 1) {
      Count(t, token, "drop table " + w->table, nullptr);
      held[w->index] = 0;
      if (!t.Ok("zr_close", zr_close(token))) return;
    }
  }
}

// Takes and gives back tokens while the workers run; none of them may be
// a token a worker holds.  (A token given back may be a worker's at once,
// so it is not called again.)
void HandOut(Tally* t) {
  while (!workers_done && t->faults.empty()) {
    int token = 0;
    if (!t->Ok("zr_init", zr_init("node", "", "ZR_IPC", &token))) return;
    for (const std::atomic<int>& other : held)
      if (other == token)
        t->Fault("token " + std::to_string(token) + " is a worker's");
    if (!t->Ok("zr_tog_comp", zr_tog_comp(token))) return;
    if (!t->Ok("zr_close", zr_close(token))) return;
    ++t->calls["zr_tog_comp"];
    if (zr_tog_comp(0) != 0 || zr_qern() != ZR_BAD_TOKEN ||
        strcmp(zr_qerr(), "Invalid server token") != 0)
      t->Fault("token 0 was not refused");
  }
}

// Runs the eight workers for cycles each and the hand-out thread, a test
// failure for each fault they found; answers the calls made, by name.
std::map<std::string, long> Stress(int cycles) {
  Worker workers[kWorkers];
  const std::string pid = std::to_string(getpid());
  for (int i = 0; i < kWorkers; ++i) {
    Worker& w = workers[i];
    w.index = i;
    w.tally.who = "worker " + std::to_string(i);
    w.failing = i % 2 == 1;
    // A table of this process's own, made at each connect and dropped
    // before each close.
    w.table = "stress_" + pid + "_" + std::to_string(i);
    switch (i % 3) {
      case 0:
        w.connection =
            SqliteConnection(FreshSqliteDb(std::to_string(i).c_str()));
        break;
      case 1:
        w.connection = PgConnection();
        break;
      default:
        w.connection = MariaConnection();
    }
    held[i] = 0;
  }
  workers_done = false;
  Tally hand_out;
  hand_out.who = "hand-out";
  std::thread hand_out_thread(HandOut, &hand_out);
  std::vector<std::thread> threads;
  for (Worker& w : workers) threads.emplace_back(Work, &w, cycles);
  for (std::thread& thread : threads) thread.join();
  workers_done = true;
  hand_out_thread.join();

  std::map<std::string, long> calls = hand_out.calls;
  for (const std::string& fault : hand_out.faults) ADD_FAILURE() << fault;
  EXPECT_GT(hand_out.calls["zr_init"], 0);
  for (const Worker& w : workers) {
    for (const std::string& fault : w.tally.faults) ADD_FAILURE() << fault;
    EXPECT_EQ(w.tally.rows, static_cast<long>(cycles) * kRows) << w.tally.who;
    for (const auto& call : w.tally.calls) calls[call.first] += call.second;
  }
  return calls;
}

TEST(Stress, EightThreadsOnThreeDatabases) {
  const std::map<std::string, long> calls = Stress(Cycles());
  long total = 0;
  for (const auto& call : calls) total += call.second;
  EXPECT_GT(total, static_cast<long>(kWorkers) * Cycles() * 20);
}

// The form of every line the stress workload traces, found by the text it
// begins with, and its indentation: the entry and exit lines of the calls
// at depth 0, those of the steps and the calls' own lines at depth 1, the
// steps' lines at depth 2.
struct LineForm {
  const char* start;
  int depth;
  const char* rest;  // a pattern for the text after start
};
const LineForm kForms[] = {
    {"ZORVEL Library Version: ", 0, "zrl3B3intel_nt"},
    {"Entering zr_", 0, "(init|connect|send|result|fetch|close|tog_comp)"},
    {"Entering zr_", 1,
     "(init_op|get_driver_version|check_adminspecial|"
     "get_row)"},
    {"Leaving  zr_", 0,
     "init \\(OK\\)|connect \\(OK\\)|send \\(OK\\)( pending error)?|"
     "result \\((OK|ERR_ODBCLB)\\)|fetch \\(OK( - no data)?\\)|close|"
     "tog_comp \\((OK|ERR=invalid token number)\\)"},
    {"Leaving  zr_", 1, "(init_op|get_driver_version) \\(OK\\)|get_row"},
    {"Leaving  check_adminspecial (OK)", 1, ""},
    {"Node[", 1, "\\d+\\]: node"},
    {"Daemon path[", 1, "\\d+\\]: "},
    {"IPC envvar[", 1, "\\d+\\]: ZR_IPC"},
    {"Hoststring[", 1, "\\d+\\]: DRIVER=[^\\[\\]]*"},
    {"Connection string[", 1, "\\d+\\]: DRIVER=[^\\[\\]]*"},
    {"Returned Connection string[", 1, "\\d+\\]: (DRIVER|DSN)=[^\\[\\]]*"},
    {"Send[", 1,
     "\\d+\\]: (create table stress_\\d+_\\d \\(id integer, name "
     "varchar\\(40\\), note varchar\\(40\\)\\)|insert into stress_\\d+_\\d "
     "values \\(1, 'w\\d-c\\d+-r1', 'n1'\\)(, \\(\\d+, 'w\\d-c\\d+-r\\d+', "
     "'n\\d+'\\)){9}|update stress_\\d+_\\d set note = 'updated' where id "
     "<= 3|selec 1 frm nowhere|select id, name, note from stress_\\d+_\\d "
     "order by id|delete from stress_\\d+_\\d|drop table stress_\\d+_\\d)"},
    {"Number of Columns[", 1, "\\d+\\]: (0|3)"},
    {"Number of Rows[", 1, "\\d+\\]: -?\\d+"},
    {"Results[", 1, "\\d+\\]: id~name~note"},
    {"Fetch[", 1, "\\d+\\]: \\d+~w\\d-c\\d+-r\\d+~(updated|n\\d+)"},
    {"ODBC DBMS ", 1, "(Name|Version): [^:]*"},
    {"ODBC Driver N", 1, "ame: [^:]*"},
    {"ODBC Driver V", 1, "ersion: [^:]*"},
    {"Selecting version ODBC2 for driver", 2, ""},
    {"ODBC driver version: 0", 2, ""},
    {"AdminSpecial test: 0", 2, ""},
    {"ODBC Driver Manager", 2, "( Version| Conformance Version)?: [^:]*"},
    {"Column: ", 2,
     "(\\d+|w\\d-c\\d+-r\\d+|n\\d+|updated|id|name|note) \\[\\d+\\]"},
};

// Whether line has one of the forms, at its depth.
bool WellFormed(const std::string& line, const std::vector<std::regex>& rests) {
  const size_t text = line.find_first_not_of(' ');
  if (text == std::string::npos || text % 3 != 0) return false;
  const int depth = static_cast<int>(text / 3);
  for (size_t i = 0; i < sizeof kForms / sizeof kForms[0]; ++i) {
    const LineForm& form = kForms[i];
    const size_t length = strlen(form.start);
    if (form.depth != depth || line.compare(text, length, form.start) != 0)
      continue;
    if (std::regex_match(line.begin() + static_cast<long>(text + length),
                         line.end(), rests[i]))
      return true;
  }
  return false;
}

// A line's shape: every run of digits as one 9.  The lines of a run have
// a few hundred shapes; each is matched against its form once.
void ShapeOf(const std::string& line, std::string* shape) {
  shape->clear();
  for (size_t i = 0; i < line.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (!digit || shape->empty() || shape->back() != '9' ||
        !(line[i - 1] >= '0' && line[i - 1] <= '9'))
      shape->push_back(digit ? '9' : line[i]);
  }
}

// A third of the cycles: enough lines of every kind from every thread at
// once, each matched against its form.
TEST(Stress, EveryTraceLineWholeAtItsThreadsDepth) {
  for (int i = TRACE_CALLS; i <= TRACE_VERSIONS; ++i) zr_traceon(i);
  std::map<std::string, long> calls;
  Output o = Traced([&] { calls = Stress(Cycles() / 3 + 1); });
  zr_traceoff();
  std::vector<std::regex> rests;
  for (const LineForm& form : kForms) rests.emplace_back(form.rest);
  std::set<std::string, std::less<>> good_shapes;
  std::map<std::string, long, std::less<>> entries;
  for (const auto& call : calls) entries[call.first] = 0;
  std::string shape;
  shape.reserve(ROW_BUFFER_SIZE);
  int bad = 0;
  for (const std::string& line : o.err) {
    ShapeOf(line, &shape);
    if (good_shapes.find(shape) == good_shapes.end()) {
      if (WellFormed(line, rests))
        good_shapes.insert(shape);
      else if (++bad <= 10)
        ADD_FAILURE() << "trace line: \"" << line << "\"";
    }
    if (line.compare(0, 12, "Entering zr_") == 0) {
      auto entry = entries.find(std::string_view(line).substr(9));
      if (entry == entries.end())
        ADD_FAILURE() << "an entry line of no call made: " << line;
      else
        ++entry->second;
    }
  }
  EXPECT_EQ(bad, 0) << "of " << o.err.size() << " lines";
  // One entry line for each call, none lost and none made of two.
  for (const auto& call : calls)
    EXPECT_EQ(entries[call.first], call.second) << call.first;
  // Diagnostic records on standard output: each header line whole.
  const std::regex header(
      "Error diagnostics for \\w+: SQL_(ERROR|SUCCESS_WITH_INFO) "
      "\\(state code text\\)");
  long headers = 0;
  for (const std::string& line : o.out)
    if (line.compare(0, 17, "Error diagnostics") == 0) {
      ++headers;
      EXPECT_TRUE(std::regex_match(line, header)) << line;
    } else if (line.find("Error diagnostics") != std::string::npos) {
      ADD_FAILURE() << "diagnostic line: " << line;
    }
  EXPECT_GT(headers, 0);
}

// A line longer than the library's line buffer, with more pieces than
// it holds at once (the masked echo of a long hoststring with many
// passwords), is written in several writes: those of one line may not
// meet another thread's lines in between.
TEST(Stress, LongMaskedLinesOfThreadsNeverMeet) {
  std::string hoststring;
  for (int i = 0; i < 400; ++i)
    hoststring += "KEY" + std::to_string(i) + "=value;PWD=secret" +
                  std::to_string(i) + ";";
  auto connects = [&hoststring](int count) {
    for (int i = 0; i < count; ++i) {
      int token = 0;
      if (!zr_init("node", "", "", &token)) return;
      zr_connect(token, hoststring.c_str());  // refused: too long
      zr_close(token);
    }
  };
  zr_traceon(TRACE_DATA);
  const Output alone = Traced([&] { connects(1); });
  ASSERT_EQ(CountLines(alone.err, "Hoststring["), 1);
  std::string expected;
  for (const std::string& line : alone.err)
    if (line.compare(0, 11, "Hoststring[") == 0)
      expected = line.substr(line.find(']'));
  ASSERT_GT(expected.size(), 8000u);
  enum { kThreads = 8, kEach = 25 };
  const Output together = Traced([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(connects, kEach);
    for (std::thread& thread : threads) thread.join();
  });
  zr_traceoff();
  auto starts = [](const std::string& line, const char* start) {
    return line.compare(0, strlen(start), start) == 0;
  };
  int whole = 0, other = 0;
  for (const std::string& line : together.err) {
    if (starts(line, "Hoststring[") && line.substr(line.find(']')) == expected)
      ++whole;
    else if (!starts(line, "Node[") && !starts(line, "Daemon path[") &&
             !starts(line, "IPC envvar[") &&
             !starts(line, "ODBC driver version: ") &&
             !starts(line, "AdminSpecial test: ") && ++other <= 5)
      ADD_FAILURE() << "a line made of pieces of others: "
                    << line.substr(0, 120) << "...";
  }
  EXPECT_EQ(whole, kThreads * kEach);
}

}  // namespace
