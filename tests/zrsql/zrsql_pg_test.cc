// zrsql_pg_test.cc - the zrsql tool run as a process on the private
// PostgreSQL server through psqlODBC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_zrsql.h"

namespace {

const std::string kUser = ZR_PG_USER;
const std::string kPassword = ZR_PG_PASSWORD;

std::string Host() { return kUser + "/" + kPassword + "@zrpg"; }

TEST(ZrsqlPg, RowCountsAndRowsWithNull) {
  // A temporary table lives as long as the one connection of the run.
  ZrsqlRun run = RunZrsql(
      {Host(), "create temp table t (id integer, name text)",
       "insert into t values (1, 'a'), (2, NULL), (3, 'c')",
       "update t set name = 'b' where id >= 2", "delete from t where id = 3",
       "select * from t order by id", "select 1 as one where false"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The create gives 0, the insert 3, the update 2 (ids 2 and 3) and the delete 1. The NULL name
  // of id 2 is 'b' by the time it is read, and the empty result prints its header alone.
  EXPECT_EQ(run.out, "0\n3\n2\n1\nid~name\n1~a\n2~b\none\n");
  EXPECT_EQ(run.err, "");
}

TEST(ZrsqlPg, StandardInputAndKeywordHoststring) {
  std::string host = "DSN=zrpg;UID=" + kUser + ";PWD=" + kPassword;
  ZrsqlRun run = RunZrsql({"-d", ",", host},
                          "select current_user as who, 2 + 2 as sum;\n"
                          "-- skipped;\n"
                          "select null as nothing, 'x' as something\n");
  EXPECT_EQ(run.code, 0) << run.err;
  // The ';' in the comment yields no statement of its own, so two results come out. The null is
  // the empty text before the comma, and the last statement runs without a ';'.
  EXPECT_EQ(run.out, "who,sum\n" + kUser + ",4\nnothing,something\n,x\n");
  EXPECT_EQ(run.err, "");
}

// Dollar quotes hold semicolons, as in a function body.
TEST(ZrsqlPg, DollarQuotedBodies) {
  ZrsqlRun run = RunZrsql({"-n", Host()},
                          "create function pg_temp.f() returns text as $body$\n"
                          "  begin return 'a;b'; end;\n"
                          "$body$ language plpgsql;\n"
                          "select pg_temp.f(), $$c;d$$, $1$$ as x;\n");
  EXPECT_EQ(run.code, 1);  // $1 is a parameter, which the statement lacks
  EXPECT_EQ(run.out, "0\n");
  EXPECT_EQ(run.err.rfind("zrsql: <stdin>:4: zr_result failed: ", 0), 0u)
      << run.err;
  run = RunZrsql({"-n", Host()}, "select $t$;$$;$t$ || $$'$$ as x;");
  EXPECT_EQ(run.code, 0) << run.err;
  // $t$ closes only at the next $t$, so the $$ between them is text: ;$$; is joined with the quote
  // held by $$'$$.
  EXPECT_EQ(run.out, ";$$;'\n");
}

TEST(ZrsqlPg, FailingStatementGivesTheServersText) {
  ZrsqlRun run = RunZrsql({Host(), "select 1 as one", "select * from nosuch"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "one\n1\n");
  // The 2 counts the SQL arguments without the hoststring, and the 1 is the line within that
  // argument.
  EXPECT_EQ(run.err.rfind("zrsql: argument 2:1: zr_result failed: ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("\"nosuch\" does not exist"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("(status -5)\n"), std::string::npos) << run.err;
}

}  // namespace
