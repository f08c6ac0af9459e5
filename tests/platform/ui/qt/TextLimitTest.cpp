// Entries that take no more than their variables store: what a paste, an input method or a drop
// puts in is cut at the end of what it put in, wherever it lands and whatever text lies beside it,
// between user-visible characters, as one step to undo; the bytes counted are the bytes stored,
// line ends included.
#include "platform/ui/qt/QtTextLimit.h"
#include "platform/ui/qt/QtWindowWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quorin::ui {
namespace {

QString X(int count) { return QString(count, QLatin1Char('x')); }

// A multi-line text that counts what it tells instead of beeping.
class CountedTextEdit : public LimitedTextEdit {
public:
    using LimitedTextEdit::LimitedTextEdit;
    int told = 0;

protected:
    void InputRejected() override { ++told; }
};

// Ctrl+V, as the user pastes.
void PasteKey(QWidget& edit, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    ASSERT_EQ(QGuiApplication::clipboard()->text(), text);
    QTest::keySequence(&edit, QKeySequence::Paste);
}

void Commit(QWidget& edit, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&edit, &commit);
}

// Dropped at the start of the entry or at its end; it takes a drop only after the drag entered it,
// as a drag does.
void Drop(QWidget& edit, const QString& text, bool atStart)
{
    QMimeData dragged;
    dragged.setText(text);
    const QPoint at(atStart ? 1 : edit.width() - 1, edit.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
}

enum class Via { Paste, InputMethod, Drop, SetText };

// A case puts `put` over [from, to) of `shown`: a drop goes to the start or the end of the text,
// and text the program sets replaces it all.
struct LineCase {
    const char* what;
    Via via;
    QString shown;
    int from;
    int to;
    QString put;
    QString kept;
    int left; // bytes still free: a cut leaves less than its next character takes
};

void Put(QLineEdit& edit, const LineCase& c)
{
    switch (c.via) {
    case Via::Paste: PasteKey(edit, c.put); break;
    case Via::InputMethod: Commit(edit, c.put); break;
    case Via::Drop: Drop(edit, c.put, c.from == 0); break;
    case Via::SetText: edit.setText(c.put); break;
    }
}

TEST(TextLimitTest, WhatAnEntryIsGivenIsCutAtTheEndOfWhatWasPutIn)
{
    constexpr int kLimit = 20;
    const QString euro = QString::fromUtf8("€");    // three bytes stored
    const QString smile = QString::fromUtf8("😀"); // a surrogate pair, four bytes stored
    const LineCase cases[] = {
        {"the paste repeats the text after the cursor", Via::Paste, "Paul", 2, 2, "ul" + X(20),
         "Paul" + X(14) + "ul", 0},
        {"at the start, the paste begins as the text does", Via::Paste, "Paul", 0, 0, "Paul" + X(20),
         "Paul" + X(12) + "Paul", 0},
        {"at the end", Via::Paste, "Paul", 4, 4, X(20), "Paul" + X(16), 0},
        {"over a selection, the paste ends as the selection did", Via::Paste, "Paul", 2, 4, X(20) + "ul",
         "Pa" + X(18), 0},
        {"over a selection, the paste begins as the selection did", Via::Paste, "Paul" + X(16), 2, 4, "u" + euro,
         "Pau" + X(16), 1},
        {"over a selection, fits: nothing told", Via::Paste, "Paul", 1, 3, "nn", "Pnnl", 16},
        {"three-byte characters at the cut", Via::Paste, "Paul", 2, 2, euro.repeated(8),
         "Pa" + euro.repeated(5) + "ul", 1},
        {"a surrogate pair at the cut", Via::Paste, "Paul", 4, 4, "x" + smile.repeated(5),
         "Paulx" + smile.repeated(3), 3},
        {"pairs beside pairs", Via::Paste, smile.repeated(2), 2, 2, smile.repeated(4), smile.repeated(5), 0},
        {"line breaks become spaces, CR LF one", Via::Paste, "Paul", 4, 4, "a\nb\r\nc\rd" + X(20),
         "Paula b c d" + X(9), 0},
        {"line breaks dropped become spaces", Via::Drop, "Paul", 4, 4, QString::fromUtf8("a\u2029b") + X(20),
         "Paula b" + X(13), 0},
        {"an input method's line break becomes a space", Via::InputMethod, "Paul", 0, 0, "a\nb" + X(20),
         "a b" + X(13) + "Paul", 0},
        {"an input method's commit repeats the text after the cursor", Via::InputMethod, "Paul", 2, 2,
         "ul" + X(20), "Paul" + X(14) + "ul", 0},
        {"an input method's commit over a selection", Via::InputMethod, "Paul", 2, 4, X(20) + "ul", "Pa" + X(18),
         0},
        {"a drop at the start begins as the text does", Via::Drop, "Paul", 0, 0, "Paul" + X(20),
         "Paul" + X(12) + "Paul", 0},
        {"text the program sets keeps its start", Via::SetText, "Paul", 4, 4, X(20) + "Paul", X(20), 0},
    };
    // One entry for all, as a user goes on: each case starts from what the last one left.
    LimitedLineEdit edit(kLimit, nullptr);
    edit.resize(200, 30);
    edit.show();
    QSignalSpy told(&edit, &QLineEdit::inputRejected);
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        edit.setText(c.shown);
        if (c.to > c.from) {
            edit.setSelection(c.from, c.to - c.from);
        } else {
            edit.setCursorPosition(c.from);
        }
        told.clear();
        Put(edit, c);
        EXPECT_EQ(edit.text(), c.kept);
        const auto stored = static_cast<int>(ToUtf8(edit.text()).size());
        EXPECT_LE(stored, kLimit);
        EXPECT_EQ(kLimit - stored, c.left);
        const QString whole = c.via == Via::SetText ? c.put : c.shown.left(c.from) + c.put + c.shown.mid(c.to);
        EXPECT_EQ(told.count(), c.kept == whole ? 0 : 1) << "a cut is told";
        if (c.via == Via::Paste || c.via == Via::InputMethod || c.via == Via::SetText) {
            EXPECT_EQ(edit.cursorPosition(), c.kept.size() - (c.shown.size() - c.to))
                << "the cursor ends where what was kept of the insert ends";
        }
    }
}

