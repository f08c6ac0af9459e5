#include "platform/ui/qt/QtMapWatch.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorin::ui {

namespace {

// A few tens of nudges a second wake a sleeping manager soon enough and cost the root's other
// clients nothing to speak of; a manager that maps at once sees none.
constexpr int kPaceMs = 40;
// Some seconds of nudges, counted while the program runs: a manager that took no notice of so
// many will not.
constexpr int kNudges = 125;

// The root window of the window's X screen: the display's only one, as nearly always, else the
// server's answer.
std::uint32_t RootOf(xcb_connection_t* x, std::uint32_t window)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    if (screens.rem == 1) {
        return screens.data->root;
    }
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr), std::free);
    return tree ? tree->root : 0;
}

// Whether an event came after the request `since` (event sequence numbers keep 16 bits).
bool After(std::uint16_t event, std::uint16_t since) { return static_cast<std::int16_t>(event - since) >= 0; }

} // namespace

MapWatch::MapWatch()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    x_ = x11 != nullptr ? x11->connection() : nullptr;
    if (x_ == nullptr) {
        return;
    }
    const auto intern = [this](const char* name) {
        return xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t asked[] = {intern("_QUORIN20_MAP_WAIT"), intern("WM_STATE")};
    std::uint32_t* atoms[] = {&nudge_, &wmState_};
    for (std::size_t i = 0; i < std::size(asked); ++i) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(x_, asked[i], nullptr), std::free);
        *atoms[i] = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    }
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
}

MapWatch::~MapWatch()
{
    if (x_ == nullptr) {
        return;
    }
    qApp->removeNativeEventFilter(this);
    waiting_.clear();
    Clear();
}

bool MapWatch::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    // Menus and tips pass the manager by: the server maps them at once.
    if (!widget->isWindow() || type == Qt::Popup || type == Qt::ToolTip
        || (widget->windowFlags() & (Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint)) != 0) {
        return false;
    }
    if (event->type() == QEvent::Hide) {
        // The program hid the window, which withdraws it. The toolkit's own hide of a window it
        // minimizes withdraws nothing: a window shown minimized still waits for the manager.
        const auto window = static_cast<std::uint32_t>(widget->internalWinId());
        if (!event->spontaneous() && window != 0 && waiting_.erase(window) != 0) {
            Clear();
        }
        return false;
    }
    const auto window = static_cast<std::uint32_t>(widget->winId());
    if (const std::uint32_t root = RootOf(x_, window); root != 0) {
        Await(window, root, !event->spontaneous());
    }
    return false;
}

void MapWatch::Await(std::uint32_t window, std::uint32_t root, bool shownByProgram)
{
    // The program's own show comes before the toolkit asks for the map, so the window is not
    // mapped yet, whatever came before. The window system's show of a window it had hidden (a
    // restore) is told when the manager already mapped it, or is about to.
    if (!shownByProgram && (mapped_.count(window) != 0 || waiting_.count(window) != 0)) {
        return;
    }
    Wait& wait = waiting_[window];
    wait = {root, kNudges, std::nullopt};
    if (shownByProgram) {
        wait.since = static_cast<std::uint16_t>(xcb_no_operation(x_).sequence);
    }
    if (!pace_.isActive()) {
        pace_.start(kPaceMs, this);
    }
}

void MapWatch::Taken(std::uint32_t window, std::uint16_t sequence)
{
    const auto found = waiting_.find(window);
    if (found == waiting_.end() || (found->second.since && !After(sequence, *found->second.since))) {
        return;
    }
    waiting_.erase(found);
    Clear();
}

bool MapWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    switch (e->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        const std::uint32_t window = reinterpret_cast<const xcb_map_notify_event_t*>(e)->window;
        mapped_.insert(window);
        Taken(window, e->sequence);
        break;
    }
    case XCB_UNMAP_NOTIFY: mapped_.erase(reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window); break;
    case XCB_DESTROY_NOTIFY: {
        const std::uint32_t window = reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
        mapped_.erase(window);
        if (waiting_.erase(window) != 0) {
            Clear();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        // A state the manager gives, normal or iconic, tells it took the window, mapped or not.
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->atom == wmState_ && p->state == XCB_PROPERTY_NEW_VALUE) {
            Taken(p->window, e->sequence);
        }
        break;
    }
    default: break;
    }
    return false;
}

void MapWatch::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == pace_.timerId()) {
        Nudge();
    } else {
        QObject::timerEvent(event);
    }
}

void MapWatch::Nudge()
{
    // Whether a manager still holds each root, as asked on the round before.
    for (auto& [root, state] : roots_) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!state.asked || xcb_poll_for_reply(x_, *state.asked, &reply, &error) == 0) {
            continue;
        }
        const auto* attributes = static_cast<const xcb_get_window_attributes_reply_t*>(reply);
        state.managed =
            attributes == nullptr || (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
        state.asked.reset();
        std::free(reply);
        std::free(error);
    }
    std::map<std::uint32_t, std::uint32_t> waits; // on each root
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (--it->second.left < 0) {
            it = waiting_.erase(it); // given up
            continue;
        }
        const std::uint32_t root = it->second.root;
        ++waits[root];
        if (!roots_[root].managed) {
            xcb_map_window(x_, it->first); // the manager went, or never came: the server maps it
        }
        ++it;
    }
    for (const auto& [root, count] : waits) {
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, root, nudge_, XCB_ATOM_CARDINAL, 32, 1, &count);
        marked_.insert(root);
        Root& state = roots_[root];
        if (!state.asked) {
            state.asked = xcb_get_window_attributes(x_, root).sequence;
        }
    }
    Clear();
    xcb_flush(x_);
}

void MapWatch::Clear()
{
    bool sent = false;
    for (auto it = marked_.begin(); it != marked_.end();) {
        const std::uint32_t root = *it;
        const auto on = [root](const auto& wait) { return wait.second.root == root; };
        if (std::any_of(waiting_.begin(), waiting_.end(), on)) {
            ++it;
            continue;
        }
        xcb_delete_property(x_, root, nudge_);
        it = marked_.erase(it);
        sent = true;
    }
    if (waiting_.empty()) {
        pace_.stop();
        // A later wait asks again.
        for (auto& [root, state] : roots_) {
            if (state.asked) {
                xcb_discard_reply(x_, *state.asked);
            }
            state = {};
        }
    }
    if (sent) {
        xcb_flush(x_);
    }
}

} // namespace quorin::ui
