/*
 * Makes, fills, reads back and deletes directory trees for the tests. A TempDir owns one unique
 * directory and hands its path to removeTree when it goes. Both recursive walks use lstat, so a
 * symbolic link counts as itself and is never followed; they pass over what they cannot examine,
 * while failing to create the directory throws.
 */
#include "tests/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace harness {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korven-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  removeTree(path_);
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as empty, just like an empty one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

static void collect(const std::string& dir, const std::string& prefix,
                    std::map<std::string, std::string>& files) {
  DIR* handle = opendir(dir.c_str());
  if (!handle) return;
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // The prefix grows with the depth, giving keys such as "sub/a.txt"; an empty directory
      // leaves no entry.
      collect(path, prefix + name + "/", files);
    } else if (S_ISREG(info.st_mode)) {
      files[prefix + name] = readFile(path);
    }
  }
  closedir(handle);
}

std::map<std::string, std::string> readTree(const std::string& dir) {
  std::map<std::string, std::string> files;
  collect(dir, "", files);
  return files;
}

void removeTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // A test may have taken away the permissions needed to list or empty the directory.
    chmod(path.c_str(), 0700);
    if (DIR* handle = opendir(path.c_str())) {
      while (dirent* entry = readdir(handle)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") removeTree(path + "/" + name);
      }
      closedir(handle);
    }
    // rmdir takes only an empty directory, so the entries must go first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace harness