// A multi-line text stores each line end Qt makes as CR LF, whatever the paste wrote for it.
TEST(TextLimitTest, APasteIntoAMultiLineTextCountsItsLineEndsAsStored)
{
    constexpr int kLimit = 8;
    struct Case {
        const char* what;
        QString shown;
        int cursor;
        QString pasted;
        QString kept; // as the text shows it
        int left;
    };
    const Case cases[] = {
        {"lone CRs", "", 0, "ab\rcd\ref", "ab\ncd\n", 0},
        {"CR LF, cut", "", 0, "ab\r\ncd\r\nef", "ab\ncd\n", 0},
        {"CR LF, filling the text", "", 0, "a\r\nb\r\ncd", "a\nb\ncd", 0},
        {"CRs at the cursor in a text", "ab", 1, QString(5, QLatin1Char('\r')), "a\n\n\nb", 0},
        {"LF up to the limit", "", 0, "abcd\nef\n", "abcd\nef", 0},
        {"LF just fits", "", 0, "abcdef\n", "abcdef\n", 0},
        {"a line end does not fit in one byte", "", 0, "abcdefg\n", "abcdefg", 1},
        {"paragraph and line separators", "", 0, QString::fromUtf8("ab\u2029cd\u2028ef"), "ab\ncd\n", 0},
        {"no-break spaces, stored as spaces", "", 0, QString::fromUtf8("a\u00a0").repeated(5), "a a a a ", 0},
    };
    LimitedTextEdit edit(kLimit, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit.setPlainText(c.shown);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(c.cursor);
        edit.setTextCursor(cursor);
        QGuiApplication::clipboard()->setText(c.pasted);
        ASSERT_EQ(QGuiApplication::clipboard()->text(), c.pasted);
        edit.paste();
        EXPECT_EQ(edit.toPlainText(), c.kept);
        const auto stored = static_cast<int>(ToStoredText(edit.toPlainText()).size());
        EXPECT_LE(stored, kLimit);
        EXPECT_EQ(kLimit - stored, c.left);
    }
}

struct Pasted {
    QString text;
    int stored;
    int told;
};

