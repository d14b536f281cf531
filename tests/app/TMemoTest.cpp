#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

#include "app/TMemo.h"

namespace {

std::vector<std::string> manyLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back("http://h/\xE5\x9B\xBE/" + std::to_string(i) + (i % 7 == 0 ? "" : ".jpg") +
                        std::string(i % 50, 'w'));
    }
    return lines;
}

std::string textOf(const std::vector<std::string>& lines, const char* lineBreak) {
    std::string text;
    for (const auto& line : lines) text.append(line).append(lineBreak);
    return text;
}

bool waitForDocument(const TMemo& memo) {
    return QTest::qWaitFor([&] { return !memo.holding(); }, 20000);
}

// A memo as the window shows one.
struct ShownMemo {
    ShownMemo() {
        memo.setLineWrapMode(QPlainTextEdit::NoWrap);
        memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo.setTabChangesFocus(true);
        memo.resize(557, 113);
        memo.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
    // Puts held lines into the document with a key that changes nothing.
    void release() {
        QTest::keyClick(&memo, Qt::Key_Home);
        EXPECT_TRUE(waitForDocument(memo));
    }
    QImage image() { return memo.viewport()->grab().toImage(); }
    TMemo memo;
};

TEST(TMemo, HeldOrNotReadsBackTheSame) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3},
                                    TMemo::kHeldFrom - 1, TMemo::kHeldFrom, std::size_t{60000}}) {
        TMemo memo;
        memo.setPlainText(QStringLiteral("old\ntext"));
        const auto lines = manyLines(count);
        memo.setLines(lines);
        EXPECT_EQ(memo.holding(), count >= TMemo::kHeldFrom) << count;
        EXPECT_EQ(memo.lines(), lines) << count;
        EXPECT_EQ(memo.lineCount(), count);
        EXPECT_EQ(memo.text(), QString::fromStdString(textOf(lines, "\r\n"))) << count;
        EXPECT_EQ(memo.textCursor().position(), 0);
        EXPECT_FALSE(memo.document()->isUndoAvailable());
        if (!memo.holding()) {
            EXPECT_EQ(memo.toPlainText(), QString::fromStdString(textOf(lines, "\n")));
        }
    }
}

// Held lines are drawn as the document draws the same lines, at the top and scrolled.
TEST(TMemo, HeldLinesLookAsInTheDocument) {
    ShownMemo held, released;
    const auto lines = manyLines(5000);
    held.memo.setLines(lines);
    released.memo.setLines(lines);
    released.release();
    // The caret blinks: neither draws one.
    for (ShownMemo* shown : {&held, &released}) shown->memo.setCursorWidth(0);
    struct Place {
        int top, left;
    };
    for (const auto [top, left] : {Place{0, 0}, Place{1, 0}, Place{2500, 37}, Place{4999, 5}}) {
        for (ShownMemo* shown : {&held, &released}) {
            shown->memo.verticalScrollBar()->setValue(top);
            shown->memo.horizontalScrollBar()->setValue(left);
        }
        EXPECT_EQ(held.memo.verticalScrollBar()->maximum(),
                  released.memo.verticalScrollBar()->maximum());
        EXPECT_EQ(held.memo.verticalScrollBar()->value(),
                  released.memo.verticalScrollBar()->value());
        EXPECT_EQ(held.image(), released.image()) << top << " " << left;
    }
    EXPECT_TRUE(held.memo.holding());
}

// Looking, scrolling, selecting all and copying keep the lines held; a resize keeps the view.
TEST(TMemo, ScrollSelectAllAndCopyWhileHeld) {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    const auto lines = manyLines(5000);
    memo.setLines(lines);
    memo.setFocus();
    QScrollBar& bar = *memo.verticalScrollBar();
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClick(&memo, Qt::Key_PageDown);
    const int afterPage = bar.value();
    EXPECT_GT(afterPage, 1);
    QTest::keyClick(&memo, Qt::Key_Shift);
    QTest::keyClick(&memo, Qt::Key_Control);
    memo.resize(500, 200);
    EXPECT_EQ(bar.value(), afterPage);
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), bar.maximum());
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), memo.text());
    EXPECT_TRUE(memo.holding());
    EXPECT_EQ(memo.lines(), lines);
}

