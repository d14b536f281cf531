#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextLines.h"

namespace {

using vantrel::TextLines;

// Lines back to back keep their bounds: empty lines, a last line taken off, the same list made
// from strings, and equality only of the same lines in the same order.
TEST(TextLines, KeepsEachLineWhole) {
    const std::vector<std::string> strings = {"", "http://h/a.jpg", "", "", "\xE5\x9B\xBE", ""};
    TextLines lines;
    for (const std::string& line : strings) lines.push_back(line);
    EXPECT_EQ(lines.size(), strings.size());
    EXPECT_EQ(lines, strings);
    EXPECT_EQ(lines.strings(), strings);
    EXPECT_EQ(TextLines(strings), lines);
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines[1], "http://h/a.jpg");
    EXPECT_EQ(lines.bytes(), "http://h/a.jpg\xE5\x9B\xBE");

    lines.pop_back();
    lines.pop_back();
    EXPECT_EQ(lines, (std::vector<std::string>{"", "http://h/a.jpg", "", ""}));
    lines.push_back("x");
    EXPECT_EQ(lines.back(), "x");
    EXPECT_EQ(lines.bytes(), "http://h/a.jpgx");

    // The same bytes split otherwise are other lines.
    EXPECT_NE((TextLines{"ab", "c"}), (TextLines{"a", "bc"}));
    EXPECT_NE((TextLines{"a"}), (TextLines{"a", ""}));
    EXPECT_FALSE((TextLines{"a", "b"}) == (std::vector<std::string>{"a"}));

    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.bytes(), "");
    lines.push_back("");
    EXPECT_EQ(lines, (std::vector<std::string>{""}));
}

}  // namespace
