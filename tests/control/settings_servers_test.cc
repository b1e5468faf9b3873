// settings_servers_test.cc - zr_server_vsn and the delimiter on the private
// PostgreSQL and MariaDB servers, through psqlODBC and Connector/ODBC.
#include "control_helpers.h"
#include "internals.h"
#include "odbc_direct.h"

namespace {

// Runs the same two checks against each server in the list, with the connection string and the
// spelling of NULL as parameters. One compares the driver version with a plain ODBC connection's
// answer, the other the joined rows. Each test opens its own token and closes it at the end.
struct Server {
  const char* name;
  std::string connection_string;
  const char* untyped_null;  // a NULL of a text type in the server's SQL
};

void PrintTo(const Server& server, std::ostream* os) { *os << server.name; }

class Servers : public testing::TestWithParam<Server> {};

TEST_P(Servers, ServerVsnAnswersTheDriverVersionAsTheDriverManagerReportsIt) {
  const std::string expected =
      DirectDriverVersion(GetParam().connection_string);
  ASSERT_FALSE(expected.empty());
  int token = Connected(GetParam().connection_string.c_str());
  ASSERT_NE(token, 0);
  zr_traceon(TRACE_CALLS);
  const char* text = nullptr;
  Output o = Traced([&] { text = zr_server_vsn(token); });
  // Compares addresses, not text: the answer lives in the library's state, so callers do not own
  // it.
  EXPECT_EQ(text, zr_test::State().server_version_text);
  // Longer versions are expected cut to 29 characters.
  EXPECT_EQ(std::string(text), expected.substr(0, 29));
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(o.err,
            (Lines{"Entering zr_server_vsn", "Leaving  zr_server_vsn (OK)"}));
  zr_close(token);
}

TEST_P(Servers, DelimiterJoinsTheValuesOfTheRows) {
  int token = Connected(GetParam().connection_string.c_str());
  ASSERT_NE(token, 0);
  ASSERT_EQ(zr_delimiter(token, "||||"), 1);
  const std::string sql = std::string("SELECT 1 AS a, 'x' AS b, ") +
                          GetParam().untyped_null +
                          " AS c UNION ALL SELECT 2, '', 'z' ORDER BY 1";
  // The delimiter counts as three characters, so "2||||||z" is 2, an empty value and z.
  EXPECT_EQ(Query(token, sql.c_str()),
            (Lines{"a|||b|||c", "1|||x|||", "2||||||z"}));
  zr_close(token);
}

// The empty prefix leaves names such as Servers.DelimiterJoinsTheValuesOfTheRows/MariaDB.
INSTANTIATE_TEST_SUITE_P(
    , Servers,
    testing::Values(Server{"PostgreSQL", PgConnection(), "NULL::text"},
                    Server{"MariaDB", MariaConnection(), "NULL"}),
    [](const testing::TestParamInfo<Server>& info) {
      return std::string(info.param.name);
    });

}  // namespace
