#include "platform/ui/qt/QtInputOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QShortcutEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <deque>

#include "platform/runtime/Window.h"
#include "platform/ui/qt/QtPrivateApi.h"
#include "platform/ui/qt/QtSync.h"
#include "platform/ui/qt/QtWindowWidget.h"

namespace quorin::ui {

namespace {

// Where keys go now: the menu or the box that asks, else the window the model runs. A close goes
// where keys do but never to a menu, which the window manager does not close.
QWindow* KeyTarget(bool menus = true)
{
    QWidget* target = menus ? QApplication::activePopupWidget() : nullptr;
    if (target == nullptr) {
        target = QApplication::activeModalWidget();
    }
    if (target == nullptr) {
        if (const Window* current = CurrentWindow()) {
            target = WindowWidgetOf(*current);
        }
    }
    return target != nullptr ? target->windowHandle() : nullptr;
}

using qtprivate::SystemEvent;

// Of a top-level window: the count of windows shown up to its own show.
constexpr const char* kShowNumber = "quorinShowNumber";

// The input held while the program is busy, in the order it came, each event with how many
// windows had shown when it came.
class HeldInput {
public:
    struct Entry {
        SystemEvent event;
        unsigned shows = 0;
    };

    void Hold(const SystemEvent& e, unsigned shows) { entries_.push_back({e.Keep(), shows}); }
    bool empty() const { return entries_.empty(); }
    const SystemEvent& Next() const { return entries_.front().event; }
    Entry Take()
    {
        Entry next = std::move(entries_.front());
        entries_.pop_front();
        return next;
    }

private:
    std::deque<Entry> entries_;
};

} // namespace

// Takes the window system's events off Qt's queue; input waits here while the program is busy.
class InputOrder::Hook : public qtprivate::SystemEventHook {
public:
    explicit Hook(InputOrder& order) : order_(order) {}

    void Take(SystemEvent& e) override
    {
        if (!e.IsInput()) {
            Process(e);
            return;
        }
        if (held_.empty() && order_.Waiting()) {
            Deliver(e, false);
            return;
        }
        held_.Hold(e, order_.shows_);
        order_.Release();
    }

    HeldInput& held() { return held_; }
    int depth() const { return depth_; }

    void Deliver(SystemEvent& e, bool wasHeld, unsigned shows = 0)
    {
        if (e.IsClose() && wasHeld) {
            // A close for a window that a window opened since blocks goes where the same key typed
            // slowly would have: to the window that takes the keys now (Qt drops a close for a
            // blocked window). One made while its window was already blocked stays lost, as then.
            const QWindow* blocker = qtprivate::ModalBlocker(e.window());
            if (blocker != nullptr && blocker->property(kShowNumber).toUInt() > shows) {
                e.AimCloseAt(KeyTarget(false));
            }
        } else if (e.IsKey()) {
            // A key goes where the model's focus is, whichever of the program's windows the window
            // system still gives the keyboard (the window under a box that just opened, the box
            // that just closed): that window is the active one for Qt's access keys and focus. So
            // does the Menu key's request, which Qt hands to the focused widget of that window.
            e.AimKeyAt(KeyTarget());
        } else if (wasHeld && e.IsPointer() && !e.IsPointerMove()) {
            // A held click goes to the window under the pointer now, which may have opened since.
            e.AimPointerAtWindowUnder();
        }
        Process(e);
    }

    // Once Qt is done with an event (not inside one it is still handing on), the toolkit's focus
    // is where the model's is before anything else comes.
    void Process(SystemEvent& e)
    {
        ++depth_;
        Handle(e);
        --depth_;
        if (depth_ == order_.BaseDepth()) {
            BringFocusInStep();
        }
    }

private:
    InputOrder& order_;
    HeldInput held_;
    int depth_ = 0;
};

// A key that presses a button presses it at once, not on Qt's animation timer, so that the press
// takes its place among the keys after it: an access key of the button or of the prompt it is the
// buddy of, and a box's answer by its plain letter. A box, dialog or menu that shows is what the
// program waits on.
class InputOrder::Filter : public QObject {
public:
    explicit Filter(InputOrder& order) : order_(order) { qApp->installEventFilter(this); }

    // A window that a click may wait for went.
    void WindowGone() { order_.OpeningChanged(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
                return false; // Qt only moves the focus among the widgets that share it
            }
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                if (button->isEnabled()) {
                    if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus) != 0) {
                        button->setFocus(Qt::ShortcutFocusReason);
                    }
                    button->click();
                }
                return true;
            }
            // A prompt's access key focuses its buddy, and presses it where it is a button.
            if (auto* label = qobject_cast<QLabel*>(watched)) {
                if (auto* button = qobject_cast<QAbstractButton*>(label->buddy())) {
                    if (button->focusPolicy() != Qt::NoFocus) {
                        button->setFocus(Qt::ShortcutFocusReason);
                    }
                    button->click();
                    return true;
                }
            }
        } else if (event->type() == QEvent::KeyPress) {
            // A key the focused button left to its box: the box takes a button's letter without
            // Alt as its answer, as Qt's box does, but at once.
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                return AnswerByLetter(*box, *static_cast<QKeyEvent*>(event));
            }
        } else if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->windowHandle() != nullptr) {
                if (!event->spontaneous()) { // the program's show, not a restore
                    widget->windowHandle()->setProperty(kShowNumber, ++order_.shows_);
                }
                order_.Opening(widget->windowHandle());
            }
            if (widget->isWindow() && (widget->windowType() == Qt::Popup || widget->isModal())
                && dynamic_cast<WindowWidget*>(widget) == nullptr) {
                order_.Shown(widget);
            }
        } else if ((event->type() == QEvent::Expose || event->type() == QEvent::Hide
                    || event->type() == QEvent::WindowStateChange)
                   && watched->isWindowType()) {
            order_.OpeningChanged(); // a click may wait for this window's place, or no longer
        }
        return false;
    }

