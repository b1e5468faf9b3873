// settings_pg_test.cc - zr_server_vsn and the delimiter on the private
// PostgreSQL server through psqlODBC.
#include "control_helpers.h"
#include "core/state.h"
#include "odbc_direct.h"

namespace {

// Connects to PostgreSQL and checks two answers against known text. The driver version must match
// the first 29 characters of what plain ODBC reports, and must be returned as a pointer into the
// shared state.
TEST(ServerVsnPg, AnswersTheDriverVersionAsTheDriverManagerReportsIt) {
  const std::string expected = DirectDriverVersion(PgConnection());
  ASSERT_FALSE(expected.empty());
  int token = Connected(PgConnection().c_str());
  ASSERT_NE(token, 0);
  zr_traceon(TRACE_CALLS);
  const char* text = nullptr;
  Output o = Traced([&] { text = zr_server_vsn(token); });
  EXPECT_EQ(text, zr_state.server_version_text);
  EXPECT_EQ(std::string(text), expected.substr(0, 29));
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(o.err,
            (Lines{"Entering zr_server_vsn", "Leaving  zr_server_vsn (OK)"}));
  zr_close(token);
}

TEST(DelimiterPg, JoinsTheValuesOfTheRows) {
  int token = Connected(PgConnection().c_str());
  ASSERT_NE(token, 0);
  // Four characters are passed but three are used, as the rows show; NULL and the empty string
  // both come out as nothing.
  ASSERT_EQ(zr_delimiter(token, "||||"), 1);
  EXPECT_EQ(Query(token,
                  "SELECT 1 AS a, 'x'::text AS b, NULL::text AS c "
                  "UNION ALL SELECT 2, '', 'z' ORDER BY 1"),
            (Lines{"a|||b|||c", "1|||x|||", "2||||||z"}));
  zr_close(token);
}

}  // namespace
