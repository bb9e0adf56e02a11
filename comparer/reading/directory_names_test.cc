#include "comparer/reading/directory_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace korven {
namespace {

// Paths that mostly extend or branch off the one before, with empty names, names that are the
// front of the one before, and names longer than a chunk, so that blocks move between chunks.
std::vector<std::string> generatedNames(std::mt19937& random, size_t count) {
  std::vector<std::string> names;
  std::string path = ".";
  for (size_t i = 0; i < count; ++i) {
    switch (random() % 8) {
      case 0:
        path.resize(path.size() / 2);
        break;
      case 1:
        path.clear();
        break;
      case 2:
        path = std::string(70000 + random() % 70000, static_cast<char>('a' + random() % 26));
        break;
      default:
        path += "/sub " + std::to_string(random() % 1000);
        break;
    }
    names.push_back(path);
  }
  return names;
}

TEST(DirectoryNames, EveryNameReadBackInAnyOrderAndAfterReuse) {
  std::mt19937 random(7);
  DirectoryNames names;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> expected = generatedNames(random, 50 + 300 * round);
    names.clear();
    for (const std::string& name : expected) {
      names.append(name);
      ASSERT_EQ(names.last(), name);
    }
    ASSERT_EQ(names.size(), expected.size());
    NameReader inOrder(names);
    for (uint32_t i = 0; i < expected.size(); ++i) ASSERT_EQ(inOrder(i), expected[i]) << i;
    NameReader anyOrder(names);
    for (int k = 0; k < 2000; ++k) {
      uint32_t i = random() % expected.size();
      ASSERT_EQ(anyOrder(i), expected[i]) << i;
    }
  }
}

}  // namespace
}  // namespace korven
