#include "platform/ui/qt/QtPrivateApi.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGlobal>

// Why each private header is here:
// - qwindowsysteminterface_p.h: the queue of window-system events and its handler hook, the only
//   place where input can wait before shortcuts, modality and Qt's own focus changes act on it.
// - qwindowsysteminterface.h (QPA): to make a window the active one at once, as the window system
//   would, before a key held for it is handed on.
// - qwindow_p.h: whether a close is one the program asked for itself (QWindow::close).
// - qguiapplication_p.h: which modal window blocks a window, to send a held close where keys go.
// - qhighdpiscaling_p.h and qplatformwindow.h: where a point of the screen lies in a window as the
//   window system has it, while a move the program asked for is still on its way.
#include <private/qguiapplication_p.h>
#include <private/qhighdpiscaling_p.h>
#include <private/qwindow_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

// Checked on Qt 6.4 (Debian 12) and 6.8 (Debian 13); each difference between them is a switch below.
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 0) || QT_VERSION >= QT_VERSION_CHECK(7, 0, 0)
#error "Qt's private API as used here is known from Qt 6.4 to 6.x only"
#endif

namespace quorin::ui::qtprivate {

namespace {

using Interface = QWindowSystemInterfacePrivate;
using Event = Interface::WindowSystemEvent;
using KeyEvent = Interface::KeyEvent;
using MouseEvent = Interface::MouseEvent;
using WheelEvent = Interface::WheelEvent;
using CloseEvent = Interface::CloseEvent;
#ifndef QT_NO_CONTEXTMENU
using ContextMenuEvent = Interface::ContextMenuEvent;
#endif

Event& Of(void* event) { return *static_cast<Event*>(event); }

// The window-system event classes are copied by value: each kept kind is named here, so a kind
// that gains a subclass in a later release is a compile-time question, not a sliced copy.
Event* Copy(const Event& e)
{
    switch (e.type) {
    case Interface::Key: return new KeyEvent(static_cast<const KeyEvent&>(e));
    case Interface::Mouse: return new MouseEvent(static_cast<const MouseEvent&>(e));
    case Interface::Wheel: return new WheelEvent(static_cast<const WheelEvent&>(e));
    case Interface::Close: return new CloseEvent(static_cast<const CloseEvent&>(e));
#ifndef QT_NO_CONTEXTMENU
    case Interface::ContextMenu: return new ContextMenuEvent(static_cast<const ContextMenuEvent&>(e));
#endif
    default: return nullptr; // only input is kept
    }
}

// Makes `window` the active one now, as the window system's own activation would. Qt 6.4 calls
// this handleWindowActivated, Qt 6.8 handleFocusWindowChanged: whichever the release has.
template <class Interface = QWindowSystemInterface>
void Activate(QWindow* window)
{
    using Now = typename Interface::SynchronousDelivery;
    if constexpr (requires(QWindow* w) { Interface::template handleFocusWindowChanged<Now>(w, Qt::ActiveWindowFocusReason); }) {
        Interface::template handleFocusWindowChanged<Now>(window, Qt::ActiveWindowFocusReason);
    } else {
        Interface::template handleWindowActivated<Now>(window, Qt::ActiveWindowFocusReason);
    }
}

// Where a point of the screen lies in the window, as the window system has it: while a window
// manager has yet to carry out a move the program asked for, Qt already takes the window to be
// there (and takes a frame position for the window's own before it knows the frame).
QPointF InWindow(QWindow& window, const QPointF& global)
{
    const QPlatformWindow* platform = window.handle();
    if (platform == nullptr) {
        return window.mapFromGlobal(global);
    }
    const QPoint native = platform->mapFromGlobal(QHighDpi::toNativeGlobalPosition(global, &window).toPoint());
    return QHighDpi::fromNativeLocalPosition(QPointF(native), &window);
}

template <class Keyed>
void AimKey(Keyed& key, QWindow* target)
{
    key.window = target;
    key.flags &= ~Event::NullWindow;
    if (QGuiApplication::focusWindow() != target && target->isVisible() && target->type() != Qt::Popup) {
        Activate(target);
    }
}

template <class Pointer>
void AimPointer(Pointer& pointer)
{
    QWindow* under = QGuiApplication::topLevelAt(pointer.globalPos.toPoint());
    if (under != nullptr && under != pointer.window) {
        pointer.window = under;
        pointer.localPos = InWindow(*under, pointer.globalPos);
        pointer.flags &= ~Event::NullWindow;
    }
}

} // namespace

SystemEvent::SystemEvent(void* event, bool owned) : event_(event), owned_(owned) {}

SystemEvent::~SystemEvent()
{
    if (owned_ && event_ != nullptr) {
        delete &Of(event_);
    }
}

SystemEvent::SystemEvent(SystemEvent&& other) noexcept : event_(other.event_), owned_(other.owned_)
{
    other.event_ = nullptr;
    other.owned_ = false;
}

SystemEvent& SystemEvent::operator=(SystemEvent&& other) noexcept
{
    if (this != &other) {
        if (owned_ && event_ != nullptr) {
            delete &Of(event_);
        }
        event_ = other.event_;
        owned_ = other.owned_;
        other.event_ = nullptr;
        other.owned_ = false;
    }
    return *this;
}

bool SystemEvent::IsInput() const
{
    const Event& e = Of(event_);
    switch (e.type) {
    case Interface::Key: return static_cast<const KeyEvent&>(e).keyType != QEvent::ShortcutOverride;
    case Interface::Mouse:
    case Interface::Wheel: return true;
    case Interface::Close: {
        QWindow* window = static_cast<const CloseEvent&>(e).window;
        return window == nullptr || !qt_window_private(window)->inClose;
    }
#ifndef QT_NO_CONTEXTMENU
    case Interface::ContextMenu: return true;
#endif
    default: return false;
    }
}

bool SystemEvent::IsKey() const
{
    const int type = Of(event_).type;
#ifndef QT_NO_CONTEXTMENU
    if (type == Interface::ContextMenu) {
        return true;
    }
#endif
    return type == Interface::Key;
}

bool SystemEvent::IsPointer() const
{
    const int type = Of(event_).type;
    return type == Interface::Mouse || type == Interface::Wheel;
}

bool SystemEvent::IsPointerMove() const
{
    const Event& e = Of(event_);
    return e.type == Interface::Mouse && static_cast<const MouseEvent&>(e).buttonType == QEvent::MouseMove;
}

bool SystemEvent::IsClose() const { return Of(event_).type == Interface::Close; }

QWindow* SystemEvent::window() const
{
    Event& e = Of(event_);
    switch (e.type) {
    case Interface::Key:
    case Interface::Mouse:
    case Interface::Wheel: return static_cast<Interface::UserEvent&>(e).window;
    case Interface::Close: return static_cast<CloseEvent&>(e).window;
#ifndef QT_NO_CONTEXTMENU
    case Interface::ContextMenu: return static_cast<ContextMenuEvent&>(e).window;
#endif
    default: return nullptr;
    }
}

void SystemEvent::AimKeyAt(QWindow* target)
{
    if (target == nullptr) {
        return;
    }
    Event& e = Of(event_);
    if (e.type == Interface::Key) {
        AimKey(static_cast<KeyEvent&>(e), target);
#ifndef QT_NO_CONTEXTMENU
    } else if (e.type == Interface::ContextMenu) {
        AimKey(static_cast<ContextMenuEvent&>(e), target);
#endif
    }
}

void SystemEvent::AimCloseAt(QWindow* target)
{
    if (IsClose()) {
        static_cast<CloseEvent&>(Of(event_)).window = target;
    }
}

void SystemEvent::AimPointerAtWindowUnder()
{
    Event& e = Of(event_);
    if (e.type == Interface::Mouse) {
        AimPointer(static_cast<MouseEvent&>(e));
    } else if (e.type == Interface::Wheel) {
        AimPointer(static_cast<WheelEvent&>(e));
    }
}

SystemEvent SystemEvent::Keep() const { return SystemEvent(Copy(Of(event_)), true); }

class SystemEventHook::Adapter : public QWindowSystemEventHandler {
public:
    explicit Adapter(SystemEventHook& owner) : owner_(owner), previous_(Interface::eventHandler)
    {
        Interface::removeWindowSystemEventhandler(previous_);
        Interface::installWindowSystemEventHandler(this);
    }
    ~Adapter() override
    {
        Interface::removeWindowSystemEventhandler(this);
        if (previous_ != nullptr) {
            Interface::installWindowSystemEventHandler(previous_);
        }
    }

    bool sendEvent(Event* e) override
    {
        SystemEvent event(e, false);
        owner_.Take(event);
        return true;
    }

    void Handle(Event* e) { QWindowSystemEventHandler::sendEvent(e); }

private:
    SystemEventHook& owner_;
    QWindowSystemEventHandler* previous_;
};

SystemEventHook::SystemEventHook() : adapter_(std::make_unique<Adapter>(*this)) {}

SystemEventHook::~SystemEventHook() = default;

void SystemEventHook::Handle(SystemEvent& event) { adapter_->Handle(&Of(event.event_)); }

QWindow* ModalBlocker(QWindow* window)
{
    QWindow* blocker = nullptr;
    if (window == nullptr || !QGuiApplicationPrivate::instance()->isWindowBlocked(window, &blocker)) {
        return nullptr;
    }
    return blocker;
}

} // namespace quorin::ui::qtprivate