// The first edit puts the lines into the document, made on a thread of its own while the memo
// still draws them; the input goes on there as in any memo, in the order it came: at the caret,
// which a click puts where it lands in the view. Nobody hears of a change that is none.
TEST(TMemo, FirstEditReleasesTheLines) {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    int changes = 0;
    QObject::connect(&memo, &QPlainTextEdit::textChanged, [&] { ++changes; });
    auto lines = manyLines(5000);
    memo.setLines(lines);
    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_Delete);
    QTest::keyClicks(&memo, QStringLiteral("ab"));
    EXPECT_TRUE(memo.holding() && memo.releasing()) << "made at once: nothing waited for it";
    ASSERT_TRUE(waitForDocument(memo));
    EXPECT_FALSE(memo.releasing());
    lines[0] = "ab" + lines[0].substr(1);
    EXPECT_EQ(memo.lines(), lines);
    EXPECT_EQ(memo.lineCount(), lines.size());

    memo.setLines(lines);
    ASSERT_TRUE(memo.holding());
    memo.verticalScrollBar()->setValue(1200);
    changes = 0;
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(waitForDocument(memo));
    EXPECT_EQ(memo.verticalScrollBar()->value(), 1200);
    EXPECT_EQ(memo.textCursor().blockNumber(), 1200);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(memo.lines(), lines);

    // All selected while held: the typing replaces them all.
    memo.setLines(lines);
    ASSERT_TRUE(memo.holding());
    memo.selectAll();
    QTest::keyClicks(&memo, QStringLiteral("z"));
    ASSERT_TRUE(waitForDocument(memo));
    EXPECT_EQ(memo.lines(), std::vector<std::string>{"z"});
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.lines(), lines) << "the replacement is one undo step";
}

// New lines while the old ones go into a document: the document and the input that waited for
// it are dropped. A memo that goes while one is being made waits for it.
TEST(TMemo, NewLinesOrAnEndWhileReleasing) {
    ShownMemo shown;
    shown.memo.setLines(manyLines(60000));
    QTest::keyClicks(&shown.memo, QStringLiteral("x"));
    ASSERT_TRUE(shown.memo.releasing());
    shown.memo.setLines({"a", "b"});
    QTest::qWait(300);
    EXPECT_EQ(shown.memo.lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(shown.memo.toPlainText(), QStringLiteral("a\nb\n"));

    auto going = std::make_unique<ShownMemo>();
    going->memo.setLines(manyLines(60000));
    QTest::keyClicks(&going->memo, QStringLiteral("x"));
    ASSERT_TRUE(going->memo.releasing());
    going.reset();
    QTest::qWait(100);
}

// Text put in past this class replaces what it held; lines that a text block cannot hold whole
// (CR, paragraph separators) go into the document and read back as it holds them.
TEST(TMemo, OtherTextReplacesHeldLines) {
    TMemo memo;
    memo.setLines(manyLines(5000));
    static_cast<QPlainTextEdit&>(memo).setPlainText(QStringLiteral("x\ny"));
    EXPECT_FALSE(memo.holding());
    EXPECT_EQ(memo.lines(), (std::vector<std::string>{"x", "y"}));

    auto lines = manyLines(5000);
    lines[3] = "a\rb";
    memo.setLines(lines);
    EXPECT_FALSE(memo.holding());
    EXPECT_EQ(memo.lines()[3], "a");
    EXPECT_EQ(memo.lines()[4], "b");
    EXPECT_EQ(memo.lineCount(), 5001);

    // An edit by the user is read back, not the lines given.
    memo.setLines({"a", "b"});
    QTextCursor cursor(memo.document());
    cursor.insertText(QStringLiteral("\u56FEx\n"));
    EXPECT_EQ(memo.lines(), (std::vector<std::string>{"\xE5\x9B\xBEx", "a", "b"}));
}

}  // namespace
