// replay_main.cc - a fuzz target's corpus as gtest cases: every file of
// ZR_FUZZ_CORPUS (the seeds and every input that once broke a property) is
// run through the target once, in the normal and the sanitizer builds.  A
// broken property aborts the test's process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(ZR_FUZZ_CORPUS)) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST(CorpusDirectory, HoldsSeeds) { EXPECT_FALSE(CorpusFiles().empty()); }

TEST_P(Corpus, RunsClean) {
  std::string path = std::string(ZR_FUZZ_CORPUS) + "/" + GetParam();
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
  EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
}

// Test names from file names: letters and digits kept, the rest '_'.
std::string CaseName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(CorpusFiles()),
                         CaseName);

}  // namespace
