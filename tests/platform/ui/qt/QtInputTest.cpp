// How the Qt backend takes the user's input: keys queued by the window system before the program
// runs are taken in the order they came, also across a request the first of them makes, a box's
// answer and the window manager's close; entries take no more than their variables store, whether
// typed, pasted or written on several lines.
#include "QtWindowFixture.h"
#include "platform/runtime/Event.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QCheckBox>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>
#include <private/qwindow_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace quorin::ui {
namespace {

using QtInputTest = QtWindowTest;

// A key as the window system reports it: queued for Qt's loop, as a display server's keys are.
void QueueKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, key,
                                                                                          modifiers, text);
    }
}

void QueueText(QWindow* window, const QString& text)
{
    for (const QChar c : text) {
        const bool upper = c.isUpper();
        const int key = c.isLetter() && c.unicode() < 0x80 ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        QueueKey(window, key, upper ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}

// The events of a window's loop up to `last`, the opening and focus events left out.
std::vector<Event> RunUntil(Window& window, EventCode last, int control)
{
    std::vector<Event> seen;
    while (window.NextEvent()) {
        const Event e = window.currentEvent();
        if (e.code == EventCode::OpenWindow || e.code == EventCode::Selected) {
            continue;
        }
        seen.push_back(e);
        if (e.code == last && e.control == control) {
            break;
        }
    }
    return seen;
}

// Which event of which control, by name, for comparing what a loop saw.
using Seen = std::vector<std::pair<std::string_view, int>>;

Seen Codes(const std::vector<Event>& events)
{
    Seen seen;
    for (const Event& e : events) {
        seen.emplace_back(EventName(e.code), e.control);
    }
    return seen;
}

// Ctrl+H, End and text typed on, all queued before the program runs: the text lands after what
// the recall put in the entry, not before it and then under it.
TEST_F(QtInputTest, KeysQueuedBehindARecallAreTypedAfterIt)
{
    constexpr int kCtrlH = keys::kCtrl | 'H';
    window_->control(kName)->AddAlertKey(kCtrlH);
    window_->Select(kName);
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_H, Qt::ControlModifier);
    QueueKey(top, Qt::Key_End);
    QueueText(top, ".uk");
    QueueKey(top, Qt::Key_Return);

    const Event recall = Next();
    ASSERT_EQ(recall.code, EventCode::AlertKey);
    EXPECT_EQ(recall.key, kCtrlH);
    // The recall as a form makes it: the variable from the last record, the entry drawn anew.
    name_ = "first@example.org";
    window_->Display(kName, 0);

    const std::vector<Event> after = RunUntil(*window_, EventCode::Accepted, kOk);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().code, EventCode::Accepted);
    EXPECT_EQ(after.front().control, kName);
    EXPECT_EQ(name_.Str(), "first@example.org.uk");
    EXPECT_EQ(Widget<QLineEdit>(kName)->text(), "first@example.org.uk");
}

// An access key's request opens a window; the keys queued behind it were typed for that window and
// go there, not to the one under it.
TEST_F(QtInputTest, KeysQueuedBehindARequestReachTheWindowItOpens)
{
    window_->Select(kList);
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_S, Qt::AltModifier);
    QueueText(top, "Bob");
    QueueKey(top, Qt::Key_Return);

    const Event save = Next();
    ASSERT_EQ(save.code, EventCode::Accepted);
    ASSERT_EQ(save.control, kSave);
    // The procedure of the request runs its form over the window.
    InnerWindow form;
    ASSERT_NE(form.window, nullptr);
    form.window->Open(window_.get());
    const std::vector<Event> seen = RunUntil(*form.window, EventCode::Accepted, kOk);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().control, kOk) << "Return pressed the form's default button";
    EXPECT_EQ(form.name.Str(), "Bob");
    DisposeWindow(form.window);

    EXPECT_EQ(name_.Str(), "Paul") << "nothing was typed into the window under the form";
    EXPECT_EQ(Widget<QLineEdit>(kName)->text(), "Paul");
}

