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
#include <vector>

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

// A line entry shows a line break as a space: CR LF, CR, LF and the other breaks Qt draws as one.
QString OneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        switch (text[at].unicode()) {
        case u'\r':
            if (at + 1 < text.size() && text[at + 1] == u'\n') {
                continue; // the LF makes the space
            }
            [[fallthrough]];
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x85:
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: line += u' '; break;
        default: line += text[at];
        }
    }
    return line;
}

// Whether a user-visible character ends between `kept` and `tail` in the text they make with `head`.
bool EndsCharacter(QStringView head, QStringView kept, QStringView tail)
{
    const QString text = head.toString() + kept.toString() + tail.toString();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(head.size() + kept.size());
    return characters.isAtBoundary();
}

// The text a key press types, as Qt's editors take it (a format character such as a joiner, a
// character beyond the basic plane as its two halves); empty for shortcuts and controls. Return
// starts a new line in a multi-line text.
QString TypedText(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        return control ? QString() : QStringLiteral("\n");
    }
    const QString text = key.text();
    if (text.isEmpty()) {
        return {};
    }
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format) {
        return text; // also where Ctrl+Shift types it
    }
    const bool typed = !control
                       && (c.isPrint() || c.category() == QChar::Other_PrivateUse || c == u'\t'
                           || (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()));
    return typed ? text : QString();
}

