#pragma once
// Entries that take no more than their variable stores. The limit counts the bytes of the stored
// text (UTF-8, a multi-line text's line ends as CR LF), not the characters shown. A key that would
// go beyond it is refused wherever the cursor is; a paste, a drop or an input method's text is cut
// at the limit, after the last user-visible character that fits whole (a letter with its marks, an
// emoji sequence, a flag) as it joins the text on both sides. Both are told with the beep of
// refused typing, and nothing already shown is dropped. A cut insert is one step of the entry's
// undo history, as one that fits is. A line entry shows a line break as a space and so stores one.
// Ctrl+Y redoes, as Ctrl+Shift+Z does, whatever keys the desktop's scheme binds.
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QValidator>

namespace quorin::ui {

// How a control stores its text: a line entry as it is; a multi-line text as its document gives it
// back, each line end as CR LF.
enum class Storage { Line, Lines };

// No limit: the entry takes any text, and only what a line entry cannot show changes.
inline constexpr int kNoLimit = 0;

int StoredBytes(QStringView text, Storage storage);

// What of `added` goes in between `head` and `tail`: in a line entry each line break a space; then
// the longest start of it that keeps the text within `bytes` stored bytes and ends where a
// user-visible character ends, in the text it makes with both sides (a mark or a flag's second half
// that completes the last character before it goes with it; a character that the text after it
// would join into another is left out). `cut` tells that some of it was left out.
struct Admitted {
    QString text;
    bool cut = false;
};
Admitted Admit(QStringView head, QStringView tail, const QString& added, int bytes, Storage storage);

// For a line entry: what a change added beyond the limit is refused or cut; QLineEdit tells the
// refusal by inputRejected, and so does the cut.
class StoredLengthValidator : public QValidator {
public:
    StoredLengthValidator(int bytes, QLineEdit* edit);
    State validate(QString& input, int& position) const override;

private:
    void Track();

    int bytes_;
    QLineEdit* edit_;
    mutable QString shown_; // the text last taken: a change is told against it
    // Where the next insert goes: the cursor, or the selection it replaces. QLineEdit tells a paste's
    // or a key's move only after validating it, so during that these still hold the place before.
    qsizetype from_ = 0;
    qsizetype to_ = 0;
};

// A line entry with the limit (or kNoLimit). A paste, a drop or an input method's text that does not
// go in as it is (cut, or holding a line break) is changed before QLineEdit takes it: a text its
// validator changes would replace the entry's undo history and an input method's preedit. The
// validator stays as the guard for typing and for text the program sets.
class LimitedLineEdit : public QLineEdit {
public:
    LimitedLineEdit(int bytes, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // What goes in of `added` put over [from, to) of the text.
    Admitted Admit(const QString& added, qsizetype from, qsizetype to) const;
    // Pastes what goes in of the clipboard when that is not all of it as it is; false leaves the
    // paste to QLineEdit.
    bool PasteCut(QClipboard::Mode mode);
    void MarkUndoStep();

    int bytes_;
};

// A multi-line text with the same limit (or kNoLimit).
class LimitedTextEdit : public QPlainTextEdit {
public:
    LimitedTextEdit(int bytes, QWidget* parent) : QPlainTextEdit(parent), bytes_(bytes) {}

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // Tells that typing was refused or what was put in cut: the beep, as for a line entry's
    // inputRejected.
    virtual void InputRejected();

private:
    // What goes in of `added` put at the cursor, over the selection it replaces.
    Admitted Admit(const QString& added) const;

    int bytes_;
};

} // namespace quorin::ui