// Alt+S asks a question, answered by a plain letter; Return typed on is for the window again, where
// it presses the button Alt+S focused: the letter answers at once, before Return reaches the box
// and presses its default button.
TEST_F(QtInputTest, ABoxAnsweredByItsLetterActsBeforeTheKeysAfterIt)
{
    const std::pair<int, int> cases[] = {{Qt::Key_N, button::kNo}, {Qt::Key_Y, button::kYes}};
    for (const auto& [letter, answer] : cases) {
        SCOPED_TRACE(answer);
        QWindow* top = Top()->windowHandle();
        QueueKey(top, Qt::Key_S, Qt::AltModifier);
        QueueKey(top, letter, Qt::NoModifier, QString(QChar(letter).toLower()));
        QueueKey(top, Qt::Key_Return);
        QueueKey(top, Qt::Key_O, Qt::AltModifier);

        ASSERT_EQ(Codes({Next()}), (Seen{{"Accepted", kSave}}));
        MessageBoxRequest question;
        question.caption = "Confirm Save";
        question.text = "Save the name?";
        question.icon = icon::kQuestion;
        question.buttons = button::kYes | button::kNo;
        question.defaultButton = button::kYes;
        EXPECT_EQ(ui_.ShowMessageBox(question), answer);
        EXPECT_EQ(Codes(RunUntil(*window_, EventCode::Accepted, kOk)),
                  (Seen{{"Accepted", kSave}, {"Accepted", kOk}}))
            << "Return did not reach the window after the box";
    }
}

// A prompt's access key presses the button it is the buddy of at once, as the button's own would:
// the key typed on acts after the press.
TEST_F(QtInputTest, APromptsAccessKeyPressesItsButtonBeforeTheKeysAfterIt)
{
    Widget<QLabel>(kNamePrompt)->setBuddy(Widget(kExport));
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_N, Qt::AltModifier);
    QueueKey(top, Qt::Key_O, Qt::AltModifier);

    EXPECT_EQ(Codes(RunUntil(*window_, EventCode::Accepted, kOk)),
              (Seen{{"Accepted", kExport}, {"Accepted", kOk}}));
    EXPECT_EQ(export_, 1);
}

// The window manager's close (its close box, Alt+F4) queued behind a Tab and a Space that checks
// the box Tab went to: the close acts after them, on the window they changed.
TEST_F(QtInputTest, ACloseQueuedBehindKeysActsAfterThem)
{
    Open(kWinGray | kWinDouble | kWinSystem);
    window_->Select(kName);
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_Tab);
    QueueKey(top, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(top);
    QueueKey(top, Qt::Key_O, Qt::AltModifier); // ends the loop should the close be lost

    std::vector<Event> seen;
    while (window_->NextEvent()) {
        const Event e = window_->currentEvent();
        if (e.code == EventCode::Selected || e.code == EventCode::OpenWindow) {
            continue;
        }
        seen.push_back(e);
        if (e.code == EventCode::CloseWindow) {
            EXPECT_EQ(export_, 1) << "the close came before the Space";
            window_->SkipDefault(); // kept open: what came after the close is seen too
        } else if (e.code == EventCode::Accepted && e.control == kOk) {
            break;
        }
    }
    EXPECT_EQ(Codes(seen), (Seen{{"Accepted", kExport}, {"CloseWindow", 0}, {"Accepted", kOk}}));
}