// Pasted with Ctrl+V at the end of `shown`, in a fresh entry or multi-line text.
Pasted PasteAtEnd(Storage storage, int limit, const QString& shown, const QString& pasted)
{
    if (storage == Storage::Line) {
        LimitedLineEdit edit(limit, nullptr);
        edit.setText(shown);
        QSignalSpy told(&edit, &QLineEdit::inputRejected);
        PasteKey(edit, pasted);
        return {edit.text(), static_cast<int>(ToUtf8(edit.text()).size()), static_cast<int>(told.count())};
    }
    CountedTextEdit edit(limit, nullptr);
    edit.setPlainText(shown);
    edit.moveCursor(QTextCursor::End);
    PasteKey(edit, pasted);
    return {edit.toPlainText(), static_cast<int>(ToStoredText(edit.toPlainText()).size()), edit.told};
}

// The user's undo and redo keys; redo either way it is bound.
void Undo(QWidget& edit) { QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier); }
void Redo(QWidget& edit, int way)
{
    if (way % 2 == 0) {
        QTest::keyClick(&edit, Qt::Key_Y, Qt::ControlModifier);
    } else {
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
}

// Undo walks back through `steps` to the first, and redo forward to the last again.
void ExpectUndoSteps(QWidget& edit, const std::function<QString()>& shown, const std::vector<QString>& steps)
{
    ASSERT_EQ(shown(), steps.back());
    for (auto step = steps.rbegin() + 1; step != steps.rend(); ++step) {
        Undo(edit);
        EXPECT_EQ(shown(), *step) << "undone";
    }
    Undo(edit);
    EXPECT_EQ(shown(), steps.front()) << "nothing more to undo";
    for (size_t i = 1; i < steps.size(); ++i) {
        Redo(edit, static_cast<int>(i));
        EXPECT_EQ(shown(), steps[i]) << "redone";
    }
}

// A cut keeps whole what the user sees as one character or leaves it out: never a letter without
// the mark pasted with it, an emoji without its skin tone, part of a family or half a flag.
TEST(TextLimitTest, APasteIsCutBetweenUserVisibleCharacters)
{
    constexpr int kLimit = 30;
    const struct {
        const char* what;
        QString character;
        int bytes;
    } characters[] = {
        {"a letter with a combining acute", QString::fromUtf8("e\u0301"), 3},
        {"an emoji with a skin tone", QString::fromUtf8("\U0001F44D\U0001F3FD"), 8},
        {"a family joined by zero-width joiners", QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
         18},
        {"a flag", QString::fromUtf8("\U0001F1EB\U0001F1F7"), 8},
    };
    struct Case {
        std::string what;
        QString shown;
        QString pasted;
        QString kept;
        int left;
    };
    std::vector<Case> cases;
    for (const auto& c : characters) {
        // A letter and the character pasted into the bytes left for both, then with one byte less.
        const QString room = X(kLimit - 1 - c.bytes);
        cases.push_back({std::string(c.what) + ", just fitting", room, "a" + c.character, room + "a" + c.character, 0});
        cases.push_back({std::string(c.what) + ", a byte short", room + "x", "a" + c.character, room + "xa",
                         c.bytes - 1});
    }
    // The first half of a flag pasted after a lone second half completes it; the next flag is whole.
    const QString fr1 = QString::fromUtf8("\U0001F1EB");
    const QString fr2 = QString::fromUtf8("\U0001F1F7");
    const QString us = QString::fromUtf8("\U0001F1FA\U0001F1F8");
    cases.push_back({"half a flag completing the half before it", X(20) + fr1, fr2 + us, X(20) + fr1 + fr2, 2});

    for (const Storage storage : {Storage::Line, Storage::Lines}) {
        SCOPED_TRACE(storage == Storage::Line ? "an entry" : "a multi-line text");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Pasted pasted = PasteAtEnd(storage, kLimit, c.shown, c.pasted);
            EXPECT_EQ(pasted.text, c.kept);
            EXPECT_EQ(kLimit - pasted.stored, c.left);
            EXPECT_EQ(pasted.told, c.kept == c.shown + c.pasted ? 0 : 1);
        }
    }
}

