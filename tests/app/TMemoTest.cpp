#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

#include "app/ByteText.h"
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
        memo.setLineWrapMode(QPlainTextEdit::NoWrap);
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
// The copy is what the text edit would copy of the same selection.
TEST(TMemo, ScrollSelectAllAndCopyWhileHeld) {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    auto lines = manyLines(5000);
    lines[7] += "\xC2\xA0x";  // a no-break space
    lines[9] += "\xE5\x9B\xBE";
    memo.setLines(lines);
    memo.setFocus();
    QScrollBar& bar = *memo.verticalScrollBar();
    QTest::keyClick(&memo, Qt::Key_Shift);
    QTest::keyClick(&memo, Qt::Key_Control);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int scrolled = bar.value();
    EXPECT_GT(scrolled, 2);
    memo.resize(500, 200);
    EXPECT_EQ(bar.value(), scrolled);
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(memo.holding());
    const QString held = QApplication::clipboard()->text();
    EXPECT_EQ(memo.lines(), lines);

    ShownMemo other;
    other.memo.setLines(lines);
    other.release();
    QTest::keyClick(&other.memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&other.memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(held, QApplication::clipboard()->text());
}

// Keys that move the caret put the lines in, and then do what they do in the document: the
// text, the caret and the view end up as they would there.
TEST(TMemo, CaretKeysThenTypingAsInTheDocument) {
    struct Keys {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int times;
        bool allSelected;
    };
    for (const auto [key, modifiers, times, allSelected] :
         {Keys{Qt::Key_End, Qt::ControlModifier, 1, false}, Keys{Qt::Key_PageDown, {}, 3, false},
          Keys{Qt::Key_Down, {}, 5, false}, Keys{Qt::Key_Right, {}, 3, false},
          Keys{Qt::Key_PageUp, {}, 1, true}, Keys{Qt::Key_End, Qt::ControlModifier, 1, true},
          Keys{Qt::Key_Tab, {}, 1, false}}) {
        std::vector<std::string> lines[2];
        int view[2];
        for (const bool held : {false, true}) {
            ShownMemo shown;
            shown.memo.setLines(manyLines(5000));
            shown.memo.setFocus();
            if (!held) shown.release();
            if (allSelected) QTest::keyClick(&shown.memo, Qt::Key_A, Qt::ControlModifier);
            for (int i = 0; i < times; ++i) QTest::keyClick(&shown.memo, key, modifiers);
            QTest::keyClick(&shown.memo, Qt::Key_Z);
            EXPECT_TRUE(waitForDocument(shown.memo));
            lines[held] = shown.memo.lines().strings();
            view[held] = shown.memo.verticalScrollBar()->value();
        }
        EXPECT_EQ(lines[1], lines[0]) << key;
        EXPECT_EQ(view[1], view[0]) << key;
    }
}

// Rows of any script are as tall and as wide as the document's, so a click lands where it
// points and the view stays where it was.
TEST(TMemo, HeldRowsMatchTheDocument) {
    for (const char* part : {"\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "\xE2\x80\x8B", "\xD7\xA9\xD7\x9C",
                             "\xE0\xA4\xB9\xE0\xA4\xBF", "\xE5\x9B\xBE"}) {
        auto lines = manyLines(3000);
        for (auto& line : lines) line.insert(9, part);
        lines[2003] += std::string(400, 'w');  // wide, but not the top row
        ShownMemo held, released;
        for (ShownMemo* shown : {&held, &released}) {
            shown->memo.setLines(lines);
            shown->memo.setCursorWidth(0);
        }
        released.release();
        for (ShownMemo* shown : {&held, &released}) {
            shown->memo.verticalScrollBar()->setValue(2000);
            QTest::qWait(0);  // painting lets the held view learn of the wide line
            shown->memo.horizontalScrollBar()->setValue(300);
        }
        EXPECT_EQ(held.memo.verticalScrollBar()->maximum(),
                  released.memo.verticalScrollBar()->maximum())
            << part;
        EXPECT_EQ(held.image(), released.image()) << part;
        for (ShownMemo* shown : {&held, &released}) {
            QTest::mouseClick(shown->memo.viewport(), Qt::LeftButton, {}, QPoint(30, 50));
        }
        ASSERT_TRUE(waitForDocument(held.memo));
        EXPECT_EQ(held.memo.textCursor().position(), released.memo.textCursor().position()) << part;
        EXPECT_EQ(held.memo.horizontalScrollBar()->value(),
                  released.memo.horizontalScrollBar()->value())
            << part;
        EXPECT_EQ(held.memo.verticalScrollBar()->value(), 2000) << part;
    }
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
// (LF, CR, paragraph separators) or shows on two rows (line separators) go into the document
// and read back as it holds them.
// A line with a mark the document breaks at, or starts a row at, is never held, wherever in the
// line the mark is; lines without one are.
TEST(TMemo, MarksFoundAnywhereInALine) {
    struct Mark {
        const char* bytes;
        bool splits;
    };
    const Mark marks[] = {{"\n", true},           {"\r", true},           {"\xE2\x80\xA9", true},
                          {"\xEF\xB7\x90", true}, {"\xEF\xB7\x91", true}, {"\xE2\x80\xA8", false}};
    TMemo memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    std::vector<std::string> lines(5000, "http://h/p.jpg");
    for (const Mark& mark : marks) {
        for (std::size_t at = 0; at < 17; ++at) {
            lines[1] = std::string(17, 'a').insert(at, mark.bytes);
            memo.setLines(lines);
            EXPECT_FALSE(memo.holding()) << mark.bytes << " at " << at;
            EXPECT_EQ(memo.lineCount(), lines.size() + (mark.splits ? 1 : 0))
                << mark.bytes << " at " << at;
        }
    }
    std::string printable;
    for (char c = ' '; c <= '~'; ++c) printable += c;
    for (const std::string& plain : {printable, std::string("a\tb"), std::string("\xE5\x9B\xBE")}) {
        lines[1] = plain;
        memo.setLines(lines);
        EXPECT_TRUE(memo.holding()) << plain;
        EXPECT_EQ(memo.lines(), lines);
    }
}

TEST(TMemo, OtherTextReplacesHeldLines) {
    TMemo memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.setLines(manyLines(5000));
    ASSERT_TRUE(memo.holding());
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

    // Lines read back, counted and copied alike, whatever they hold, whoever reads them when.
    for (const std::string& odd : {std::string("\xEF\xBB\xBFhttp://a/b.jpg"), std::string("a\nb"),
                                   std::string("a\xE2\x80\xA8"
                                               "b")}) {
        for (const std::size_t count : {std::size_t{3}, std::size_t{5000}}) {
            auto oddLines = manyLines(count);
            oddLines[1] = odd;
            memo.setLines(oddLines);
            ASSERT_EQ(memo.lineCount(), memo.lines().size()) << count;
            QStringList split = memo.text().split(QStringLiteral("\r\n"));
            split.removeLast();
            EXPECT_EQ(vantrel::bytesFromTexts(split), memo.lines()) << count;
            EXPECT_EQ(memo.utf8Text(), memo.text().toUtf8()) << count;
        }
    }
    // The clipboard gets the text, held or not, also where a line is no UTF-8 or the text
    // begins with a U+FEFF.
    for (const std::string& odd : {std::string("\xE5\x9B\xBE\xC2\xA0x"), std::string("bad\xFF"),
                                   std::string("\xEF\xBB\xBFx")}) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
            for (const std::size_t count : {std::size_t{3}, std::size_t{5000}}) {
                auto oddLines = manyLines(count);
                oddLines[at] = odd;
                memo.setLines(oddLines);
                EXPECT_EQ(memo.utf8Text(), memo.text().toUtf8()) << count;
                TMemo::copyToClipboard(memo.utf8Text());
                EXPECT_EQ(QApplication::clipboard()->text(), memo.text()) << count << " " << at;
            }
        }
    }
    memo.setLines({"a"});
    QTextCursor(memo.document()).insertText(QStringLiteral("x"));
    std::vector<std::string> seen;
    QObject::connect(&memo, &QPlainTextEdit::textChanged, [&] { seen = memo.lines().strings(); });
    const auto many = manyLines(5000);
    memo.setLines(many);
    EXPECT_EQ(seen, many);
    EXPECT_EQ(memo.lines(), many);

    // An edit by the user is read back, not the lines given.
    memo.setLines({"a", "b"});
    QTextCursor cursor(memo.document());
    cursor.insertText(QStringLiteral("\u56FEx\n"));
    EXPECT_EQ(memo.lines(), (std::vector<std::string>{"\xE5\x9B\xBEx", "a", "b"}));
}

