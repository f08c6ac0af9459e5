/*
 * Mirrors a Window model's controls onto their Qt widgets: what is visible, geometry, text,
 * read-only state, the current row or page, the window state, tab order and label buddies.
 * Visibility follows the model's Visible flag and whether every enclosing tab page is its sheet's
 * current one. List views are brought up to their model's row count after the program changes a
 * queue. Keyboard focus follows the model's focus either at once or deferred. When deferred, each
 * window's pending move is recorded and a single zero-delay timer applies all pending moves in one
 * pass.
 */
#include "platform/ui/qt/QtSync.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "platform/ui/qt/QtListModel.h"

namespace quorin::ui {

bool ShownOnScreen(const Window& window, const Control& control)
{
    if (!control.Visible()) {
        return false;
    }
    // Walks up the parent chain until a parent number of 0. A control is hidden as soon as one
    // enclosing Tab is not its sheet's currentTab. A parent number that resolves to no control
    // stops the walk and counts as shown.
    for (const Control* c = &control; c != nullptr && c->parent() != 0;) {
        const Control* parent = window.control(c->parent());
        if (parent == nullptr) {
            break;
        }
        if (parent->kind() == ControlKind::Tab) {
            const Control* sheet = window.control(parent->parent());
            if (sheet != nullptr && sheet->currentTab() != parent->number()) {
                return false;
            }
        }
        c = parent;
    }
    return true;
}

bool OnSheet(const Window& window, const Control* control, int sheet)
{
    // Checks the control itself too, so a control placed directly on `sheet` counts, as does one
    // nested any depth below it.
    for (const Control* c = control; c != nullptr && c->parent() != 0; c = window.control(c->parent())) {
        if (c->parent() == sheet) {
            return true;
        }
    }
    return false;
}

void ApplyVisibility(const Window& window)
{
    for (Control* c : window.Controls()) {
        QWidget* widget = ControlWidget(*c);
        // Tabs are skipped because they are pages of a QTabWidget; the sheet shows or hides them
        // through its current page.
        if (widget != nullptr && c->kind() != ControlKind::Tab) {
            widget->setVisible(ShownOnScreen(window, *c));
        }
    }
}

void ApplyGeometry(WindowWidget* ww, const Control& c, QWidget* widget)
{
    if (c.kind() == ControlKind::Tab) {
        return; // a page of its sheet
    }
    // The model's position and size are in the window's own units; ToPixels converts them before
    // they reach Qt.
    widget->setGeometry(ww->units().ToPixels(QRect(c.x(), c.y(), c.width(), c.height())));
}

void ApplyText(const Control& c, QWidget* widget)
{
    switch (c.kind()) {
    case ControlKind::Entry:
        // Text is only set when it differs, so an unchanged entry keeps its cursor and editing
        // state.
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->text() != FromUtf8(c.screenText())) {
            edit->setText(FromUtf8(c.screenText()));
        }
        break;
    case ControlKind::Text:
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget);
            edit && edit->toPlainText() != FromStoredText(c.screenText())) {
            edit->setPlainText(FromStoredText(c.screenText()));
        }
        break;
    case ControlKind::Check:
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setText(FromUtf8(c.caption()));
            box->setChecked(c.checked());
        }
        break;
    case ControlKind::Button:
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setText(FromUtf8(c.caption()));
        }
        break;
    case ControlKind::Prompt:
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString caption = FromUtf8(c.caption());
            // A label with a buddy keeps the caption as given; a label without one shows
            // PlainCaption's form of it.
            label->setText(label->buddy() != nullptr ? caption : PlainCaption(caption));
        }
        break;
    case ControlKind::Tab: {
        // A QTabWidget holds its pages inside an inner stacked widget, so the page's grandparent
        // is the sheet.
        auto* sheet = qobject_cast<QTabWidget*>(widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr);
        if (sheet != nullptr) {
            const int index = sheet->indexOf(widget);
            if (index >= 0) {
                sheet->setTabText(index, FromUtf8(c.caption()));
            }
        }
        break;
    }
    default: break;
    }
}

void ApplyReadOnly(const Control& c, QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setReadOnly(c.readOnly());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        text->setReadOnly(c.readOnly());
    }
}

void FocusAsTab(QWidget* target)
{
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->selectAll();
    }
}

QTabWidget* SheetWidget(const Window& window, const Control& tab)
{
    const Control* sheet = window.control(tab.parent());
    return sheet != nullptr ? qobject_cast<QTabWidget*>(ControlWidget(*sheet)) : nullptr;
}

void ApplyCurrent(WindowWidget* ww, const Window& window, const Control& c, QWidget* widget)
{
    if (c.kind() == ControlKind::List) {
        auto* view = qobject_cast<QTreeView*>(widget);
        if (view == nullptr || view->model() == nullptr) {
            return;
        }
        // currentRow counts from 1 and 0 means no row: currentRow 3 selects model row 2, while 0
        // clears the selection.
        if (c.currentRow() > 0) {
            const QModelIndex index = view->model()->index(c.currentRow() - 1, 0);
            view->setCurrentIndex(index);
            view->scrollTo(index);
        } else {
            view->clearSelection();
        }
    } else if (c.kind() == ControlKind::Sheet) {
        auto* sheet = qobject_cast<QTabWidget*>(widget);
        const Control* tab = window.control(c.currentTab());
        QWidget* page = tab != nullptr ? ControlWidget(*tab) : nullptr;
        if (sheet != nullptr && page != nullptr && sheet->currentWidget() != page) {
            sheet->setCurrentWidget(page);
        }
        // Changing the current page changes which controls ShownOnScreen accepts, so visibility is
        // applied again for the whole window.
        ApplyVisibility(window);
    }
    (void)ww;
}

