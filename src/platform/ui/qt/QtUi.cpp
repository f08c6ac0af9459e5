/*
 * Carries the model's windows and controls over to Qt widgets, and waits for the user inside Qt's
 * event loop. CreateWindowWidget only makes a window's widget. ShowWindow records the window in
 * shown_, the stack of open windows with the top one last, and in pending_. ShowPending puts
 * pending windows on screen, and every call that waits for the user (WaitForAction, message box,
 * file dialog, popup menu) runs it first. Model changes arrive as bit sets in ControlChanged and
 * WindowChanged and are applied under an Applying guard, so the widgets' own signals are not
 * reported back as user actions. Each wait holds an InputOrder::Wait on order_, and after a modal
 * question the keyboard goes back to the window that was current if it still is.
 */
#include "platform/ui/qt/QtUi.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "platform/runtime/Window.h"
#include "platform/ui/qt/QtControls.h"
#include "platform/ui/qt/QtFileDialog.h"
#include "platform/ui/qt/QtListModel.h"
#include "platform/ui/qt/QtMessageBox.h"
#include "platform/ui/qt/QtPlacement.h"
#include "platform/ui/qt/QtRefusal.h"
#include "platform/ui/qt/QtSync.h"
#include "platform/ui/qt/QtWindowWidget.h"

