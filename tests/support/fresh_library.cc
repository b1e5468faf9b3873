// fresh_library.cc - every test ends with the process as it was at start,
// so that the tests of a binary pass in any order in one process as well as
// one per process.  Linked into every gtest binary (zorvel_add_gtest): the
// environment is put back; with ZR_FRESH_LIBRARY (the binaries that link
// the library) the trace switches go off and zr_exit runs; with
// ZR_FRESH_RECORDS (the white-box binaries) it is checked that zr_exit
// released everything it should have, a failure of the test that left it
// behind, and the library's records are cleared.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_environment.h"
#include "zorvel2.h"
#ifdef ZR_FRESH_RECORDS
#include "internals.h"
#endif

namespace {

#ifdef ZR_FRESH_RECORDS
bool AllZero(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// What zr_exit ends: the initialised period, the driver manager's tracing,
// and every token that was active, with its handles and the secrets it held.
// Slots that were free, or filled by hand outside an initialised period, are
// not looked at.
void ExitAndExpectReleased() {
  // Outside an initialised period zr_exit releases nothing.
  const bool initialised = zr_test::State().initialised != 0;
  bool active[TOKEN_SLOTS];
  for (int token = 0; token < TOKEN_SLOTS; ++token)
    active[token] = initialised && zr_test::Slot(token).state != TOKEN_FREE;
  zr_exit();
  const zr_test::StateView state = zr_test::State();
  EXPECT_EQ(state.initialised, 0) << "after zr_exit";
  EXPECT_EQ(state.driver_tracing, 0) << "after zr_exit";
  for (int token = 0; token < TOKEN_SLOTS; ++token) {
    if (!active[token]) continue;
    const zr_test::SlotView slot = zr_test::Slot(token);
    SCOPED_TRACE("token " + std::to_string(token) + " after zr_exit");
    EXPECT_EQ(slot.state, TOKEN_FREE);
    EXPECT_EQ(slot.henv, SQLHENV{});
    EXPECT_EQ(slot.hdbc, SQLHDBC{});
    EXPECT_EQ(slot.hstmt, SQLHSTMT{});
    EXPECT_EQ(slot.connected, 0);
    EXPECT_TRUE(AllZero(slot.connection_string, sizeof slot.connection_string));
    EXPECT_TRUE(AllZero(slot.completed_connection_string,
                        sizeof slot.completed_connection_string));
  }
}
#endif

// The environment of the tests: the process's own with the test-local ODBC
// configuration of the build tree, as CTest gives it, also to a binary run
// by hand.  Tests set the library's start-up variables and the driver
// manager's and the scripted driver's; each test ends with the whole
// environment put back.
class FreshLibraryListener : public testing::EmptyTestEventListener {
 public:
  FreshLibraryListener() {
    for (const char* const* variable = kTestEnvironment; *variable;
         ++variable) {
      const char* equals = strchr(*variable, '=');
      setenv(std::string(*variable, equals).c_str(), equals + 1, 1);
    }
    for (char** variable = environ; *variable; ++variable)
      environment_.push_back(*variable);
  }

  void OnTestEnd(const testing::TestInfo&) override {
#ifdef ZR_FRESH_LIBRARY
    zr_traceoff();
#ifdef ZR_FRESH_RECORDS
    ExitAndExpectReleased();
    zr_test::ClearRecords();
#else
    zr_exit();
#endif
#endif
    clearenv();
    for (const std::string& variable : environment_) {
      const size_t equals = variable.find('=');
      if (equals == std::string::npos) continue;
      setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1,
             1);
    }
  }

 private:
  std::vector<std::string> environment_;
};

// The database of the DSN zrlite for a binary run by hand: under CTest the
// fixture "sqlite" makes it afresh before the binary runs; run by hand, the
// binary makes it when it is missing.
class SqliteDatabase : public testing::Environment {
 public:
  void SetUp() override {
    if (access(ZR_SQLITE_DSN_DB, F_OK) == 0) return;
    const std::string setup =
        "sh " ZR_TEST_SUPPORT_DIR "/sqlite_setup.sh " ZR_SQLITE_DSN_DB
        " " ZR_TEST_SUPPORT_DIR "/fixture.sql";
    if (system(setup.c_str()) != 0)
      fprintf(stderr, "fresh_library: %s failed\n", setup.c_str());
  }
};

// Added before main, so that the listener sees every test.
struct Registration {
  Registration() {
    testing::UnitTest::GetInstance()->listeners().Append(
        new FreshLibraryListener);
    testing::AddGlobalTestEnvironment(new SqliteDatabase);
  }
} registration;

}  // namespace