// The text after the cursor takes part too: a cut never ends where what follows would join the last
// character kept into one nobody put in (a letter taking a combining mark that stood alone, a flag
// half meeting a lone one).
TEST(TextLimitTest, APasteIsCutWhereTheTextAfterItDoesNotJoinIt)
{
    constexpr int kLimit = 30;
    const QString acute = QString::fromUtf8("\u0301"); // two bytes stored
    const QString fr1 = QString::fromUtf8("\U0001F1EB");
    const QString fr2 = QString::fromUtf8("\U0001F1F7");
    const struct {
        const char* what;
        QString shown;
        QString pasted; // at the start of `shown`
        QString kept;
        int left;
    } cases[] = {
        {"before a lone combining mark", acute + X(27), "abc", acute + X(27), 1},
        {"a flag half before a lone one", fr1 + X(21), "a" + fr2 + "b", "a" + fr1 + X(21), 4},
        {"a whole flag before a lone half", fr1 + X(18), fr2 + fr1 + "b", fr2 + fr1 + fr1 + X(18), 0},
    };
    for (const Storage storage : {Storage::Line, Storage::Lines}) {
        SCOPED_TRACE(storage == Storage::Line ? "an entry" : "a multi-line text");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            QString shown;
            int told = 0;
            if (storage == Storage::Line) {
                LimitedLineEdit edit(kLimit, nullptr);
                edit.setText(c.shown);
                edit.setCursorPosition(0);
                QSignalSpy rejected(&edit, &QLineEdit::inputRejected);
                PasteKey(edit, c.pasted);
                shown = edit.text();
                told = static_cast<int>(rejected.count());
            } else {
                CountedTextEdit edit(kLimit, nullptr);
                edit.setPlainText(c.shown);
                edit.moveCursor(QTextCursor::Start);
                PasteKey(edit, c.pasted);
                shown = edit.toPlainText();
                told = edit.told;
            }
            EXPECT_EQ(shown, c.kept);
            EXPECT_EQ(kLimit - static_cast<int>(ToUtf8(shown).size()), c.left);
            EXPECT_EQ(told, 1);
        }
    }
}

// What a key types is held to the limit as a paste is: a character beyond the basic plane (an
// emoji of a keyboard layout) and a zero-width joiner are refused when they do not fit, with the
// beep, and the cursor and the undo history stay as they were.
TEST(TextLimitTest, ATypedCharacterThatDoesNotFitIsRefused)
{
    constexpr int kLimit = 5;
    const QString refused[] = {QString::fromUtf8("\U0001F600"), QString::fromUtf8("\u200D"),
                               QString::fromUtf8("\u200D")};
    const auto type = [](QWidget& edit, const QString& text) {
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, text, Qt::NoModifier);
    };
    {
        SCOPED_TRACE("an entry");
        LimitedLineEdit edit(kLimit, nullptr);
        QSignalSpy told(&edit, &QLineEdit::inputRejected);
        QTest::keyClicks(&edit, "abc");
        for (const QString& key : refused) {
            type(edit, key);
        }
        EXPECT_EQ(edit.text(), "abc");
        EXPECT_EQ(told.count(), 3);
        EXPECT_EQ(edit.cursorPosition(), 3);
        ExpectUndoSteps(edit, [&] { return edit.text(); }, {QString(), "abc"});
    }
    {
        SCOPED_TRACE("a multi-line text");
        CountedTextEdit edit(kLimit, nullptr);
        QTest::keyClicks(&edit, "abc");
        for (const QString& key : refused) {
            type(edit, key);
        }
        EXPECT_EQ(edit.toPlainText(), "abc");
        EXPECT_EQ(edit.told, 3);
        EXPECT_EQ(edit.textCursor().position(), 3);
        ExpectUndoSteps(edit, [&] { return edit.toPlainText(); }, {QString(), "abc"});
    }
}