// The window manager's close of the window that had the keyboard, queued behind the access key of
// a request that opens a form over it and the text typed for the form: it was made for the window
// the keys went to, so it goes to the form, which is where it would have gone typed slowly. A close
// of a window that the form already covered when it was made does nothing, as then.
TEST_F(QtInputTest, AHeldCloseOfAWindowCoveredSinceGoesToTheWindowOnTop)
{
    Open(kWinGray | kWinDouble | kWinSystem); // the form of the same definition has a close box
    window_->Select(kList);
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_S, Qt::AltModifier);
    QueueText(top, "Bob");
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(top);
    QueueKey(top, Qt::Key_O, Qt::AltModifier); // ends the loop should the close be lost

    ASSERT_EQ(Codes({Next()}), (Seen{{"Accepted", kSave}}));
    InnerWindow form;
    ASSERT_NE(form.window, nullptr);
    form.window->Open(window_.get());
    std::vector<Event> seen;
    while (form.window->NextEvent()) {
        const Event e = form.window->currentEvent();
        if (e.code == EventCode::Selected || e.code == EventCode::OpenWindow) {
            continue;
        }
        seen.push_back(e);
        if (e.code == EventCode::CloseWindow) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(QtUi::WidgetOf(*form.window->control(kName)))->text(), "Bob")
                << "the close came before the text";
            form.window->SkipDefault(); // kept open: a second close is made below
        } else if (e.code == EventCode::Accepted && e.control == kOk) {
            break;
        }
    }
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Event& e) { return e.code == EventCode::CloseWindow; }),
              1)
        << "the close did not reach the form";

    // The form up: Space on its check box, then a close of the window under it, held behind it.
    QWindow* formTop = QtUi::WidgetOf(*form.window)->windowHandle();
    form.window->Select(kExport);
    QueueKey(formTop, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(top);
    QueueKey(formTop, Qt::Key_O, Qt::AltModifier);
    seen.clear();
    while (form.window->NextEvent()) {
        const Event e = form.window->currentEvent();
        if (e.code == EventCode::Selected) {
            continue;
        }
        seen.push_back(e);
        if (e.code == EventCode::CloseWindow) {
            form.window->SkipDefault();
        } else if (e.code == EventCode::Accepted && e.control == kOk) {
            break;
        }
    }
    EXPECT_EQ(Codes(seen), (Seen{{"Accepted", kExport}, {"Accepted", kOk}}));
    DisposeWindow(form.window);
    driver_.Soon([&] { QueueKey(top, Qt::Key_O, Qt::AltModifier); });
    EXPECT_EQ(Codes({Next()}), (Seen{{"Accepted", kOk}})) << "the covered window took the close";
}

// A close the program makes itself (a box closing once answered) acts at once, also while the
// user's input waits: Qt 6.4 hands it past the input order, later releases through it, which
// those releases' route is made here for. A held close would leave the box up behind the keys,
// and a Return among them would press its default button.
TEST_F(QtInputTest, AWindowTheProgramClosesClosesAtOnceWhileInputWaits)
{
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_S, Qt::AltModifier);
    QueueText(top, "abc"); // held: the program is busy with Alt+S's request
    ASSERT_EQ(Codes({Next()}), (Seen{{"Accepted", kSave}}));
    window_->Select(kName); // where the request leaves the keyboard

    struct Box : QWidget {
        int closed = 0;
        void closeEvent(QCloseEvent* event) override
        {
            ++closed;
            QWidget::closeEvent(event);
        }
    } box;
    box.show();
    QWindow* boxWindow = box.windowHandle();
    ASSERT_NE(boxWindow, nullptr);
    QWindowPrivate* d = qt_window_private(boxWindow);
    d->inClose = true; // as QWindow::close marks it
    QWindowSystemInterfacePrivate::CloseEvent close(boxWindow);
    QWindowSystemInterfacePrivate::eventHandler->sendEvent(&close);
    d->inClose = false;
    EXPECT_EQ(box.closed, 1) << "the program's close waited behind the user's keys";
    EXPECT_FALSE(box.isVisible());

    driver_.Soon([&] { QueueKey(top, Qt::Key_O, Qt::AltModifier); });
    RunUntil(*window_, EventCode::Accepted, kOk);
    EXPECT_EQ(Widget<QLineEdit>(kName)->text(), "abc") << "the keys held meanwhile were lost";
}

// Keeps the window system's exposure from one window, as a desktop does for a window it shows on
// another workspace or minimizes before it was ever seen; everything else goes on as it came.
class NeverExposed : public QWindowSystemEventHandler {
public:
    NeverExposed() : previous_(QWindowSystemInterfacePrivate::eventHandler)
    {
        QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(previous_);
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    ~NeverExposed() override
    {
        QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this);
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(previous_);
    }
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override
    {
        if (e->type == QWindowSystemInterfacePrivate::Expose
            && std::count(windows.begin(), windows.end(), static_cast<QWindowSystemInterfacePrivate::ExposeEvent*>(e)->window) != 0) {
            return true;
        }
        return previous_->sendEvent(e);
    }
    std::vector<QPointer<QWindow>> windows;

private:
    QWindowSystemEventHandler* previous_;
};

