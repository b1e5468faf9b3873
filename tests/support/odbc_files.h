// odbc_files.h - the test-local ODBC files as the driver manager of the
// build reads them: its name, pointing the environment at files of a test's
// own, and what its catalogue calls list from the files the environment
// names.  unixODBC lists every data source (the user's first) and every
// driver in file order, a driver with its keyword=value pairs; iODBC lists
// those that [ODBC Data Sources] and [ODBC Drivers] name, sorted by name, a
// driver with its value there.
#ifndef ZORVEL_TESTS_ODBC_FILES_H
#define ZORVEL_TESTS_ODBC_FILES_H

#include <string>
#include <vector>

#ifdef ZR_IODBC
constexpr const char kDriverManager[] = "iODBC";
#else
constexpr const char kDriverManager[] = "unixODBC";
#endif

// The prefix of the driver manager's own messages, "[unixODBC][Driver
// Manager]" or "[iODBC][Driver Manager]".
std::string ManagerMessage(const std::string& text);

// Writes dir/odbcinst.ini with the driver sections given (and [ODBC Drivers]
// naming them, for iODBC) and an empty dir/odbc.ini, and points the
// environment at them, user and system files alike.
void UseOwnDrivers(const std::string& dir, const std::string& sections);

// For unixODBC's own programs (isql) in an iODBC build: the environment
// names the same files as unixODBC reads them.  Nothing to do under unixODBC.
void UseUnixOdbcNames();

// The entries of "LIST DSN" and "LIST Drivers" with delimiter, as the
// driver manager answers them from the files the environment names.
std::vector<std::string> ListedDataSources(const std::string& delimiter);
std::vector<std::string> ListedDrivers(const std::string& delimiter);

#endif  // ZORVEL_TESTS_ODBC_FILES_H
