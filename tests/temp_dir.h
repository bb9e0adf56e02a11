// A fresh directory under $TMPDIR that is removed with everything in it.
#pragma once

#include <map>
#include <string>

namespace harness {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
// Every regular file below dir, by its path relative to dir; links are not followed.
std::map<std::string, std::string> readTree(const std::string& dir);
void removeTree(const std::string& path);

}  // namespace harness