private:
    static bool AnswerByLetter(QMessageBox& box, const QKeyEvent& key)
    {
        if ((key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0) {
            return false;
        }
        for (QAbstractButton* button : box.buttons()) {
            const QKeySequence shortcut = button->shortcut();
            if (!shortcut.isEmpty() && shortcut[0].key() == key.key()) {
                button->click();
                return true;
            }
        }
        return false;
    }

    InputOrder& order_;
};

InputOrder::InputOrder()
    : hook_(std::make_unique<Hook>(*this)), filter_(std::make_unique<Filter>(*this)),
      placeBound_(std::make_unique<QTimer>())
{
    placeBound_->setSingleShot(true);
    placeBound_->setTimerType(Qt::PreciseTimer);
    QObject::connect(placeBound_.get(), &QTimer::timeout, filter_.get(), [this] { OpeningChanged(); });
}

InputOrder::~InputOrder() = default;

InputOrder::Wait::Wait(InputOrder& order, Window* window) : order_(order)
{
    Frame frame;
    frame.window = window;
    frame.depth = order_.hook_->depth();
    order_.frames_.push_back(frame);
}

InputOrder::Wait::~Wait()
{
    order_.frames_.pop_back();
    // What waits goes on once the program takes its next step, not inside the one that returns.
    order_.ReleaseLater();
}

void InputOrder::Wait::SetLoop(QEventLoop* loop) { order_.frames_.back().loop = loop; }

bool InputOrder::Waiting() const
{
    if (frames_.empty()) {
        return false;
    }
    const Frame& top = frames_.back();
    if (top.window == nullptr) {
        return top.answer != nullptr && top.answer->isVisible(); // shown and not yet answered
    }
    return top.window->IsOpen() && !top.window->HasPendingEvents();
}

int InputOrder::BaseDepth() const { return frames_.empty() ? 0 : frames_.back().depth; }

bool InputOrder::Release()
{
    HeldInput& held = hook_->held();
    while (!held.empty() && Waiting()) {
        if (held.Next().IsPointer() && opening_.Waiting(OpeningWindows::Clock::now())) {
            AwaitPlace(); // on with the next exposure, or once the bound passed
            return true;
        }
        BringFocusInStep();
        HeldInput::Entry next = held.Take();
        hook_->Deliver(next.event, true, next.shows);
    }
    placeBound_->stop();
    return Waiting();
}

void InputOrder::ReleaseLater()
{
    if (releaseQueued_ || hook_->held().empty()) {
        return;
    }
    releaseQueued_ = true;
    QMetaObject::invokeMethod(
        filter_.get(),
        [this] {
            releaseQueued_ = false;
            Release();
        },
        Qt::QueuedConnection);
}

void InputOrder::Wake(const Window& window)
{
    for (const Frame& frame : frames_) {
        if (frame.window == &window && frame.loop != nullptr) {
            frame.loop->quit();
        }
    }
}

void InputOrder::Opening(QWindow* window)
{
    if (window == nullptr) {
        return;
    }
    opening_.Add(window, OpeningWindows::Clock::now());
    QObject::connect(window, &QObject::destroyed, filter_.get(), &Filter::WindowGone, Qt::UniqueConnection);
}

void InputOrder::OpeningChanged()
{
    opening_.Prune(OpeningWindows::Clock::now());
    ReleaseLater();
}

void InputOrder::AwaitPlace()
{
    const std::optional<OpeningWindows::Clock::time_point> bound = opening_.NextBound();
    if (!bound) {
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*bound - OpeningWindows::Clock::now());
    placeBound_->start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
}

void OpeningWindows::Add(QWindow* window, Clock::time_point now)
{
    // Told as it shows, before Qt makes it visible. A window shown minimized is exposed only once
    // restored, and nothing clicks into it before.
    const auto known = [window](const Opening& opening) { return opening.window == window; };
    if (window == nullptr || window->isExposed() || (window->windowStates() & Qt::WindowMinimized) != 0
        || std::any_of(windows_.begin(), windows_.end(), known)) {
        return;
    }
    windows_.push_back({window, now + InputOrder::kPlaceBound});
}

// The window system tells where a window is (and that it is on the screen at all) before it
// exposes it; a window manager puts its frame where Qt asked and the window inside it.
bool OpeningWindows::Placed(const Opening& opening)
{
    const QWindow* window = opening.window;
    return window == nullptr || !window->isVisible() || window->isExposed()
           || (window->windowStates() & Qt::WindowMinimized) != 0;
}

void OpeningWindows::Prune(Clock::time_point now)
{
    std::erase_if(windows_, [now](const Opening& opening) { return Placed(opening) || opening.bound <= now; });
}

bool OpeningWindows::Waiting(Clock::time_point now) const
{
    return std::any_of(windows_.begin(), windows_.end(),
                       [now](const Opening& opening) { return !Placed(opening) && opening.bound > now; });
}

std::optional<OpeningWindows::Clock::time_point> OpeningWindows::NextBound() const
{
    std::optional<Clock::time_point> nearest;
    for (const Opening& opening : windows_) {
        if (!Placed(opening) && (!nearest || opening.bound < *nearest)) {
            nearest = opening.bound;
        }
    }
    return nearest;
}

void InputOrder::Shown(QWidget* widget)
{
    if (frames_.empty() || frames_.back().window != nullptr || frames_.back().answer != nullptr) {
        return;
    }
    frames_.back().answer = widget;
    ReleaseLater();
}

} // namespace quorin::ui
