// manager_seam.cc - the wrapped driver manager calls of manager_seam.h.
#include "manager_seam.h"

#include <sql.h>
#include <sqlext.h>

#include <set>
#include <string>

extern "C" {
SQLRETURN __real_SQLAllocHandle(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
SQLRETURN __real_SQLFreeHandle(SQLSMALLINT, SQLHANDLE);
SQLRETURN __real_SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
SQLRETURN __real_SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
}

namespace manager_seam {
namespace {

int calls = 0;
int fail_at = 0;  // the call number to fail, 0 for none
std::string fail_call;
Form fail_form = kRefused;
std::string failed;
std::set<SQLHANDLE> handles_out;

const char* HandleType(SQLSMALLINT type) {
  switch (type) {
    case SQL_HANDLE_ENV:
      return "ENV";
    case SQL_HANDLE_DBC:
      return "DBC";
    case SQL_HANDLE_STMT:
      return "STMT";
    default:
      return "DESC";
  }
}

std::string Attribute(SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      return "ODBC_VERSION";
    case SQL_ATTR_TRACE:
      return "TRACE";
    case SQL_ATTR_TRACEFILE:
      return "TRACEFILE";
    case SQL_ATTR_LOGIN_TIMEOUT:
      return "LOGIN_TIMEOUT";
    case SQL_ATTR_CONNECTION_TIMEOUT:
      return "CONNECTION_TIMEOUT";
    default:
      return std::to_string(attribute);
  }
}

// Counts the call; true when it is the one to fail.
bool Fails(const std::string& call) {
  ++calls;
  if (!failed.empty()) return false;
  if (calls != fail_at && call != fail_call) return false;
  failed = call;
  return true;
}

// The call through the seam: refused without reaching the driver manager
// (refuse then sets what the call would have written), or made by it, and
// answered with info when it is the one to fail.
template <typename Real, typename Refuse>
SQLRETURN Through(const std::string& call, Real real, Refuse refuse) {
  const bool fail = Fails(call);
  if (fail && fail_form == kRefused) {
    refuse();
    return SQL_ERROR;
  }
  SQLRETURN rc = real();
  return fail && SQL_SUCCEEDED(rc) ? SQL_SUCCESS_WITH_INFO : rc;
}

void Arm(int n, const std::string& call, Form form) {
  calls = 0;
  fail_at = n;
  fail_call = call;
  fail_form = form;
  failed.clear();
}

}  // namespace

void FailNth(int n, Form form) { Arm(n, "", form); }
void FailFirst(const std::string& call, Form form) { Arm(0, call, form); }
const std::string& Failed() { return failed; }
int Calls() { return calls; }
int HandlesOut() { return static_cast<int>(handles_out.size()); }

}  // namespace manager_seam

using manager_seam::Attribute;
using manager_seam::handles_out;
using manager_seam::HandleType;
using manager_seam::Through;

extern "C" {

SQLRETURN __wrap_SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input,
                                SQLHANDLE* output) {
  return Through(
      std::string("SQLAllocHandle(") + HandleType(type) + ")",
      [&] {
        SQLRETURN rc = __real_SQLAllocHandle(type, input, output);
        if (SQL_SUCCEEDED(rc) && output) handles_out.insert(*output);
        return rc;
      },
      [&] {
        if (output) *output = SQL_NULL_HANDLE;
      });
}

SQLRETURN __wrap_SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  SQLRETURN rc = __real_SQLFreeHandle(type, handle);
  // After any answer but SQL_ERROR the handle is gone.
  if (rc != SQL_ERROR) handles_out.erase(handle);
  return rc;
}

SQLRETURN __wrap_SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute,
                               SQLPOINTER value, SQLINTEGER length) {
  return Through(
      "SQLSetEnvAttr(" + Attribute(attribute) + ")",
      [&] { return __real_SQLSetEnvAttr(env, attribute, value, length); },
      [] {});
}

SQLRETURN __wrap_SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute,
                                   SQLPOINTER value, SQLINTEGER length) {
  return Through(
      "SQLSetConnectAttr(" + Attribute(attribute) + ")",
      [&] { return __real_SQLSetConnectAttr(dbc, attribute, value, length); },
      [] {});
}

}  // extern "C"