namespace quorin::ui {


QtUi::~QtUi()
{
    // Qt keeps override cursors as a stack, so one is restored only when SetWaitCursor pushed one
    // and an application still exists to hold it.
    if (waitCursor_ && QApplication::instance() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

QWidget* QtUi::WidgetOf(const Window& window) { return WindowWidgetOf(window); }

QWidget* QtUi::WidgetOf(const Control& control) { return ControlWidget(control); }

int QtUi::ShowMessageBox(const MessageBoxRequest& request)
{
    // Windows opened since the last wait reach the screen first, so the box has a shown window to
    // sit over.
    ShowPending();
    Window* current = CurrentWindow();
    // Held for as long as the box is up, with no window of its own.
    const InputOrder::Wait answer(order_, nullptr);
    const int chosen = ui::ShowMessageBox(current != nullptr ? WidgetOf(*current) : nullptr, request);
    // The keyboard is handed back only when the window that was current before the box is still
    // current after it; if it changed, nothing is given back.
    if (current != nullptr && current == CurrentWindow()) {
        GiveKeyboardBack(*current);
    }
    return chosen;
}

std::optional<std::string> QtUi::AskFile(const FileDialogRequest& request)
{
    // Same order as ShowMessageBox: pending windows shown, the dialog parented to the current
    // window, the keyboard returned only if that window is still current.
    ShowPending();
    Window* current = CurrentWindow();
    const InputOrder::Wait answer(order_, nullptr);
    std::optional<std::string> chosen = AskFileName(current != nullptr ? WidgetOf(*current) : nullptr, request);
    if (current != nullptr && current == CurrentWindow()) {
        GiveKeyboardBack(*current);
    }
    return chosen;
}

void QtUi::CreateWindowWidget(Window& window)
{
    // The widget lives in the model's backendData, where WindowWidgetOf reads it back and
    // DestroyWindowWidget clears it.
    auto* ww = new WindowWidget(window);
    window.backendData = ww;
    InstallControlFilter(ww);
    const WindowDefinition& definition = window.definition();
    const QFont font = WindowFont(definition.font.typeface, definition.font.points, definition.font.weight);
    ww->setFont(font);
    // Every later place and size in dialog units converts through these units, which come from the
    // window's own font, so the font is set first.
    ww->SetUnits(DialogUnits(font));
    ww->setObjectName(FromUtf8(definition.name));

    // CustomizeWindowHint drops the default buttons, so the window starts with only a title bar
    // and each box is added only when the model asks for it.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (window.hasCloseBox()) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        // Only `Max` gives the maximise box; a resizable frame alone does not.
        if ((definition.attributes & kWinMax) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    ww->setWindowFlags(flags);
    ww->setWindowTitle(FromUtf8(window.title()));
    // Gray: the desktop's dialog colour; otherwise the window is drawn in the colour of text fields.
    QPalette palette = ww->palette();
    if ((definition.attributes & kWinGray) == 0) {
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    }
    // A negative colour keeps the palette's own text colours.
    if (definition.font.colour >= 0) {
        // A colour value holds red in its low byte, then green and blue.
        const int colour = definition.font.colour;
        // For example 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF.
        const QColor text(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, text);
        }
    }
    ww->setPalette(palette);
    ww->setAutoFillBackground(true);
    // Placed only when the definition gives both x and y and does not ask for centring; otherwise
    // ShowWindow centres it when it first shows.
    ww->placed = definition.x.has_value() && definition.y.has_value() && (definition.attributes & kWinCenter) == 0;
    // Held while the place is applied, so the moves it makes are not reported to the model as the
    // user's.
    Applying applying(ww);
    ApplyWindowPlace(ww, window);
}

void QtUi::ShowWindow(Window& window, Window* owner)
{
    WindowWidget* ww = WindowWidgetOf(window);
    if (ww == nullptr) {
        return;
    }
    Applying applying(ww);
    // A window opened while another is up runs a nested loop: the ones under it take nothing, and
    // it stays above the one it was opened over (a window manager keeps a transient on top).
    const Window* under = owner != nullptr ? owner : (shown_.empty() || shown_.back() == &window ? nullptr : shown_.back());
    QWidget* over = under != nullptr ? WidgetOf(*under) : nullptr;
    if (under != nullptr) {
        // Application-modal, so the windows under it take no input while it is up.
        ww->setWindowModality(Qt::ApplicationModal);
    }
    if (over != nullptr) {
        // Only a dialog's window carries its transient parent to the window manager.
        ww->setWindowFlags((ww->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        ww->over = over;
    }
    // An unplaced window is centred over the window under it, or over the primary screen's free
    // area, or over a fixed 1024x768 area when there is no screen.
    if (!ww->placed) {
        QRect area = over != nullptr ? over->frameGeometry() : QRect();
        if (area.isEmpty()) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        }
        QRect frame(QPoint(0, 0), ww->size());
        frame.moveCenter(area.center());
        // A window larger than the area is pushed back inside at the top left. With an area from 0
        // to 600 high and a window 800 high, centring puts its top near -100, and this moves it to
        // 0.
        frame.moveTop(std::max(area.top(), frame.top()));
        frame.moveLeft(std::max(area.left(), frame.left()));
        ww->move(frame.topLeft());
        ww->placed = true;
        const DialogUnits& units = ww->units();
        // The chosen place goes back to the model in dialog units; the size stays as the model has
        // it.
        window.ReportPlacement(units.ToUnitsX(frame.left()), units.ToUnitsY(frame.top()), window.width(),
                               window.height());
    }
    shown_.push_back(&window);
    // On the screen once the program waits for the user: the place and state its procedure
    // restores right after opening it are where and how the window system first shows it.
    pending_.push_back(&window);
}

void QtUi::ShowPending()
{
    // The list is emptied before the walk, so a window opened while these are shown goes into the
    // next batch and does not change the vector being walked.
    const std::vector<Window*> pending = std::exchange(pending_, {});
    for (Window* window : pending) {
        WindowWidget* ww = WindowWidgetOf(*window);
        // A window whose widget is already gone is skipped.
        if (ww == nullptr) {
            continue;
        }
        Applying applying(ww);
        Relink(*window); // the controls, those made after the open included
        ApplyVisibility(*window);
        ApplyWindowState(ww, *window);
        if (ww->over != nullptr) {
            // Made only now: the place restored before stands for the frame, as it was stored.
            ww->winId();
            ww->over->winId();
            ww->windowHandle()->setTransientParent(ww->over->windowHandle());
        }
        ww->show();
        ww->raise();
        ww->activateWindow();
        // The keyboard goes to the model's focused control, moved there as a Tab would move it.
        if (const Control* focused = window->control(window->focus())) {
            if (QWidget* widget = WidgetOf(*focused)) {
                FocusAsTab(widget);
            }
        }
    }
}

void QtUi::DestroyWindowWidget(Window& window)
{
    // Dropped from both lists first, so a later ShowPending or keyboard hand-back never reaches
    // it.
    std::erase(shown_, &window);
    std::erase(pending_, &window);
    order_.Wake(window);
    WindowWidget* ww = WindowWidgetOf(window);
    if (ww == nullptr) {
        return;
    }
    // After Detach the widget's Report calls find no model and do nothing.
    ww->Detach();
    // WidgetOf returns null for these controls from now on.
    for (Control* c : window.Controls()) {
        c->backendData = nullptr;
    }
    window.backendData = nullptr;
    ww->hide();
    // Later: Qt may still be inside one of this window's widgets (a click that closed it).
    ww->deleteLater();
    // The window under it takes the keyboard again, access keys included, as a window manager
    // gives it back to the owner of a closed dialog; without one nothing else would.
    if (!shown_.empty()) {
        GiveKeyboardBack(*shown_.back());
    }
}

void QtUi::CreateControlWidget(Window& window, Control& control)
{
    WindowWidget* ww = WindowWidgetOf(window);
    if (ww == nullptr) {
        return;
    }
    Applying applying(ww);
    // When MakeWidget returns null the control keeps no widget, and later calls skip it.
    QWidget* widget = MakeWidget(ww, window, control);
    if (widget == nullptr) {
        return;
    }
    control.backendData = widget;
    // Tab pages are named by their label alone and are not watched. Other controls take their
    // label, or "control" and their number when unlabelled, e.g. "control7".
    if (control.kind() != ControlKind::Tab) {
        widget->setObjectName(FromUtf8(control.label().empty() ? "control" + std::to_string(control.number())
                                                                : control.label()));
        // A list is not watched: it carries its number as a property, which NumberOf reads back,
        // and goes through the window's event filter.
        if (control.kind() != ControlKind::List) {
            Watch(ww, widget, control.number());
        } else {
            widget->setProperty(kNumberProperty, control.number());
            widget->installEventFilter(FilterOf(ww));
        }
        widget->setToolTip(FromUtf8(control.definition().tip));
        widget->setStatusTip(FromUtf8(control.definition().msg));
        if (window.IsCloseButton(control.number())) {
            // A click leaves without saving: it must not first move the focus out of an entry,
            // which would check its picture.
            widget->setFocusPolicy(Qt::TabFocus);
        }
    } else {
        widget->setObjectName(FromUtf8(control.label()));
    }
    ApplyGeometry(ww, control, widget);
    ApplyText(control, widget);
    ApplyReadOnly(control, widget);
    widget->setEnabled(control.enabled());
    widget->raise();
    // Lists and sheets take their current row or page once their geometry and text are in place.
    if (control.kind() == ControlKind::List || control.kind() == ControlKind::Sheet) {
        ApplyCurrent(ww, window, control, widget);
    }
    // On a window already shown, a control made later is linked and given its visibility now; a
    // window not yet shown gets both in ShowPending.
    if (ww->isVisible()) {
        Relink(window);
        ApplyVisibility(window);
    }
}

void QtUi::DestroyControlWidget(Window& window, Control& control)
{
    QWidget* widget = WidgetOf(control);
    // backendData is cleared even when no widget was made.
    control.backendData = nullptr;
    if (widget == nullptr) {
        return;
    }
    if (WindowWidget* ww = WindowWidgetOf(window)) {
        Applying applying(ww);
        // A tab page leaves its sheet before it is hidden.
        if (control.kind() == ControlKind::Tab) {
            if (QTabWidget* sheet = SheetWidget(window, control)) {
                sheet->removeTab(sheet->indexOf(widget));
            }
        }
        widget->hide();
    }
    // Deleted later, as for windows, because Qt may still be inside the widget.
    widget->deleteLater();
}

void QtUi::ControlChanged(Window& window, Control& control, unsigned changes)
{
    WindowWidget* ww = WindowWidgetOf(window);
    QWidget* widget = WidgetOf(control);
    if (ww == nullptr || widget == nullptr) {
        return;
    }
    Applying applying(ww);
    // The model is reset before the current row is applied below, so the view reads the new rows
    // first.
    if ((changes & kChangeRows) != 0) {
        if (auto* view = qobject_cast<QTreeView*>(widget)) {
            ListModelOf(view->model())->Reset();
        }
    }
    // A redraw is carried out as a text change.
    if ((changes & (kChangeText | kChangeRedraw)) != 0) {
        ApplyText(control, widget);
    }
    if ((changes & kChangeEnabled) != 0) {
        widget->setEnabled(control.enabled());
    }
    if ((changes & kChangeReadOnly) != 0) {
        ApplyReadOnly(control, widget);
    }
    if ((changes & kChangeGeometry) != 0) {
        ApplyGeometry(ww, control, widget);
    }
    // The current row is applied again after a reset of the rows as well as on its own.
    if ((changes & (kChangeRows | kChangeCurrentRow)) != 0) {
        ApplyCurrent(ww, window, control, widget);
    }
    if ((changes & kChangeHidden) != 0) {
        ApplyVisibility(window);
    }
}

void QtUi::WindowChanged(Window& window, unsigned changes)
{
    WindowWidget* ww = WindowWidgetOf(window);
    if (ww == nullptr) {
        return;
    }
    Applying applying(ww);
    if ((changes & kChangeTitle) != 0) {
        ww->setWindowTitle(FromUtf8(window.title()));
    }
    if ((changes & kChangeGeometry) != 0) {
        ww->placed = true; // the program placed it (an INI file, a resizer)
        ApplyWindowPlace(ww, window);
    }
    if ((changes & kChangeState) != 0) {
        ApplyWindowState(ww, window);
    }
}

void QtUi::FocusChanged(Window& window, int focus)
{
    (void)focus;
    if (WindowWidget* ww = WindowWidgetOf(window)) {
        // The last argument tells FollowModelFocus that a user action is still being reported, in
        // which case the move waits until Qt has finished the event at hand.
        FollowModelFocus(ww, FocusMove::AsTab, ww->reporting > 0);
    }
}

void QtUi::EventPosted(Window& window) { order_.Wake(window); }

bool QtUi::WaitForAction(Window& window)
{
    // Without a Qt application there is no loop to wait in.
    if (QApplication::instance() == nullptr) {
        return false;
    }
    ShowPending();
    // Returns at once without waiting when events are already pending, the window has closed, or
    // it has no widget.
    if (window.HasPendingEvents() || !window.IsOpen() || WidgetOf(window) == nullptr) {
        return true;
    }
    // Every shown window's lists are brought up to date before the wait.
    for (Window* shown : shown_) {
        SyncLists(*shown);
    }
    InputOrder::Wait next(order_, &window);
    if (!order_.Release()) {
        return true; // what was held posted an event, or the window went
    }
    // A nested loop, handed to the Wait through SetLoop; it runs until something ends it through
    // that Wait.
    QEventLoop loop;
    next.SetLoop(&loop);
    loop.exec();
    return true;
}

int QtUi::PopupMenu(Window& window, const std::vector<std::string>& items, int atRowOf)
{
    ShowPending();
    QMenu menu(WidgetOf(window));
    menu.setObjectName(QStringLiteral("quorinPopupMenu"));
    std::vector<QAction*> actions;
    for (const std::string& item : items) {
        // "-" makes a separator; a leading "~" makes a disabled item shown without the mark, e.g.
        // "~Print" gives a disabled "Print".
        if (item == "-") {
            actions.push_back(menu.addSeparator());
            continue;
        }
        const bool disabled = !item.empty() && item.front() == '~';
        QAction* action = menu.addAction(FromUtf8(disabled ? std::string_view(item).substr(1) : std::string_view(item)));
        action->setEnabled(!disabled);
        actions.push_back(action);
    }
    QAction* chosen = nullptr;
    {
        ModalDialogScope modal;
        const InputOrder::Wait answer(order_, nullptr);
        // Opens at the given row when one is named; at 0, at the pointer.
        chosen = menu.exec(atRowOf != 0 ? MenuPlaceAtRow(window, atRowOf) : QCursor::pos());
    }
    GiveKeyboardBack(window);
    const auto found = std::find(actions.begin(), actions.end(), chosen);
    // The answer is 1-based and counts separators, and 0 means nothing was chosen. For {"Open",
    // "-", "Close"}, choosing Close returns 3.
    return chosen != nullptr && found != actions.end() ? static_cast<int>(found - actions.begin()) + 1 : 0;
}

void QtUi::EntryRefused(Window& window, Control& control, std::string_view what)
{
    (void)window;
    if (QWidget* widget = WidgetOf(control)) {
        TellRefusedEntry(widget, FromUtf8(what));
    }
}

void QtUi::SetWaitCursor(bool on)
{
    // Does nothing when the state is unchanged, so each override is matched by one restore.
    if (on == waitCursor_ || QApplication::instance() == nullptr) {
        return;
    }
    waitCursor_ = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

} // namespace quorin::ui

