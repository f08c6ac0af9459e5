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
        if (held.empty() && order_.Waiting()) {
            Deliver(e, false);
            return;
        }
        held.push_back({e.Keep(), order_.shows_});
        order_.Release();
    }

    // An event and how many windows had shown when it came.
    struct Held {
        SystemEvent event;
        unsigned shows;
    };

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
        ++depth;
        Handle(e);
        --depth;
        if (depth == order_.BaseDepth()) {
            BringFocusInStep();
        }
    }

    std::deque<Held> held;
    int depth = 0;

private:
    InputOrder& order_;
};

// A key that presses a button presses it at once, not on Qt's animation timer, so that the press
// takes its place among the keys after it: an access key of the button or of the prompt it is the
// buddy of, and a box's answer by its plain letter. A box, dialog or menu that shows is what the
// program waits on.
class InputOrder::Filter : public QObject {
public:
    explicit Filter(InputOrder& order) : order_(order) { qApp->installEventFilter(this); }

    // A window that a click may wait for went.
    void WindowGone() { order_.ReleaseLater(); }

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
            order_.ReleaseLater(); // a click may wait for this window's place, or no longer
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
    placeBound_->setInterval(kPlaceBound);
    QObject::connect(placeBound_.get(), &QTimer::timeout, filter_.get(), [this] { PlaceBoundPassed(); });
}

InputOrder::~InputOrder() = default;

InputOrder::Wait::Wait(InputOrder& order, Window* window) : order_(order)
{
    Frame frame;
    frame.window = window;
    frame.depth = order_.hook_->depth;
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
    auto& held = hook_->held;
    while (!held.empty() && Waiting()) {
        if (held.front().event.IsPointer() && Placing()) {
            break; // on with the next exposure, or once the bound passed
        }
        BringFocusInStep();
        Hook::Held next = std::move(held.front());
        held.pop_front();
        hook_->Deliver(next.event, true, next.shows);
    }
    return Waiting();
}

void InputOrder::ReleaseLater()
{
    if (releaseQueued_ || hook_->held.empty()) {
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
    // A window shown minimized is exposed only once restored, and nothing clicks into it before.
    if (window == nullptr || window->isExposed() || (window->windowStates() & Qt::WindowMinimized) != 0
        || std::find(opening_.begin(), opening_.end(), window) != opening_.end()) {
        return;
    }
    opening_.emplace_back(window);
    QObject::connect(window, &QObject::destroyed, filter_.get(), &Filter::WindowGone, Qt::UniqueConnection);
}

// Until the window system exposes a window that opened, Qt knows only the place it asked for: a
// window manager puts its frame there and the window inside it, and the window system tells where
// the window is (and that it is on the screen at all) before it exposes it. A window it never
// exposes (on another desktop, minimized by the manager, behind a manager that hangs) holds a
// click no longer than a bound: then the click goes on as if nothing had opened.
bool InputOrder::Placing()
{
    std::erase_if(opening_, [](const QPointer<QWindow>& window) {
        return window == nullptr || !window->isVisible() || window->isExposed()
               || (window->windowStates() & Qt::WindowMinimized) != 0;
    });
    if (opening_.empty()) {
        placeBound_->stop();
        return false;
    }
    if (!placeBound_->isActive()) {
        placeBound_->start();
    }
    return true;
}

void InputOrder::PlaceBoundPassed()
{
    opening_.clear();
    Release();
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