void ApplyWindowState(WindowWidget* ww, const Window& window)
{
    if (!ww->isVisible()) {
        // Not shown yet: it shows in that state.
        ww->setWindowState(window.iconized()    ? Qt::WindowMinimized
                           : window.maximized() ? Qt::WindowMaximized
                                                : Qt::WindowNoState);
        return;
    }
    // Iconized takes precedence over maximized; with neither set, only a window that is currently
    // maximized or minimized is restored.
    if (window.iconized()) {
        ww->showMinimized();
    } else if (window.maximized()) {
        ww->showMaximized();
    } else if (ww->isMaximized() || ww->isMinimized()) {
        ww->showNormal();
    }
}

void Relink(const Window& window)
{
    const std::vector<Control*> controls = window.Controls();
    QWidget* previous = nullptr;
    // The tab order is chained in the order of Controls(), linking each focusable control or sheet
    // after the previous one.
    for (Control* c : controls) {
        QWidget* widget = ControlWidget(*c);
        if (widget == nullptr || !(IsFocusable(c->kind()) || c->kind() == ControlKind::Sheet)) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(ControlWidget(*controls[i]));
        if (label == nullptr) {
            continue;
        }
        QWidget* buddy = nullptr;
        // A label's buddy is the widget of the first focusable control after it, or null when
        // there is none.
        for (std::size_t j = i + 1; j < controls.size() && buddy == nullptr; ++j) {
            if (IsFocusable(controls[j]->kind())) {
                buddy = ControlWidget(*controls[j]);
            }
        }
        label->setBuddy(buddy);
        // Runs after setBuddy, because the Prompt text form depends on whether a buddy is set.
        ApplyText(*controls[i], label);
    }
}

// A list shows its queue as it is: rows the program added to or removed from a bound queue
// without redrawing the list (the field list of a fill request) reach the widget before the user
// acts again, as do changed rows.
void SyncLists(const Window& window)
{
    WindowWidget* ww = WindowWidgetOf(window);
    if (ww == nullptr || !ww->isVisible()) {
        return;
    }
    // Applying is held for the whole loop, covering every reset and reapplied current row.
    Applying applying(ww);
    for (Control* c : window.Controls()) {
        auto* view = c->kind() == ControlKind::List ? qobject_cast<QTreeView*>(ControlWidget(*c)) : nullptr;
        if (view == nullptr) {
            continue;
        }
        // A row count that differs from what the model last told the view means rows were added or
        // removed: the model is reset and the current row applied again. An equal count only
        // repaints, to show changed rows.
        if (ListModelOf(view->model())->Told() != c->RowCount()) {
            ListModelOf(view->model())->Reset();
            ApplyCurrent(ww, window, *c, view);
        } else {
            view->viewport()->update();
        }
    }
}

namespace {

// Some window's focus waits to be brought in step: BringFocusInStep runs after every event of the
// window system, and has nothing to do for almost all of them.
bool g_focusWaits = false;

void ApplyModelFocus(WindowWidget* ww, FocusMove how)
{
    // Cleared before anything else, so a deferred pass skips this window until a new request
    // arrives.
    ww->focusPending = 0;
    Window* w = ww->model();
    if (w == nullptr) {
        return;
    }
    Applying applying(ww);
    const Control* c = w->control(w->focus());
    QWidget* target = c != nullptr ? ControlWidget(*c) : nullptr;
    // AsTab focuses the target as Tab would, selecting all of an entry's text; with no target, the
    // old focus is cleared. Other moves only focus a visible target that does not already hold
    // focus.
    if (how == FocusMove::AsTab) {
        if (target != nullptr) {
            FocusAsTab(target);
        } else if (QWidget* focused = ww->focusWidget()) {
            focused->clearFocus();
        }
    } else if (target != nullptr && target->isVisible() && ww->focusWidget() != target) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

void FollowModelFocus(WindowWidget* ww, FocusMove how, bool later)
{
    if (!later) {
        ApplyModelFocus(ww, how);
        return;
    }
    const bool posted = ww->focusPending != 0;
    // The larger FocusMove value wins. For example, pending 0 and a request of 1 set pending to 1
    // and post a timer; a later request of 2 raises pending to 2 without posting a second timer.
    ww->focusPending = std::max(ww->focusPending, static_cast<int>(how));
    g_focusWaits = true;
    if (!posted) {
        // The timer has ww as its context, so it is dropped if the window is destroyed first.
        // BringFocusInStep then serves every window that has a pending move, not only this one.
        QTimer::singleShot(0, ww, [] { BringFocusInStep(); });
    }
}

void BringFocusInStep()
{
    if (!g_focusWaits) {
        return;
    }
    // Cleared before the loop, so a request made while focus is being applied sets the flag again
    // for the next pass.
    g_focusWaits = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* ww = dynamic_cast<WindowWidget*>(top);
        if (ww != nullptr && ww->focusPending != 0) {
            ApplyModelFocus(ww, static_cast<FocusMove>(ww->focusPending));
        }
    }
}

void GiveKeyboardBack(const Window& window)
{
    WindowWidget* ww = WindowWidgetOf(window);
    if (ww == nullptr || !ww->isVisible()) {
        return;
    }
    // Raised and activated before focusing, so the focus lands in the active window.
    ww->raise();
    ww->activateWindow();
    const Control* focused = window.control(window.focus());
    if (QWidget* target = focused != nullptr ? ControlWidget(*focused) : nullptr;
        target != nullptr && target->isVisible() && ww->focusWidget() != target) {
        Applying applying(ww);
        target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace quorin::ui
