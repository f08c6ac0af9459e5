#pragma once
// A window the program shows under X is mapped by the window manager, once it reads the request.
// A manager that starts while the request comes may read it into a queue of its own during its
// start-up and then sleep on its connection, taking the request only when some other event wakes
// it; the window then stays unmapped and the user sees nothing. So while a window the program
// showed is not mapped, the program wakes the manager now and then: it changes a property on the
// root window of the window's screen, an event every manager takes. The wait ends as the window
// system tells of the window (mapped, given a state by the manager, hidden or destroyed), or after
// some seconds, when the manager will not map it. The property is there only while a wait lasts.
// Without a manager holding the root, the map request is sent again: the server then maps at once.
#include <QAbstractNativeEventFilter>
#include <QBasicTimer>
#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

struct xcb_connection_t;

namespace quorin::ui {

class MapWatch : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches the application's windows when it runs on X; does nothing on another platform.
    MapWatch();
    ~MapWatch() override;
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Wait {
        std::uint32_t root = 0;
        int left = 0; // nudges before the watch gives the window up
        // Events older than this request tell of the window before it was last hidden.
        std::optional<std::uint16_t> since;
    };
    // Whether a manager redirects the maps of a root's windows, as the server last told.
    struct Root {
        std::optional<unsigned int> asked; // the request whose reply is still to come
        bool managed = true;
    };

    void Await(std::uint32_t window, std::uint32_t root, bool shownByProgram);
    void Taken(std::uint32_t window, std::uint16_t sequence);
    void Nudge();
    // Takes the property off the roots no window waits on any more.
    void Clear();

    xcb_connection_t* x_ = nullptr;
    std::uint32_t nudge_ = 0;   // the root property changed to wake the manager
    std::uint32_t wmState_ = 0; // WM_STATE, which a manager sets on a window it took
    std::set<std::uint32_t> mapped_;           // the program's windows the server mapped
    std::map<std::uint32_t, Wait> waiting_;    // windows shown and not yet taken
    std::map<std::uint32_t, Root> roots_;      // of the screens windows waited on
    std::set<std::uint32_t> marked_;           // roots that carry the property
    QBasicTimer pace_;
};

} // namespace quorin::ui
