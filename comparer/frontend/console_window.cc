#include "comparer/frontend/console_window.h"

namespace korven {

void ConsoleWindow::clearScreen() {
  if (terminal_) out_.write("\x1b[H\x1b[2J");
  column_ = 1;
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
  out_.write('\r');
  if (column > 1) {
    out_.write("\x1b[");
    out_.writeNumber(static_cast<uint64_t>(column - 1));
    out_.write('C');
  }
  column_ = column;
}

void ConsoleWindow::clearToEndOfRow() {
  if (terminal_) out_.write("\x1b[K");
}

void ConsoleWindow::showProgress(int column, std::string_view name) {
  if (!terminal_) return;
  moveToColumn(column);
  clearToEndOfRow();
  // A name comes from an index file: its control characters must not reach the terminal.
  for (char c : name) {
    bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    out_.write(control ? '?' : c);
    ++column_;
  }
}

}  // namespace korven
