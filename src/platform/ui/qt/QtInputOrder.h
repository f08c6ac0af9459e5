#pragma once
// The order of the user's input. Input is read when the program asks for it, as on the platform
// this design comes from: the user's keys, mouse buttons and wheel reach the widgets only while the
// program waits for the user, for the model's next event or for the answer to a box, a dialog or a
// menu it shows. What arrives while the program is busy (an event the model has not taken yet, a
// window opening or closing) is held in the order it came and handed on once the program waits
// again, one event at a time: keys to the control that has the model's focus then, clicks to the
// widget under the pointer then. An event that posts something to the model stops the hand-on
// until the model has taken it, and a click or a wheel turn waits for the windows that open to be
// placed by the window system, as only then is it known which of them is under the pointer (for a
// bounded time: a window the window system never exposes holds nothing for ever).
// Paint, timers and the window system's own events are not held; its close of a window, asked for
// by the user, is.
//
// Qt hands every queued input event to the widgets in one pass of its loop, before the model takes
// the event the first of them posted; so the rule is kept where Qt takes the window system's events
// off its queue, before shortcuts and modality look at them.
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QTimer;
class QWidget;
class QWindow;

namespace quorin {
class Window;
}

namespace quorin::ui {

// Top-level windows that opened and that the window system has yet to place: until it exposes one,
// Qt knows only the place it asked for. A held click waits for them, each for a bound from its own
// show: one the window system never exposes (on another desktop, minimized by the manager, behind a
// manager that hangs) holds a click no longer than that.
class OpeningWindows {
public:
    using Clock = std::chrono::steady_clock;

    // A window shows at `now`; one already exposed, shown minimized or known already is not added.
    void Add(QWindow* window, Clock::time_point now);
    // Drops the windows exposed, hidden, minimized or gone, and those whose bound passed by `now`.
    void Prune(Clock::time_point now);
    // Whether a window still waits to be placed within its bound at `now`.
    bool Waiting(Clock::time_point now) const;
    // When the nearest bound of a window still waiting passes; nothing while none waits.
    std::optional<Clock::time_point> NextBound() const;
    bool empty() const { return windows_.empty(); }

private:
    struct Opening {
        QPointer<QWindow> window;
        Clock::time_point bound;
    };
    static bool Placed(const Opening& opening);

    std::vector<Opening> windows_;
};

class InputOrder {
public:
    InputOrder();
    ~InputOrder();
    InputOrder(const InputOrder&) = delete;
    InputOrder& operator=(const InputOrder&) = delete;

    // The program waits for `window`'s next event (with `loop`, once it runs one) or, without a
    // window, for the answer of the box, dialog or menu it shows next; for as long as this lives.
    class Wait {
    public:
        Wait(InputOrder& order, Window* window);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        void SetLoop(QEventLoop* loop);

    private:
        InputOrder& order_;
    };

    // How long a held click waits at most for a window that opened to be exposed, from its show.
    static constexpr std::chrono::milliseconds kPlaceBound{3000};

    // Hands on what is held while the program waits; true when it still waits afterwards.
    bool Release();
    // The loops waiting for `window` end: an event was posted to it, or it went.
    void Wake(const Window& window);

private:
    struct Frame {
        Window* window = nullptr;        // waits for this window's next event
        QEventLoop* loop = nullptr;
        QPointer<QWidget> answer;        // else: the box, dialog or menu that asks, once shown
        int depth = 0;                   // how deep in handing on input the wait began
    };
    class Hook;
    class Filter;
    friend class Hook;
    friend class Filter;

    bool Waiting() const;
    int BaseDepth() const;
    void Shown(QWidget* widget);
    void ReleaseLater();
    // A top-level window shows: where it lies is known once the window system exposes it.
    void Opening(QWindow* window);
    // A window was exposed, hidden, minimized or restored, or went, or a bound passed.
    void OpeningChanged();
    // A held click waits for a window's place: the timer wakes the release when the nearest
    // bound passes.
    void AwaitPlace();

    std::vector<Frame> frames_;
    OpeningWindows opening_;
    std::unique_ptr<Hook> hook_;
    std::unique_ptr<Filter> filter_;
    std::unique_ptr<QTimer> placeBound_; // runs only while a held click waits for a window's place
    unsigned shows_ = 0;                  // top-level windows shown so far
    bool releaseQueued_ = false;
};

} // namespace quorin::ui