// Redo by Ctrl+Y as by Ctrl+Shift+Z, whichever the desktop's key scheme binds: the entry's own key,
// before any shortcut of its window. True when it took the event.
template <class Edit>
bool Redo(Edit& edit, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (!key.matches(QKeySequence::Redo) && !(key.key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
        && !(key.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        return false;
    }
    if (event->type() == QEvent::KeyPress && !edit.isReadOnly()) {
        edit.redo();
    }
    event->accept();
    return true;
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

// What goes in of an input method's commit, when that is not all of it as it is. The commit
// replaces the selection [from, to) of `text`, then the text the event names around the cursor.
std::optional<Admitted> AdmitCommit(const QInputMethodEvent& event, QString text, qsizetype from, qsizetype to,
                                 int bytes, Storage storage)
{
    const QString commit = event.commitString();
    if (commit.isEmpty()) {
        return std::nullopt;
    }
    text.remove(from, to - from);
    const qsizetype at = std::clamp<qsizetype>(from + event.replacementStart(), 0, text.size());
    text.remove(at, std::min<qsizetype>(event.replacementLength(), text.size() - at));
    Admitted admitted = Admit(QStringView(text).left(at), QStringView(text).mid(at), commit, bytes, storage);
    if (admitted.text == commit) {
        return std::nullopt;
    }
    return admitted;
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

Admitted Admit(QStringView head, QStringView tail, const QString& given, int bytes, Storage storage)
{
    const QString added = storage == Storage::Line ? OneLine(given) : given;
    int room = bytes - StoredBytes(head, storage) - StoredBytes(tail, storage);
    if (bytes <= kNoLimit || StoredBytes(added, storage) <= room) {
        return {added, false};
    }
    // Characters as the text shows them with both sides: a mark, or a flag's second half, that
    // completes the last character of `head` goes with it.
    const QString whole = head.toString() + added + tail.toString();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
    characters.setPosition(head.size());
    std::vector<qsizetype> ends{0};
    for (qsizetype boundary = characters.toNextBoundary(); boundary > head.size(); boundary = characters.toNextBoundary()) {
        const qsizetype end = boundary - head.size();
        if (end > added.size()) {
            break; // the rest joins the text after it
        }
        room -= StoredBytes(QStringView(added).mid(ends.back(), end - ends.back()), storage);
        if (room < 0) {
            break;
        }
        ends.push_back(end);
    }
    // A cut end that the text after it joins (a mark, a lone flag half) would show a character
    // nobody put in: the cut goes back to where a character ends.
    while (ends.size() > 1 && !tail.isEmpty() && !EndsCharacter(head, QStringView(added).left(ends.back()), tail)) {
        ends.pop_back();
    }
    return {added.left(ends.back()), true};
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
    if (bytes_ <= kNoLimit || StoredBytes(input, Storage::Line) <= bytes_) {
        shown_ = input;
        return Acceptable;
    }
    // Cut what the change put in, at its end: where the cursor or selection was when the change is
    // an insert there, for a paste may repeat the text beside it.
    const std::optional<Around> insert = InsertAt(shown_, input, from_, to_, position);
    const Around around = insert ? *insert : Compare(shown_, input, position);
    const QString added = input.mid(around.head, input.size() - around.head - around.tail);
    const Admitted admitted = Admit(QStringView(input).left(around.head), QStringView(input).right(around.tail),
                                    added, bytes_, Storage::Line);
    if (admitted.text.isEmpty()) {
        return Invalid; // QLineEdit undoes the change and says so
    }
    input = input.left(around.head) + admitted.text + input.right(around.tail);
    position = static_cast<int>(around.head + admitted.text.size());
    shown_ = input;
    if (admitted.cut) {
        emit edit_->inputRejected();
    }
    return Acceptable;
}

LimitedLineEdit::LimitedLineEdit(int bytes, QWidget* parent) : QLineEdit(parent), bytes_(bytes)
{
    setValidator(new StoredLengthValidator(bytes, this));
}

Admitted LimitedLineEdit::Admit(const QString& added, qsizetype from, qsizetype to) const
{
    const QString shown = text();
    return ui::Admit(QStringView(shown).left(from), QStringView(shown).mid(to), added, bytes_, Storage::Line);
}

bool LimitedLineEdit::PasteCut(QClipboard::Mode mode)
{
    const QString clip = QGuiApplication::clipboard()->text(mode);
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const Admitted admitted = Admit(clip, from, from + selectionLength());
    if (admitted.text == clip) {
        return false;
    }
    if (admitted.cut) {
        emit inputRejected();
    }
    if (!admitted.text.isEmpty()) {
        MarkUndoStep();
        insert(admitted.text);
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

bool LimitedLineEdit::event(QEvent* event) { return Redo(*this, event) || QLineEdit::event(event); }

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
    const Admitted admitted = Admit(dropped, at, at);
    if (admitted.text == dropped) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (admitted.cut) {
        emit inputRejected();
    }
    if (admitted.text.isEmpty()) {
        event->ignore();
        return;
    }
    QMimeData kept;
    kept.setText(admitted.text);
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
    const std::optional<Admitted> admitted =
        isReadOnly() ? std::nullopt : AdmitCommit(*event, text(), from, from + selectionLength(), bytes_, Storage::Line);
    if (!admitted) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(admitted->text, event->replacementStart(), event->replacementLength());
    if (admitted->cut) {
        emit inputRejected();
    }
    QLineEdit::inputMethodEvent(&cut);
}

Admitted LimitedTextEdit::Admit(const QString& added) const
{
    const QString shown = toPlainText();
    const QTextCursor cursor = textCursor();
    return ui::Admit(QStringView(shown).left(cursor.selectionStart()), QStringView(shown).mid(cursor.selectionEnd()),
                     added, bytes_, Storage::Lines);
}

void LimitedTextEdit::InputRejected() { QApplication::beep(); }

bool LimitedTextEdit::event(QEvent* event) { return Redo(*this, event) || QPlainTextEdit::event(event); }

void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = TypedText(*event);
    if (!typed.isEmpty() && !isReadOnly() && Admit(typed).cut) {
        InputRejected();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QTextCursor cursor = textCursor();
    const std::optional<Admitted> admitted =
        isReadOnly() ? std::nullopt
                     : AdmitCommit(*event, toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), bytes_,
                                   Storage::Lines);
    if (!admitted) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(admitted->text, event->replacementStart(), event->replacementLength());
    InputRejected();
    QPlainTextEdit::inputMethodEvent(&cut);
}

// Through QPlainTextEdit's own insert, which makes a paste or a drop a step of the undo history.
void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText() || isReadOnly()) {
        return;
    }
    const Admitted admitted = Admit(source->text());
    if (admitted.cut) {
        InputRejected();
    }
    if (!admitted.text.isEmpty()) {
        QMimeData kept;
        kept.setText(admitted.text);
        QPlainTextEdit::insertFromMimeData(&kept);
    }
}

} // namespace quorin::ui
