// A screen that is plain text on an output file, as the console is when it is no terminal: what
// the passes' tests and fuzz targets give the passes instead of the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/files/output_file.h"
#include "comparer/reading/screen.h"

namespace korven {

class PlainScreen final : public Screen {
 public:
  explicit PlainScreen(OutputFile& out) : out_(out) {}

  void write(std::string_view text) override {
    out_.write(text);
    for (char c : text) column_ = (c == '\n' || c == '\r') ? 1 : column_ + 1;
  }
  void writeNumber(uint64_t number) override {
    out_.writeNumber(number);
    do {
      ++column_;
      number /= 10;
    } while (number != 0);
  }
  void endLine() override { write("\n"); }
  int column() const override { return column_; }
  void moveToColumn(int) override {}
  void clearToEndOfRow() override {}
  void showProgress(int, std::string_view) override {}

 private:
  OutputFile& out_;
  int column_ = 1;
};

}  // namespace korven