// A click on the check box, made while the program was busy with the request before it.
void QueueClick(QWidget* target)
{
    QWindow* window = target->window()->windowHandle();
    const QPoint global = target->mapToGlobal(target->rect().center());
    const QPoint local = window->mapFromGlobal(global);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// Alt+S, a click and Alt+O made while the program was busy; the request shows a window the window
// system never exposes, away from the click. The click waits for that window's place a bounded
// time only, then acts where it was made, and Alt+O after it.
TEST_F(QtInputTest, AClickHeldForAWindowNeverExposedActsOnceTheBoundPassed)
{
    NeverExposed unexposed;
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_S, Qt::AltModifier);
    QueueClick(Widget(kExport));
    QueueKey(top, Qt::Key_O, Qt::AltModifier);

    ASSERT_EQ(Codes({Next()}), (Seen{{"Accepted", kSave}}));
    QWidget elsewhere;
    elsewhere.setGeometry(QRect(Top()->frameGeometry().bottomRight() + QPoint(20, 20), QSize(50, 50)));
    elsewhere.winId();
    unexposed.windows.push_back(elsewhere.windowHandle());
    elsewhere.show();
    EXPECT_EQ(Codes(RunUntil(*window_, EventCode::Accepted, kOk)), (Seen{{"Accepted", kExport}, {"Accepted", kOk}}));
    EXPECT_FALSE(elsewhere.windowHandle()->isExposed());
    EXPECT_EQ(export_, 1);
}

// The same click, and the window it waits for is hidden, minimized or destroyed: the click acts at
// once, not after the bound (which cannot pass while nothing but posted calls run).
TEST_F(QtInputTest, AClickHeldForAWindowThatGoesActsAtOnce)
{
    enum class Goes { Hidden, Minimized, Destroyed };
    for (const Goes goes : {Goes::Hidden, Goes::Minimized, Goes::Destroyed}) {
        SCOPED_TRACE(static_cast<int>(goes));
        NeverExposed unexposed;
        QWindow* top = Top()->windowHandle();
        auto* check = Widget<QCheckBox>(kExport);
        const bool before = check->isChecked();
        QueueKey(top, Qt::Key_S, Qt::AltModifier);
        QueueClick(check);

        ASSERT_EQ(Codes({Next()}), (Seen{{"Accepted", kSave}}));
        auto elsewhere = std::make_unique<QWidget>();
        elsewhere->setGeometry(QRect(Top()->frameGeometry().bottomRight() + QPoint(20, 20), QSize(50, 50)));
        elsewhere->winId();
        unexposed.windows.push_back(elsewhere->windowHandle());
        elsewhere->show();
        bool clicked = false;
        driver_.Soon([&] {
            const bool waited = check->isChecked() == before;
            switch (goes) {
            case Goes::Hidden: elsewhere->hide(); break;
            case Goes::Minimized: elsewhere->showMinimized(); break;
            case Goes::Destroyed: elsewhere.reset(); break;
            }
            QWindowSystemInterface::flushWindowSystemEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            clicked = waited && check->isChecked() != before;
        });
        EXPECT_EQ(Codes({Next()}), (Seen{{"Accepted", kExport}}));
        EXPECT_TRUE(clicked) << "the click did not wait for the window, or did not go on when it went";
    }
}

