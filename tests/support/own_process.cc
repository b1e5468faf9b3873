// own_process.cc - the running test again, alone in a new process.
#include "own_process.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

const char kMarker[] = "ZR_TEST_OWN_PROCESS";

// The tests this process has started, the running one included.
int tests_started = 0;

class Counter : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ++tests_started; }
};

struct Registration {
  Registration() {
    testing::UnitTest::GetInstance()->listeners().Append(new Counter);
  }
} registration;

}  // namespace

bool RanInOwnProcess() {
  // A process that runs this one test once has it to itself already (one
  // test per process under CTest, also under valgrind).
  const bool alone = tests_started <= 1 &&
                     testing::UnitTest::GetInstance()->test_to_run_count() == 1;
  if (getenv(kMarker) != nullptr || alone) return false;
  const testing::TestInfo* info =
      testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      std::string(info->test_suite_name()) + "." + info->name();
  const std::string filter = "--gtest_filter=" + name;
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    setenv(kMarker, "1", 1);
    // Once, whatever GTEST_REPEAT says.
    execl("/proc/self/exe", "own-process", filter.c_str(), "--gtest_repeat=1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run " << name << " in a process of its own";
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << name << " failed in a process of its own (its output is above)";
  return true;
}
