#include "platform/ui/qt/QtTextLimit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <algorithm>
#include <optional>

namespace quorin::ui {

namespace {

// The stored bytes of the character that starts at `at`; `units` its length in the text. A
// multi-line text stores what its document gives back: every break Qt makes a line end of (CR, LF,
// CR LF, the line and paragraph separators, the frame marks) as CR LF, a no-break space as a space.
int CharacterBytes(QStringView text, qsizetype at, qsizetype& units, Storage storage)
{
    const char16_t c = text[at].unicode();
    units = 1;
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        units = 2;
        return 4;
    }
    if (storage == Storage::Lines) {
        switch (c) {
        case u'\r':
            if (at + 1 < text.size() && text[at + 1] == u'\n') {
                units = 2;
            }
            return 2;
        case u'\n':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xFDD0:
        case 0xFDD1: return 2;
        case QChar::Nbsp: return 1;
        default: break;
        }
    }
    // A lone half of a pair counts as the most UTF-8 writes in its place.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

struct Around {
    qsizetype head; // what stayed of the old text before the change
    qsizetype tail; // and after it
};

// The change as an insert over [from, to) of `before` that left the cursor at `position`, the end
// of what it put in; nothing when `after` is not that.
std::optional<Around> InsertAt(const QString& before, const QString& after, qsizetype from, qsizetype to,
                               qsizetype position)
{
    const qsizetype tail = before.size() - to;
    if (from < 0 || from > to || to > before.size() || position < from || position != after.size() - tail) {
        return std::nullopt;
    }
    if (QStringView(after).left(from) != QStringView(before).left(from)
        || QStringView(after).mid(position) != QStringView(before).mid(to)) {
        return std::nullopt;
    }
    return Around{from, tail};
}

// A change at an unknown place, told from what stayed at both ends. The cursor after it, when the
// text behind the cursor stayed, bounds the change's end (an input method moves the cursor before
// the check, so its place is not tracked); otherwise the longest common end.
Around Compare(const QString& before, const QString& after, qsizetype position)
{
    qsizetype tail = after.size() - position;
    const bool behind = position >= 0 && tail >= 0 && tail <= before.size()
                        && QStringView(after).right(tail) == QStringView(before).right(tail);
    const qsizetype most = behind ? std::min(position, before.size() - tail) : std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < most && before[head] == after[head]) {
        ++head;
    }
    if (!behind) {
        tail = 0;
        while (tail < before.size() - head && tail < after.size() - head
               && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
            ++tail;
        }
    }
    if (head > 0 && after[head - 1].isHighSurrogate()) {
        --head; // never between the halves of one character
    }
    if (tail > 0 && after[after.size() - tail].isLowSurrogate()) {
        --tail;
    }
    return {head, tail};
}

// What fits of an input method's commit, when not all of it does. The commit replaces the selection
// [from, to) of `text`, then the text the event names around the cursor.
std::optional<QString> FitCommit(const QInputMethodEvent& event, QString text, qsizetype from, qsizetype to,
                                 int bytes, Storage storage)
{
    const QString commit = event.commitString();
    if (commit.isEmpty()) {
        return std::nullopt;
    }
    text.remove(from, to - from);
    const qsizetype at = std::clamp<qsizetype>(from + event.replacementStart(), 0, text.size());
    text.remove(at, std::min<qsizetype>(event.replacementLength(), text.size() - at));
    QString fits = FitBetween(QStringView(text).left(at), QStringView(text).mid(at), commit, bytes, storage);
    if (fits.size() == commit.size()) {
        return std::nullopt;
    }
    return fits;
}

} // namespace

int StoredBytes(QStringView text, Storage storage)
{
    int bytes = 0;
    for (qsizetype at = 0, units = 0; at < text.size(); at += units) {
        bytes += CharacterBytes(text, at, units, storage);
    }
    return bytes;
}

QString FitBetween(QStringView head, QStringView tail, const QString& added, int bytes, Storage storage)
{
    int room = bytes - StoredBytes(head, storage) - StoredBytes(tail, storage);
    // Characters as `added` joins the text before it: a mark, or a flag's second half, that
    // completes the last character there goes with it.
    const QString joined = head.toString() + added;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, joined);
    characters.setPosition(head.size());
    qsizetype kept = 0;
    while (kept < added.size()) {
        const qsizetype end = characters.toNextBoundary() - head.size();
        room -= StoredBytes(QStringView(added).mid(kept, end - kept), storage);
        if (room < 0) {
            break;
        }
        kept = end;
    }
    return added.left(kept);
}

StoredLengthValidator::StoredLengthValidator(int bytes, QLineEdit* edit)
    : QValidator(edit), bytes_(bytes), edit_(edit), shown_(edit->text())
{
    connect(edit, &QLineEdit::cursorPositionChanged, this, &StoredLengthValidator::Track);
    connect(edit, &QLineEdit::selectionChanged, this, &StoredLengthValidator::Track);
    Track();
}

void StoredLengthValidator::Track()
{
    if (edit_->hasSelectedText()) {
        from_ = edit_->selectionStart();
        to_ = edit_->selectionEnd();
    } else {
        from_ = to_ = edit_->cursorPosition();
    }
}