// Each window that opened holds a click for a bound from its own show: one shown later still holds
// it once an earlier one's bound passed. Windows hidden or gone hold nothing and are dropped; the
// questions change nothing. Times are given, so no test waits for one to pass.
TEST_F(QtInputTest, EachOpeningWindowHoldsAClickForItsOwnBound)
{
    using namespace std::chrono_literals;
    using Clock = OpeningWindows::Clock;
    NeverExposed unexposed;
    std::vector<std::unique_ptr<QWidget>> shown;
    const auto show = [&] {
        auto widget = std::make_unique<QWidget>();
        widget->setGeometry(QRect(Top()->frameGeometry().bottomRight() + QPoint(20, 20), QSize(50, 50)));
        widget->winId();
        unexposed.windows.push_back(widget->windowHandle());
        widget->show();
        shown.push_back(std::move(widget));
        return shown.back()->windowHandle();
    };
    const Clock::time_point start{};
    const Clock::time_point firstBound = start + InputOrder::kPlaceBound;
    const Clock::time_point secondBound = start + 2s + InputOrder::kPlaceBound;
    OpeningWindows opening;
    QWindow* first = show();
    QWindow* second = show();
    opening.Add(first, start);
    opening.Add(second, start + 2s);
    opening.Add(first, start + 2s); // known: it keeps its own bound
    EXPECT_TRUE(opening.Waiting(start + 1s));
    EXPECT_EQ(opening.NextBound(), std::optional(firstBound));

    EXPECT_TRUE(opening.Waiting(firstBound)) << "the window shown later gave up with the first";
    opening.Prune(firstBound);
    EXPECT_EQ(opening.NextBound(), std::optional(secondBound));
    EXPECT_FALSE(opening.Waiting(secondBound));
    EXPECT_EQ(opening.NextBound(), std::optional(secondBound)) << "a question changed what is kept";

    shown[1]->hide();
    EXPECT_FALSE(opening.Waiting(start + 2s)) << "a hidden window holds a click";
    opening.Add(show(), start + 2s);
    shown.back().reset();
    opening.Prune(start + 2s);
    EXPECT_TRUE(opening.empty()) << "windows hidden or gone are still kept";
    EXPECT_EQ(opening.NextBound(), std::nullopt);
}

// The Menu key's request for a context menu, queued behind an access key whose request opens a
// window: it reaches the focused control of that window, as the keys after it do.
TEST_F(QtInputTest, AContextMenuRequestQueuedBehindARequestReachesTheWindowItOpens)
{
    // Where the request lands; Qt's own menu of an entry is not wanted here.
    struct Catch : QObject {
        QWidget* at = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ContextMenu && watched->isWidgetType()) {
                at = static_cast<QWidget*>(watched);
                return true;
            }
            return false;
        }
    } caught;
    qApp->installEventFilter(&caught);
    window_->Select(kList);
    QWindow* top = Top()->windowHandle();
    QueueKey(top, Qt::Key_S, Qt::AltModifier);
    QWindowSystemInterface::handleContextMenuEvent(top, false, QPoint(), QPoint(), Qt::NoModifier);
    QueueKey(top, Qt::Key_Return);

    ASSERT_EQ(Codes({Next()}), (Seen{{"Accepted", kSave}}));
    InnerWindow form;
    ASSERT_NE(form.window, nullptr);
    form.window->Open(window_.get());
    RunUntil(*form.window, EventCode::Accepted, kOk);
    ASSERT_NE(caught.at, nullptr) << "no context menu was asked for";
    EXPECT_EQ(caught.at->window(), QtUi::WidgetOf(*form.window)) << "asked for in the window under the form";
    DisposeWindow(form.window);
    qApp->removeEventFilter(&caught);
}

