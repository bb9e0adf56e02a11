// The comparer's console. On a terminal the screen is cleared at start and progress rows are
// rewritten in place; elsewhere it is plain text, without escape sequences or progress names.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/reading/output_file.h"

namespace korven {

class ConsoleWindow {
 public:
  ConsoleWindow(OutputFile& out, bool terminal) : out_(out), terminal_(terminal) {}

  void clearScreen();
  void write(std::string_view text);
  void writeNumber(uint64_t number);
  void endLine() { write("\n"); }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }
  // The cursor column, from 1.
  int column() const { return column_; }
  // Back to column of the current row (terminal only).
  void moveToColumn(int column);
  void clearToEndOfRow();
  // Rewrites the progress row from column on with name (terminal only).
  void showProgress(int column, std::string_view name);
  void flush() { out_.flush(); }
  bool terminal() const { return terminal_; }

 private:
  OutputFile& out_;
  bool terminal_;
  int column_ = 1;
};

}  // namespace korven
