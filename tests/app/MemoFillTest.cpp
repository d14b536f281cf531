#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <string>
#include <vector>

#include "app/ByteText.h"
#include "app/MemoFill.h"
#include "app/MemoLines.h"

namespace {

// Enough lines that a fill takes several turns of the event loop.
std::vector<std::string> manyLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("http://h/\xE5\x9B\xBE/" + std::to_string(i) + (i % 7 == 0 ? "" : ".jpg"));
    }
    return lines;
}

// The memo as setMemoLines() leaves it, whatever the slices.
void expectHolds(QPlainTextEdit& memo, const std::vector<std::string>& lines) {
    QPlainTextEdit reference;
    vantrel::setMemoLines(reference, vantrel::textsFromBytes(lines));
    EXPECT_EQ(memo.document()->toRawText(), reference.document()->toRawText());
    EXPECT_EQ(vantrel::memoLineCount(memo), static_cast<qsizetype>(lines.size()));
    EXPECT_EQ(memo.textCursor().position(), 0);
    EXPECT_FALSE(memo.document()->isUndoAvailable());
}

TEST(MemoFill, ShortListsAtOnceLongOnesInSlicesAlikeInTheEnd) {
    for (const int count : {0, 1, 3, 60000}) {
        QPlainTextEdit memo;
        memo.setPlainText(QStringLiteral("old\ntext"));
        auto& fill = *new vantrel::MemoFill(memo);
        const auto lines = manyLines(count);
        int done = 0;
        fill.fill(lines, [&] { ++done; });
        if (count < 1000) EXPECT_EQ(done, 1) << count;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fill.filling(); }, 60000)) << count;
        EXPECT_EQ(done, 1) << count;
        expectHolds(memo, lines);
        EXPECT_EQ(fill.lines(), lines) << count;
        EXPECT_TRUE(memo.document()->isUndoRedoEnabled());
    }
}

TEST(MemoFill, StopFinishAndEditsBetweenSlices) {
    QPlainTextEdit memo;
    auto& fill = *new vantrel::MemoFill(memo);
    const auto lines = manyLines(60000);

    // Finished at once: every line, the end announced once.
    int done = 0;
    fill.fill(lines, [&] { ++done; });
    ASSERT_TRUE(fill.filling()) << "a fill this long must take more than one slice";
    fill.finish();
    EXPECT_FALSE(fill.filling());
    EXPECT_EQ(done, 1);
    expectHolds(memo, lines);

    // Stopped: what is in stays, the end is never announced, a new fill replaces it all.
    fill.fill(lines, [&] { ++done; });
    fill.stop();
    QTest::qWait(50);
    EXPECT_EQ(done, 1);
    EXPECT_LT(vantrel::memoLineCount(memo), 60000);
    const std::vector<std::string> few = {"a", "b"};
    fill.fill(few);
    QTest::qWait(50);
    expectHolds(memo, few);

    // Lines not kept are read back all the same.
    QPlainTextEdit other;
    auto& dropping = *new vantrel::MemoFill(other, vantrel::MemoFill::Keep::Nothing);
    dropping.fill(lines);
    dropping.finish();
    EXPECT_EQ(dropping.lines(), lines);

    // A change by the user is read back, not the kept lines.
    QTextCursor cursor(memo.document());
    cursor.insertText(QStringLiteral("\u56FEx\n"));
    EXPECT_EQ(fill.lines(), (std::vector<std::string>{"\xE5\x9B\xBEx", "a", "b"}));

    // Lines the memo breaks at a CR or a paragraph separator are read back as it holds them.
    fill.fill({"a\rb",
               "c\xE2\x80\xA9"
               "d",
               "e\r"});
    EXPECT_EQ(fill.lines(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

}  // namespace