// A paste longer than the entry takes is cut at its limit, counted in stored bytes and never in
// the middle of a character; the text around the cursor stays, and the cut is told. A line break
// pasted into the one-line entry is a space, shown and stored.
TEST_F(QtInputTest, APasteLongerThanTheEntryTakesIsCutAtItsLimit)
{
    const QString zhe = QString::fromUtf8("Ж"); // two bytes stored
    struct Case {
        QString shown;
        int cursor;
        QString pasted;
        QString kept;
        int told;
    };
    const Case cases[] = {
        {"", 0, QString(30, QLatin1Char('x')), QString(20, QLatin1Char('x')), 1},
        {"Paul", 2, "abcdefghijklmnopqrstu", "Paabcdefghijklmnopul", 1},
        {"", 0, zhe.repeated(15), zhe.repeated(10), 1},
        {"abc", 3, zhe.repeated(10), "abc" + zhe.repeated(8), 1}, // 17 bytes of room: 8 letters, no half
        {"Paul", 4, "Anna", "PaulAnna", 0},
        {"", 0, "Anna\nMay\r\nLee\rBo", "Anna May Lee Bo", 0},
        {"Paul", 4, "\r\nAnna\nMay Lee\nNora", "Paul Anna May Lee No", 1},
    };
    auto* edit = Widget<QLineEdit>(kName);
    QSignalSpy told(edit, &QLineEdit::inputRejected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        name_ = c.shown.toStdString();
        window_->Display(kName, 0);
        QGuiApplication::clipboard()->setText(c.pasted);
        told.clear();
        driver_.Soon([&] {
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->setCursorPosition(c.cursor);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        RunUntil(*window_, EventCode::Accepted, kOk);
        EXPECT_EQ(edit->text(), c.kept);
        EXPECT_EQ(QString::fromStdString(name_.Str()), c.kept) << "what is shown is what is stored";
        EXPECT_EQ(told.count(), c.told);
    }
}

// A full entry refuses a key wherever the cursor is, and tells it; nothing shown is dropped.
TEST_F(QtInputTest, AFullEntryRefusesAKeyWhereverTheCursorIs)
{
    const QString full = QString::fromUtf8("Ж").repeated(10); // 20 bytes
    auto* edit = Widget<QLineEdit>(kName);
    QSignalSpy told(edit, &QLineEdit::inputRejected);
    for (const int cursor : {0, 5, 10}) {
        SCOPED_TRACE(cursor);
        name_ = full.toStdString();
        window_->Display(kName, 0);
        told.clear();
        driver_.Soon([&] {
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->setCursorPosition(cursor);
            QTest::keyClick(edit, Qt::Key_A);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        RunUntil(*window_, EventCode::Accepted, kOk);
        EXPECT_EQ(edit->text(), full);
        EXPECT_EQ(QString::fromStdString(name_.Str()), full);
        EXPECT_EQ(told.count(), 1);
    }
}

// The multi-line text stops where its variable ends (200 bytes, a line end stored as CR LF): a
// paste is cut, a key past the end is refused whatever it types, and what it shows is what it
// stores.
TEST_F(QtInputTest, TheMultiLineTextStopsWhereItsVariableEnds)
{
    window_->Select(kNotes);
    auto* notes = Widget<QPlainTextEdit>(kNotes);
    ASSERT_NE(notes, nullptr);
    const QString lines = QString(98, QLatin1Char('a')) + "\n" + QString(150, QLatin1Char('b'));
    QGuiApplication::clipboard()->setText(lines);
    QString pasted;
    QString typed;
    int cursor = 0;
    bool undoable = false;
    driver_.Soon([&] {
        QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
        pasted = notes->toPlainText();
        QTest::keyClick(notes, Qt::Key_Backspace);
        QTest::keyClick(notes, Qt::Key_Return); // two bytes stored, one free: refused
        QTest::keyClick(notes, Qt::Key_C);      // fits
        QTest::keyClick(notes, Qt::Key_D);      // refused
        // An emoji of a keyboard layout and a joiner, each refused where the cursor is.
        QTest::keyClick(notes, Qt::Key_Left);
        for (const char* refused : {"\U0001F600", "\u200D"}) {
            QTest::sendKeyEvent(QTest::Click, notes, Qt::Key_unknown, QString::fromUtf8(refused), Qt::NoModifier);
        }
        cursor = notes->textCursor().position();
        undoable = notes->document()->isUndoAvailable();
        typed = notes->toPlainText();
        QTest::keyClick(notes, Qt::Key_Tab);    // leaves: the text is written back
    });
    RunUntil(*window_, EventCode::Accepted, kNotes);
    const QString cut = QString(98, QLatin1Char('a')) + "\n" + QString(100, QLatin1Char('b'));
    EXPECT_EQ(pasted, cut);
    EXPECT_EQ(typed, cut.chopped(1) + "c");
    EXPECT_EQ(cursor, typed.size() - 1) << "the cursor stays where the refused keys were typed";
    EXPECT_TRUE(undoable) << "the undo history stays";
    EXPECT_EQ(notes_.Str(), std::string(98, 'a') + "\r\n" + std::string(99, 'b') + "c");
}

} // namespace
} // namespace quorin::ui