// Pasting 100,000 lines froze the window for 2.35 s, a million for 33 s: a large paste goes in
// as held lines, spliced where the caret or selection was, reading back as the document would
// have read with the same paste.
TEST(TMemo, LargePastesGoInAsTheDocumentWouldTakeThem) {
    std::string many;
    for (std::size_t i = 0; i < TMemo::kHeldFrom + 5; ++i)
        many += "http://h/" + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    const QString wide(TMemo::kSplicedFrom + 1, QLatin1Char('w'));
    struct Case {
        const char* name;
        QString text;
        int start, end;  // the selection
        QString pasted;
    };
    const Case cases[] = {
        {"into empty", "", 0, 0, QString::fromStdString(many)},
        {"mid line", "ab\ncd\nef", 4, 4, QString::fromStdString(many)},
        {"over a selection", "ab\ncd\nef", 1, 7, QString::fromStdString(many)},
        {"at the end after a break", "ab\n", 3, 3, QString::fromStdString(many) + "z"},
        {"ending in a break at the end", "ab", 2, 2, QString::fromStdString(many)},
        {"one wide line", "ab\ncd", 1, 1, wide},
    };
    for (const Case& c : cases) {
        QPlainTextEdit reference;
        reference.setPlainText(c.text);
        QTextCursor cursor(reference.document());
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        cursor.insertText(c.pasted);
        QStringList want = reference.toPlainText().split(QLatin1Char('\n'));
        if (want.back().isEmpty()) want.pop_back();

        ShownMemo shown;
        TMemo& memo = shown.memo;
        memo.setPlainText(c.text);
        QTextCursor selection(memo.document());
        selection.setPosition(c.start);
        selection.setPosition(c.end, QTextCursor::KeepAnchor);
        memo.setTextCursor(selection);
        QApplication::clipboard()->setText(c.pasted);
        memo.paste();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !memo.releasing(); }, 20000)) << c.name;
        EXPECT_TRUE(memo.holding()) << c.name;
        EXPECT_EQ(memo.lines(), vantrel::bytesFromTexts(want)) << c.name;
    }
}

// A page whose one address is 100 MB froze the window for 10 s: a line past kLongestShown bytes
// is held and drawn cut, and reads back whole.
TEST(TMemo, AVeryLongLineIsDrawnCutAndReadBackWhole) {
    ShownMemo shown;
    const std::vector<std::string> lines{"a", std::string(2'000'000, 'x') + "\xE5\x9B\xBE", "b"};
    shown.memo.setLines(lines);
    EXPECT_TRUE(shown.memo.holding());
    EXPECT_EQ(shown.memo.lines(), lines);
    shown.image();  // drawn
    // The view is as wide as the cut line and its note, not as the whole one.
    EXPECT_LT(shown.memo.horizontalScrollBar()->maximum(), 200000);
    EXPECT_GT(shown.memo.horizontalScrollBar()->maximum(), 10000);
}

}  // namespace
