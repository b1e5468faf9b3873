// status_test.cc - the status register, zr_qern and zr_qerr, and the token
// preamble that every token operation runs before its work.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <functional>
#include <string>

#include "internals.h"
#include "trace_helpers.h"

namespace {

TEST(Status, BeforeAnyInitNumberIsZeroAndTextOk) {
  EXPECT_EQ(zr_qern(), 0);
  EXPECT_STREQ(zr_qerr(), "OK");
}

TEST(Status, SetStatusAnswersOneExactlyForZero) {
  const struct {
    int number, detail, answer;
  } cases[] = {{0, 0, 1}, {-5, 7, 0},      {-4, 0, 0}, {1, 0, 0},
               {7, 3, 0}, {INT_MAX, 0, 0}, {0, 15, 1}, {INT_MIN, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(zr_set_status(c.number, c.detail), c.answer) << c.number;
    EXPECT_EQ(zr_test::State().status_number, c.number);
    EXPECT_EQ(zr_test::State().status_detail, c.detail);
  }
}

// expected null: the answer is error_text, the driver's words.
struct QerrCase {
  int number;
  int detail;
  const char* expected;
};

const QerrCase kQerrCases[] = {
    {0, 0, "OK"},
    {-2, 0, "No data yet"},
    {-4, 0, "Invalid server token"},
    {-6, 0, "Too many SQL connection"},
    {-5, 7, nullptr},
    {-5, 12, nullptr},
    {-5, 14, nullptr},
    {-5, 15, nullptr},
    {-5, 0, "ODBC Library error"},
    {-5, 1, "ODBC Library error"},
    {-5, 2, "ODBC Library error"},
    {-5, 4, "ODBC Library error"},
    {-5, 13, "ODBC Library error"},
    {-5, 16, "ODBC Library error"},
    {-5, 17, "ODBC Library error"},
    {-7, 0, "Unknown error number : -7\n"},
    {-9, 15, "Unknown error number : -9\n"},
    {-1, 0, "Unknown error number : -1\n"},
    {3, 0, "Unknown error number : 3\n"},
    {INT_MIN, 0, "Unknown error number : -2147483648\n"},
};

TEST(Status, QerrTextByNumberAndDetail) {
  for (const QerrCase& c : kQerrCases) {
    SCOPED_TRACE(testing::Message() << c.number << "/" << c.detail);
    strcpy(zr_test::State().error_text, "driver words");
    zr_set_status(c.number, c.detail);
    std::string first = zr_qerr();
    EXPECT_EQ(first, c.expected ? c.expected : "driver words");
    // Asking again gives the same answer and never touches the register.
    EXPECT_EQ(std::string(zr_qerr()), first);
    EXPECT_EQ(zr_qern(), c.number);
    EXPECT_EQ(zr_test::State().status_number, c.number);
    EXPECT_EQ(zr_test::State().status_detail, c.detail);
  }
}

TEST(Status, FormattedTextStaysInErrorTextUntilReplaced) {
  zr_set_status(ZR_BAD_PARAMETER, 0);
  const char* text = zr_qerr();
  EXPECT_EQ(text, zr_test::State().error_text);
  // A later status with the driver's words reads error_text as it stands.
  zr_set_status(ZR_ODBC_ERROR, ZR_DETAIL_CONNECT);
  EXPECT_STREQ(zr_qerr(), "Unknown error number : -7\n");
}

// The ten token operations, each called with a token; the answer is the
// operation's result (zr_server_vsn: 1 for any text but " ").
struct TokenOp {
  const char* name;
  std::function<int(int)> call;
  bool row_status;  // sets *row_status -4 when refused
};

int row_status_seen;

// zr_result or zr_fetch on token, the row status it leaves in
// row_status_seen.
int CallRowOp(int (*op)(int, char*, int*, int*, char*, int*), int token) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[4];
  int length = 0, delimiter_length = 0;
  row_status_seen = 99;
  return op(token, row, &row_status_seen, &length, delimiter,
            &delimiter_length);
}

const TokenOp kTokenOps[] = {
    {"zr_connect", [](int t) { return zr_connect(t, "DSN=zrlite"); }, false},
    {"zr_send", [](int t) { return zr_send(t, "select 1"); }, false},
    {"zr_result", [](int t) { return CallRowOp(zr_result, t); }, true},
    {"zr_startfetch", zr_startfetch, false},
    {"zr_fetch", [](int t) { return CallRowOp(zr_fetch, t); }, true},
    {"zr_close", zr_close, false},
    {"zr_delimiter", [](int t) { return zr_delimiter(t, "|"); }, false},
    {"zr_tog_comp", zr_tog_comp, false},
    {"zr_tog_trace", zr_tog_trace, false},
    {"zr_server_vsn",
     [](int t) { return strcmp(zr_server_vsn(t), " ") != 0 ? 1 : 0; }, false},
};

// Every operation refuses token with "<name> (ERR=<why>)" as its exit line
// at depth 0, ZR_BAD_TOKEN with detail 0 and its failure value.
void ExpectRefusedEverywhere(int token, const char* why) {
  for (const TokenOp& op : kTokenOps) {
    SCOPED_TRACE(testing::Message() << op.name << "(" << token << ")");
    zr_set_status(ZR_OK, 0);
    int answer = -1;
    Output o = Traced([&] { answer = op.call(token); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(o.err, (Lines{std::string("Entering ") + op.name,
                            std::string("Leaving  ") + op.name +
                                " (ERR=" + why + ")"}));
    EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
    EXPECT_EQ(zr_test::State().status_detail, 0);
    if (op.row_status) {
      EXPECT_EQ(row_status_seen, ZR_ROW_TOKEN);
    }
  }
}

TEST(Preamble, NotInitialisedWinsOverEveryTokenNumber) {
  zr_traceon(TRACE_CALLS);
  for (int token : {1, 0, 256, -1, 255})
    ExpectRefusedEverywhere(token, "not initialised");
}

TEST(Preamble, RangeThenActiveOnAnInitialisedLibrary) {
  int token = 0;
  ASSERT_EQ(zr_init("n", "", "", &token), 1);
  ASSERT_EQ(token, 1);
  SQLHENV henv = zr_test::Slot(1).henv;
  zr_traceon(TRACE_CALLS);
  for (int bad : {0, 256, -1, INT_MIN, INT_MAX})
    ExpectRefusedEverywhere(bad, "invalid token number");
  // 255 passes the range check: it is merely not handed out.
  for (int idle : {2, 255}) ExpectRefusedEverywhere(idle, "token not active");
  // The refusals left token 1 as it was.
  EXPECT_EQ(zr_test::Slot(1).state, TOKEN_OPEN);
  EXPECT_EQ(zr_test::Slot(1).henv, henv);
  EXPECT_EQ(zr_test::Slot(1).delimiter[0], '~');
}

TEST(Preamble, AfterExitEveryOperationIsNotInitialised) {
  int token = 0;
  ASSERT_EQ(zr_init("n", "", "", &token), 1);
  zr_exit();
  zr_traceon(TRACE_CALLS);
  for (int t : {1, 300}) ExpectRefusedEverywhere(t, "not initialised");
}

}  // namespace