QValidator::State StoredLengthValidator::validate(QString& input, int& position) const
{
    if (StoredBytes(input, Storage::Line) <= bytes_) {
        shown_ = input;
        return Acceptable;
    }
    // Cut what the change put in, at its end: where the cursor or selection was when the change is
    // an insert there, for a paste may repeat the text beside it.
    const std::optional<Around> insert = InsertAt(shown_, input, from_, to_, position);
    const Around around = insert ? *insert : Compare(shown_, input, position);
    const QString added = input.mid(around.head, input.size() - around.head - around.tail);
    const QString fits = FitBetween(QStringView(input).left(around.head), QStringView(input).right(around.tail),
                                    added, bytes_, Storage::Line);
    if (fits.isEmpty()) {
        return Invalid; // QLineEdit undoes the change and says so
    }
    input = input.left(around.head) + fits + input.right(around.tail);
    position = static_cast<int>(around.head + fits.size());
    shown_ = input;
    emit edit_->inputRejected();
    return Acceptable;
}

LimitedLineEdit::LimitedLineEdit(int bytes, QWidget* parent) : QLineEdit(parent), bytes_(bytes)
{
    setValidator(new StoredLengthValidator(bytes, this));
}

QString LimitedLineEdit::Fit(const QString& added, qsizetype from, qsizetype to) const
{
    const QString shown = text();
    return FitBetween(QStringView(shown).left(from), QStringView(shown).mid(to), added, bytes_, Storage::Line);
}

bool LimitedLineEdit::PasteCut(QClipboard::Mode mode)
{
    const QString clip = QGuiApplication::clipboard()->text(mode);
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString fits = Fit(clip, from, from + selectionLength());
    if (fits.size() == clip.size()) {
        return false;
    }
    emit inputRejected();
    if (!fits.isEmpty()) {
        MarkUndoStep();
        insert(fits);
        MarkUndoStep();
    }
    return true;
}

// QLineEdit's own paste is a step of its undo history; insert() joins the typing on either side
// unless the cursor moved in between, so it moves away and back, keeping the selection.
void LimitedLineEdit::MarkUndoStep()
{
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = selectionLength();
    setCursorPosition(cursor == 0 ? static_cast<int>(text().size()) : 0);
    if (start < 0) {
        setCursorPosition(cursor);
    } else if (cursor == start) {
        setSelection(start + length, -length);
    } else {
        setSelection(start, length);
    }
}

void LimitedLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        // As QLineEdit takes it: Ctrl+Shift+Insert pastes the selection where it is a paste key.
        const bool selection = event->key() == Qt::Key_Insert
                               && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        if (PasteCut(selection ? QClipboard::Selection : QClipboard::Clipboard)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void LimitedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        deselect(); // as QLineEdit does before it pastes the selection
        if (PasteCut(QClipboard::Selection)) {
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LimitedLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // Its Paste is connected to paste() by name or by pointer, as the Qt version has it.
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
            || disconnect(action, &QAction::triggered, this, &QLineEdit::paste)) {
            connect(action, &QAction::triggered, this, [this] {
                if (!PasteCut(QClipboard::Clipboard)) {
                    paste();
                }
            });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LimitedLineEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* source = event->mimeData();
    // A move inside the entry takes out what it puts back.
    if (source == nullptr || !source->hasText() || isReadOnly()
        || (event->source() == this && event->dropAction() == Qt::MoveAction)) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString dropped = source->text();
    const int at = cursorPositionAt(event->position().toPoint());
    const QString fits = Fit(dropped, at, at);
    if (fits.size() == dropped.size()) {
        QLineEdit::dropEvent(event);
        return;
    }
    emit inputRejected();
    if (fits.isEmpty()) {
        event->ignore();
        return;
    }
    QMimeData kept;
    kept.setText(fits);
    QDropEvent cut(event->position(), event->possibleActions(), &kept, event->buttons(), event->modifiers(),
                   event->type());
    cut.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&cut);
    event->setDropAction(cut.dropAction());
    event->setAccepted(cut.isAccepted());
}

void LimitedLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const std::optional<QString> fits =
        isReadOnly() ? std::nullopt : FitCommit(*event, text(), from, from + selectionLength(), bytes_, Storage::Line);
    if (!fits) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(*fits, event->replacementStart(), event->replacementLength());
    emit inputRejected();
    QLineEdit::inputMethodEvent(&cut);
}

QString LimitedTextEdit::Fit(const QString& added) const
{
    const QString shown = toPlainText();
    const QTextCursor cursor = textCursor();
    return FitBetween(QStringView(shown).left(cursor.selectionStart()), QStringView(shown).mid(cursor.selectionEnd()),
                      added, bytes_, Storage::Lines);
}

void LimitedTextEdit::InputRejected() { QApplication::beep(); }

void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    QString typed = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        typed = QStringLiteral("\n");
    }
    const bool typing = !typed.isEmpty() && (typed[0].isPrint() || typed == QLatin1String("\n"))
                        && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (typing && !isReadOnly() && Fit(typed).size() < typed.size()) {
        InputRejected();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QTextCursor cursor = textCursor();
    const std::optional<QString> fits =
        isReadOnly() ? std::nullopt
                     : FitCommit(*event, toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), bytes_,
                                 Storage::Lines);
    if (!fits) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(*fits, event->replacementStart(), event->replacementLength());
    InputRejected();
    QPlainTextEdit::inputMethodEvent(&cut);
}

// Through QPlainTextEdit's own insert, which makes a paste or a drop a step of the undo history.
void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText() || isReadOnly()) {
        return;
    }
    const QString text = source->text();
    const QString fits = Fit(text);
    if (fits.size() < text.size()) {
        InputRejected();
    }
    if (!fits.isEmpty()) {
        QMimeData kept;
        kept.setText(fits);
        QPlainTextEdit::insertFromMimeData(&kept);
    }
}

} // namespace quorin::ui
