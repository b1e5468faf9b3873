// server_fixture.cc - a private database server for a test binary run by
// hand.  Under CTest the fixture "pg" or "mariadb" has started the server
// before the binary runs; run by hand, the binary starts it itself with the
// suite's script (pg.sh, mariadb.sh) and stops it again at the end.
// Compiled once per server: ZR_FIXTURE_PG for the binaries of
// zorvel_add_gtest PG, ZR_FIXTURE_MARIADB for those of MARIADB.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

struct Server {
  const char* script;
  std::string dir;
  const char* socket_name;
  const char* user;
  const char* password;
  const char* database;
};

#if defined(ZR_FIXTURE_PG)
Server TheServer() {
  return {"pg.sh",    ZR_PG_SOCKET_DIR, ".s.PGSQL.5432",
          ZR_PG_USER, ZR_PG_PASSWORD,   ZR_PG_DATABASE};
}
#elif defined(ZR_FIXTURE_MARIADB)
Server TheServer() {
  const std::string socket = ZR_MARIA_SOCKET;
  return {"mariadb.sh",      socket.substr(0, socket.rfind('/')),
          "mysqld.sock",     ZR_MARIA_USER,
          ZR_MARIA_PASSWORD, ZR_MARIA_DATABASE};
}
#endif

class ServerFixture : public testing::Environment {
 public:
  void SetUp() override {
    const Server server = TheServer();
    const std::string socket = server.dir + "/" + server.socket_name;
    if (access(socket.c_str(), F_OK) == 0) return;
    fprintf(stderr, "server_fixture: starting the test server in %s\n",
            server.dir.c_str());
    started_ = Run(std::string("start ") + server.dir + " " + server.user +
                   " " + server.password + " " + server.database);
  }
  void TearDown() override {
    if (started_) Run("stop " + TheServer().dir);
  }

 private:
  static bool Run(const std::string& arguments) {
    // This process holds the server it starts (tests/support/lease.sh).
    const std::string command = "ZR_SERVER_HOLDER=" + std::to_string(getpid()) +
                                " sh " ZR_TEST_SUPPORT_DIR "/" +
                                TheServer().script + " " + arguments +
                                " >/dev/null";
    if (system(command.c_str()) == 0) return true;
    fprintf(stderr, "server_fixture: %s failed\n", command.c_str());
    return false;
  }
  bool started_ = false;
};

struct Registration {
  Registration() { testing::AddGlobalTestEnvironment(new ServerFixture); }
} registration;

}  // namespace
