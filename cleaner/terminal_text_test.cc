#include "cleaner/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korsweep {
namespace {

// Each text's characters, as lengths, and which of them are controls.
TEST(TerminalText, CharactersAndControls) {
  struct {
    std::string text;
    std::string lengths;   // one digit per character
    std::string controls;  // 'c' for a control, '.' otherwise
  } cases[] = {
      {"a\tb", "111", ".c."},
      {"\x7f\x80\x9f\xa0\xff", "11111", "ccc.."},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "222", "cc."},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "234", "..."},
      // Broken and overlong forms and surrogates are single bytes.
      {"\xc2"
       "A",
       "11", ".."},
      {"\xc0\x80", "11", ".c"},
      {"\xe0\x80\x80", "111", ".cc"},
      {"\xed\xa0\x80", "111", "..c"},
      {"\xf4\x90\x80\x80", "1111", ".ccc"},
      {"\xe2\x82", "11", ".c"},
      {"\xc2", "1", "."},
  };
  for (const auto& test : cases) {
    std::string lengths, controls;
    const char* end = test.text.data() + test.text.size();
    for (const char* at = test.text.data(); at < end;) {
      std::size_t length = characterLength(at, end);
      lengths += static_cast<char>('0' + length);
      controls += isControlCharacter(at, length) ? 'c' : '.';
      at += length;
    }
    EXPECT_EQ(lengths, test.lengths) << test.text;
    EXPECT_EQ(controls, test.controls) << test.text;
  }
}

}  // namespace
}  // namespace korsweep
