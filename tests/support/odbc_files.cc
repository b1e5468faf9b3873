// odbc_files.cc - the test-local ODBC files as the driver manager of the
// build reads them (odbc_files.h).
#include "odbc_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Works out from ini files what the driver manager's listings should hold, and sets up such files
// for a test. UseOwnDrivers writes the files and sets the variables; the Listed functions look
// those variables up at each call, parse the files they name and format the entries, so the
// environment must be in place first. ZR_IODBC chooses at compile time between reading index
// sections merged over two files and making an entry from each section.
struct Section {
  std::string name;
  // Pairs in a vector keep the file's order and repeated keys.
  std::vector<std::pair<std::string, std::string>> keys;
};

// The sections of an ini text in order, each with its keys in order.
std::vector<Section> ParseIni(std::istream& in) {
  std::vector<Section> sections;
  for (std::string line; std::getline(in, line);) {
    // A comment sign counts only in the first column.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // For "[SQLite3]" the bracket is found at 8, so 7 characters from position 1 give the name.
      sections.push_back({line.substr(1, line.find(']') - 1), {}});
    } else if (!sections.empty() && line.find('=') != std::string::npos) {
      // The first '=' splits the line, so "Option=a=b" has the value "a=b"; spaces around it are
      // kept.
      size_t eq = line.find('=');
      sections.back().keys.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
  }
  return sections;
}

std::vector<Section> ReadIni(const std::string& path) {
  // A file that cannot be opened yields no sections, the same as an empty one.
  std::ifstream in(path);
  return ParseIni(in);
}

std::string Env(const char* name) {
  const char* value = getenv(name);
  // An unset variable reads as empty, because a std::string must not be built from null.
  return value ? value : "";
}

#ifdef ZR_IODBC
// The keys of one section of the user's and the system's file, sorted by
// name, each once, with the value of the first file that has it.
std::vector<std::string> IodbcList(const std::string& user,
                                   const std::string& system,
                                   const std::string& section,
                                   const std::string& delimiter) {
  std::vector<std::pair<std::string, std::string>> found;
  // The user's file comes first and a name already found is skipped: with A=1 there and A=2, B=3
  // in the system's, the result is A=1, B=3.
  for (const std::string& path : {user, system})
    for (const Section& s : ReadIni(path))
      if (s.name == section)
        for (const auto& key : s.keys)
          if (std::none_of(found.begin(), found.end(),
                           [&](const auto& f) { return f.first == key.first; }))
            found.push_back(key);
  std::sort(found.begin(), found.end());
  std::vector<std::string> entries;
  for (const auto& key : found)
    entries.push_back(key.first + delimiter + key.second);
  return entries;
}
#else
bool ListedByUnixOdbc(const std::string& section) {
  return section != "ODBC" && section != "ODBC Data Sources";
}
#endif

}  // namespace

std::string ManagerMessage(const std::string& text) {
  return std::string("[") + kDriverManager + "][Driver Manager]" + text;
}

void UseOwnDrivers(const std::string& dir, const std::string& sections) {
  std::string text = sections;
#ifdef ZR_IODBC
  // The given sections are parsed only for their names: "[SQLite3]" adds "SQLite3=Installed" to
  // the index written ahead of them.
  std::istringstream in(sections);
  std::string listing = "[ODBC Drivers]\n";
  for (const Section& s : ParseIni(in)) listing += s.name + "=Installed\n";
  text = listing + "\n" + sections;
#endif
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // environment names it.
  std::ofstream(dir + "/odbcinst.ini") << text;
  std::ofstream(dir + "/odbc.ini") << "";
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  setenv("SYSODBCINI", (dir + "/odbc.ini").c_str(), 1);
  setenv("SYSODBCINSTINI", (dir + "/odbcinst.ini").c_str(), 1);
#ifdef ZR_IODBC
  setenv("ODBCINSTINI", (dir + "/odbcinst.ini").c_str(), 1);
#else
  // A bare file name, since ListedDrivers joins it to the directory in ODBCSYSINI.
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
#endif
}

void UseUnixOdbcNames() {
#ifdef ZR_IODBC
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
#endif
}

std::vector<std::string> ListedDataSources(const std::string& delimiter) {
#ifdef ZR_IODBC
  return IodbcList(Env("ODBCINI"), Env("SYSODBCINI"), "ODBC Data Sources",
                   delimiter);
#else
  // The user's data sources, then the system's, each with its driver.
  std::vector<std::string> entries;
  // Nothing is merged here: a name in both files gives two entries.
  for (const std::string& path :
       {Env("ODBCINI"), Env("ODBCSYSINI") + "/odbc.ini"}) {
    for (const Section& dsn : ReadIni(path)) {
      if (!ListedByUnixOdbc(dsn.name)) continue;
      std::string driver;
      // The last Driver key wins; without one the entry ends at the delimiter.
      for (const auto& key : dsn.keys)
        if (key.first == "Driver") driver = key.second;
      entries.push_back(dsn.name + delimiter + driver);
    }
  }
  return entries;
#endif
}

std::vector<std::string> ListedDrivers(const std::string& delimiter) {
#ifdef ZR_IODBC
  return IodbcList(Env("ODBCINSTINI"), Env("SYSODBCINSTINI"), "ODBC Drivers",
                   delimiter);
#else
  // Each driver with its keyword=value pairs, each followed by the
  // delimiter.
  std::vector<std::string> entries;
  for (const Section& driver :
       ReadIni(Env("ODBCSYSINI") + "/" + Env("ODBCINSTINI"))) {
    if (!ListedByUnixOdbc(driver.name)) continue;
    // With ";" a section [SQLite3] holding Driver=a.so becomes "SQLite3;Driver=a.so;".
    std::string entry = driver.name + delimiter;
    for (const auto& key : driver.keys)
      entry += key.first + "=" + key.second + delimiter;
    entries.push_back(entry);
  }
  return entries;
#endif
}
