// Text from a logger or a file made safe for the terminal.

#include <gtest/gtest.h>

#include <string>

#include "uCliOutput.h"

namespace {

TEST(VisibleTextTest, ControlCharactersAreShownOthersKept) {
  struct Case {
    std::string Raw, Shown;
  };
  const Case cases[] = {
      {"", ""},
      {"LAB1", "LAB1"},
      {"实验室一", "实验室一"},
      {"a\\b \"q\"", "a\\b \"q\""},                                  // backslash and quotes are text
      {"\xc2\xa0\xc3\xbf", "\xc2\xa0\xc3\xbf"},                      // U+00A0 and U+00FF are no controls
      {std::string("a\0b", 3), "a\\x00b"},                           // NUL
      {"\t\n\r", "\\x09\\x0a\\x0d"},                                 // even white space: it moves the cursor
      {"\x1b[2J\x1b]0;t\x07", "\\x1b[2J\\x1b]0;t\\x07"},             // screen clear, window title
      {"\x1f\x7f", "\\x1f\\x7f"},                                    // last C0 control, DEL
      {"\u0080\u0085\u009b\u009f", "\\u0080\\u0085\\u009b\\u009f"},  // C1 controls
      {"a\xffz", "a\\xffz"},                                         // a byte that is no UTF-8
      {"\x9bJ", "\\x9bJ"},                                           // the 8-bit CSI byte alone
      {"x\xe5\xae", "x\\xe5\\xae"},                                  // a character cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleText(c.Raw), c.Shown) << c.Shown;
    EXPECT_EQ(VisibleText(QString::fromUtf8(c.Raw.data(), static_cast<qsizetype>(c.Raw.size()))).toStdString(),
              VisibleText(QString::fromUtf8(c.Raw.data(), static_cast<qsizetype>(c.Raw.size())).toStdString()))
        << c.Shown;
  }
  // Showing is done once: shown text stays as it is.
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.Shown), c.Shown) << c.Shown;
}

}  // namespace
