// Where the reading and merging passes write what the user sees: their progress and the
// messages of a failed read. The console implements it; the passes know nothing of terminals.
#pragma once

#include <cstdint>
#include <string_view>

namespace korven {

class Screen {
 public:
  virtual void write(std::string_view text) = 0;
  virtual void writeNumber(uint64_t number) = 0;
  virtual void endLine() = 0;
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }
  // The cursor column, from 1.
  virtual int column() const = 0;
  // Back to column of the current row (terminal only).
  virtual void moveToColumn(int column) = 0;
  virtual void clearToEndOfRow() = 0;
  // Rewrites the progress row from column on with name (terminal only).
  virtual void showProgress(int column, std::string_view name) = 0;

 protected:
  ~Screen() = default;
};

}  // namespace korven
