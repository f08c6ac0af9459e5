#pragma once
// What the Qt backend takes from Qt's private headers and its platform plugin, in one place. Qt
// promises nothing about these between releases, so each use says here why it is needed, and a
// difference between releases is a switch in QtPrivateApi.cpp; the rest of the backend calls the
// plain functions and classes below. Built and tested on Qt 6.4 and 6.8.
#include <QPointF>
#include <cstdint>
#include <memory>

class QWindow;

namespace quorin::ui::qtprivate {

// One event of the window system as Qt queues it, before it becomes a QEvent: the one place where
// the user's input can be held back in the order it came, ahead of shortcuts and modality.
class SystemEvent {
public:
    ~SystemEvent();
    SystemEvent(SystemEvent&& other) noexcept;
    SystemEvent& operator=(SystemEvent&& other) noexcept;
    SystemEvent(const SystemEvent&) = delete;
    SystemEvent& operator=(const SystemEvent&) = delete;

    // The user's own input: keys (not the shortcut override Qt makes while it hands a key on),
    // buttons, moves and the wheel, the window manager's close (not one the program asked for
    // itself) and the Menu key's request for a context menu.
    bool IsInput() const;
    bool IsKey() const;             // a key, or the Menu key's request
    bool IsPointer() const;         // a button, a move or the wheel
    bool IsPointerMove() const;
    bool IsClose() const;
    QWindow* window() const;

    // A key goes to `target`, which is made the active window first (Qt takes access keys and the
    // focus from the active window, which the window system may not have moved yet).
    void AimKeyAt(QWindow* target);
    // A close goes to `target`.
    void AimCloseAt(QWindow* target);
    // A button or the wheel goes to the window now under its point, where the window system has it.
    void AimPointerAtWindowUnder();

    // A copy that lives on after Qt's queue let go of this one.
    SystemEvent Keep() const;

private:
    friend class SystemEventHook;
    struct Data;
    explicit SystemEvent(void* event, bool owned);
    void* event_ = nullptr;
    bool owned_ = false;
};

// Takes the window system's events off Qt's queue before Qt handles them. Hooks nest (a test's
// backend inside another's): the newest takes the queue, and gives it back when it goes.
class SystemEventHook {
public:
    SystemEventHook();
    virtual ~SystemEventHook();
    SystemEventHook(const SystemEventHook&) = delete;
    SystemEventHook& operator=(const SystemEventHook&) = delete;

protected:
    // Every event comes here; it is Qt's only for the call (Keep() holds it longer).
    virtual void Take(SystemEvent& event) = 0;
    // Qt handles the event now.
    void Handle(SystemEvent& event);

private:
    class Adapter;
    std::unique_ptr<Adapter> adapter_;
};

// The modal window that keeps input from `window`, or null.
QWindow* ModalBlocker(QWindow* window);

} // namespace quorin::ui::qtprivate
