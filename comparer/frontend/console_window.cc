/*
 * Sends console text to an output file while keeping count of the cursor column, so that progress
 * names can be rewritten in place. Text passes through write, which advances the column and cuts
 * what exceeds the row limit, while cursor movements go out as control sequences of their own. The
 * limit lasts until a line feed passes through write.
 */
#include "comparer/frontend/console_window.h"

#include <charconv>

#include "comparer/files/terminal_text.h"

namespace korven {

// Starting one interval back makes the first progress name reach the screen at once.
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

void ConsoleWindow::beginProgressRow(int columns) {
  // Of 12 columns 11 may be used; a width of 1 or less still gives 1, because 0 would mean no
  // limit.
  if (terminal_) rowEnd_ = columns > 1 ? columns - 1 : 1;
}

// Written in pieces: what a row limit cuts is left out up to the row's end.
void ConsoleWindow::write(std::string_view text) {
  const char* end = text.data() + text.size();
  const char* piece = text.data();
  const char* at = piece;
  while (at < end) {
    if (*at == '\n' || *at == '\r') {
      if (*at == '\n') rowEnd_ = 0;
      column_ = 1;
      ++at;
      continue;
    }
    if (rowEnd_ == 0 || column_ <= rowEnd_) {
      at += characterLength(at, end);
      ++column_;
      continue;
    }
    // The next piece starts at the row's end, so the line feed after a cut is still written.
    out_.write(std::string_view(piece, static_cast<size_t>(at - piece)));
    while (at < end && *at != '\n' && *at != '\r') ++at;
    piece = at;
  }
  out_.write(std::string_view(piece, static_cast<size_t>(at - piece)));
}

void ConsoleWindow::writeNumber(uint64_t number) {
  char digits[20];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  write(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void ConsoleWindow::moveToColumn(int column) {
  if (!terminal_) return;
  out_.writeControl("\r");
  // A move by 0 would still go one column right, so column 1 gets the carriage return alone.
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
