#include "comparer/frontend/console_window.h"

namespace korven {

ConsoleWindow::ConsoleWindow(OutputFile& out, bool terminal, ProgressClock& clock)
    : out_(out), terminal_(terminal), clock_(clock), lastShown_(clock.now() - kProgressInterval) {
  if (terminal_) out_.showControlsAsQuestionMarks();
}

void ConsoleWindow::clearScreen() {
  if (!terminal_) return;
  out_.writeAhead("\x1b[H\x1b[2J");
  showLines_ = true;
}

void ConsoleWindow::endLine() {
  write("\n");
  if (showLines_) out_.flush();
}

void ConsoleWindow::write(std::string_view text) {
  out_.write(text);
  for (char c : text) column_ = (c == '\n' || c == '\r') ? 1 : column_ + 1;
}

void ConsoleWindow::writeNumber(uint64_t number) {
  out_.writeNumber(number);
  do {
    ++column_;
    number /= 10;
  } while (number != 0);
}

void ConsoleWindow::moveToColumn(int column) {
  if (!terminal_) return;
  out_.writeControl("\r");
  if (column > 1) {
    out_.writeControl("\x1b[");
    out_.writeNumber(static_cast<uint64_t>(column - 1));
    out_.writeControl("C");
  }
  column_ = column;
}

void ConsoleWindow::clearToEndOfRow() {
  if (terminal_) out_.writeControl("\x1b[K");
}

void ConsoleWindow::showProgress(int column, std::string_view name) {
  if (!terminal_) return;
  moveToColumn(column);
  clearToEndOfRow();
  write(name);
  // A long run shows where it is, without a write to the terminal for every directory.
  ProgressClock::TimePoint now = clock_.now();
  if (now - lastShown_ >= kProgressInterval) {
    out_.flush();
    lastShown_ = now;
  }
}

}  // namespace korven