// Selected line ends free the two bytes each is stored as: a paste as large as the selection fits.
TEST(TextLimitTest, APasteOverSelectedLineEndsTakesTheBytesTheyStore)
{
    const QString shown = "ab\ncd\nef"; // stored as ab CR LF cd CR LF ef: the whole limit
    constexpr int kLimit = 10;
    const struct {
        QString pasted; // as many bytes as the selection "b\ncd\ne"
        QString kept;
    } cases[] = {
        {"12345678", "a12345678f"},
        {"123\r\n456", "a123\n456f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        CountedTextEdit edit(kLimit, nullptr);
        edit.setPlainText(shown);
        QTextCursor selection = edit.textCursor();
        selection.setPosition(1);
        selection.setPosition(7, QTextCursor::KeepAnchor);
        edit.setTextCursor(selection);
        PasteKey(edit, c.pasted);
        EXPECT_EQ(edit.toPlainText(), c.kept);
        EXPECT_EQ(ToStoredText(edit.toPlainText()).size(), kLimit);
        EXPECT_EQ(edit.told, 0);
    }
}

// A cut paste, drop or input method's text is one step to undo and redo, as one that fits is: the
// steps typed before and after it stay steps of their own where they would beside an uncut one.
TEST(TextLimitTest, ACutInsertIsOneStepToUndo)
{
    constexpr int kLimit = 30;
    const QString y = QString(26, QLatin1Char('y'));
    const QString put = y + QString::fromUtf8("éé"); // the é do not fit: "abc", y and "d" fill the entry
    const QString nothing;
    struct Case {
        const char* what;
        std::function<void(QWidget&)> put;
        std::vector<QString> steps; // typed "abc", put in, End, typed "d"
    };
    const Case lineCases[] = {
        {"Ctrl+V", [&](QWidget& edit) { PasteKey(edit, put); }, {nothing, "abc", "abc" + y, "abc" + y + "d"}},
        {"the context menu's Paste",
         [&](QWidget& edit) {
             QGuiApplication::clipboard()->setText(put);
             QContextMenuEvent ask(QContextMenuEvent::Keyboard, QPoint(1, 1), edit.mapToGlobal(QPoint(1, 1)));
             QApplication::sendEvent(&edit, &ask);
             auto* menu = edit.findChild<QMenu*>();
             ASSERT_NE(menu, nullptr);
             const QList<QAction*> actions = menu->actions();
             const auto paste = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
                 return action->text().startsWith(QLatin1String("&Paste"));
             });
             ASSERT_NE(paste, actions.end());
             (*paste)->trigger();
             menu->close();
         },
         {nothing, "abc", "abc" + y, "abc" + y + "d"}},
        // QLineEdit keeps an input method's text with the typing around it.
        {"an input method", [&](QWidget& edit) { Commit(edit, put); }, {nothing, "abc" + y + "d"}},
        {"a drop", [&](QWidget& edit) { Drop(edit, put, true); }, {nothing, "abc", y + "abc", y + "abcd"}},
    };
    for (const Case& c : lineCases) {
        SCOPED_TRACE(std::string("an entry, ") + c.what);
        LimitedLineEdit edit(kLimit, nullptr);
        edit.resize(200, 30);
        edit.show();
        QSignalSpy told(&edit, &QLineEdit::inputRejected);
        QTest::keyClicks(&edit, "abc");
        c.put(edit);
        EXPECT_EQ(told.count(), 1) << "the cut is told";
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClick(&edit, Qt::Key_D);
        ExpectUndoSteps(edit, [&] { return edit.text(); }, c.steps);
        EXPECT_EQ(told.count(), 1);
    }
    // QPlainTextEdit keeps typing after a paste or an input method's text in the same step.
    const Case textCases[] = {
        {"Ctrl+V", [&](QWidget& edit) { PasteKey(edit, put); }, {nothing, "abc", "abc" + y + "d"}},
        {"an input method", [&](QWidget& edit) { Commit(edit, put); }, {nothing, "abc", "abc" + y + "d"}},
    };
    for (const Case& c : textCases) {
        SCOPED_TRACE(std::string("a multi-line text, ") + c.what);
        CountedTextEdit edit(kLimit, nullptr);
        QTest::keyClicks(&edit, "abc");
        c.put(edit);
        EXPECT_EQ(edit.told, 1) << "the cut is told";
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClick(&edit, Qt::Key_D);
        ExpectUndoSteps(edit, [&] { return edit.toPlainText(); }, c.steps);
        EXPECT_EQ(edit.told, 1);
    }
}

} // namespace
} // namespace quorin::ui
