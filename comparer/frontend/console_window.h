// The comparer's console. On a terminal the screen is cleared once the command line is accepted,
// progress rows are rewritten in place and reach the screen as they are written, and control
// characters are shown as '?'; elsewhere it is plain text, without escape sequences or progress
// names.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "comparer/files/output_file.h"
#include "comparer/reading/screen.h"

namespace korven {

// The time that paces the progress rows: the steady clock in a run, one set by hand in tests.
class ProgressClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~ProgressClock() = default;
  virtual TimePoint now() = 0;
};

class SteadyClock final : public ProgressClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
};

class ConsoleWindow final : public Screen {
 public:
  ConsoleWindow(OutputFile& out, bool terminal, ProgressClock& clock);

  // Clears the screen ahead of everything written so far and not yet shown; from then on each
  // line on a terminal is shown when it ends.
  void clearScreen();
  void write(std::string_view text) override;
  void writeNumber(uint64_t number) override;
  void endLine() override;
  using Screen::writeLine;
  // The cursor column, from 1; a character, a UTF-8 sequence or any other byte, is one column.
  int column() const override { return column_; }
  // On a terminal of that many columns, the current row is one that progress rows rewrite: until
  // it ends, whatever would reach its last column or beyond is cut, so that it never wraps.
  void beginProgressRow(int columns);
  // Back to column of the current row (terminal only).
  void moveToColumn(int column) override;
  void clearToEndOfRow() override;
  // Rewrites the progress row from column on with name, and shows it unless a row was shown
  // less than kProgressInterval ago (terminal only).
  void showProgress(int column, std::string_view name) override;
  void flush() { out_.flush(); }
  bool terminal() const { return terminal_; }

  static constexpr std::chrono::milliseconds kProgressInterval{50};

 private:
  OutputFile& out_;
  bool terminal_;
  ProgressClock& clock_;
  int column_ = 1;
  int rowEnd_ = 0;  // the last column the current row may take; 0 for no limit
  bool showLines_ = false;
  ProgressClock::TimePoint lastShown_;
};

}  // namespace korven
