// dlopen_test.cc - the shared library loaded at run time, as an interpreter
// loads it: its per-thread call state (initial-exec thread-local storage)
// must find room in a process that did not link it, and each thread must
// see its own status.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "zorvel2.h"

namespace {

struct Library {
  void* handle;
  int (*init)(const char*, const char*, const char*, int*);
  int (*send)(int, const char*);
  int (*close)(int);
  int (*qern)();
  const char* (*qerr)();
  void (*exit)();
};

template <typename Function>
void Find(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  ASSERT_NE(*function, nullptr) << name << ": " << dlerror();
}

TEST(Dlopen, EachThreadHasItsOwnStatus) {
  Library z{};
  z.handle = dlopen(ZR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(z.handle, nullptr) << dlerror();
  Find(z.handle, "zr_init", &z.init);
  Find(z.handle, "zr_send", &z.send);
  Find(z.handle, "zr_close", &z.close);
  Find(z.handle, "zr_qern", &z.qern);
  Find(z.handle, "zr_qerr", &z.qerr);
  Find(z.handle, "zr_exit", &z.exit);
  int token = 0;
  ASSERT_EQ(z.init("node", "", "ZR_IPC", &token), 1);
  std::thread refused([&] {
    EXPECT_EQ(z.send(token + 1, "select 1"), 0);
    EXPECT_EQ(z.qern(), ZR_BAD_TOKEN);
    EXPECT_STREQ(z.qerr(), "Invalid server token");
  });
  refused.join();
  EXPECT_EQ(z.qern(), ZR_OK);
  EXPECT_STREQ(z.qerr(), "OK");
  std::thread closing([&] {
    EXPECT_EQ(z.close(token), 1);
    EXPECT_EQ(z.qern(), ZR_OK);
  });
  closing.join();
  z.exit();
}

}  // namespace
