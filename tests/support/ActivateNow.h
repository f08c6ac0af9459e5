#pragma once
// Makes a window the active one at once, as a test needs before it sends keys to an offscreen
// window. Qt 6.5 deprecated the synchronous call for QWidget::activateWindow(), which the platform
// carries out only later; the tests keep the synchronous one, on every release.
#include <QApplication>
#include <QWidget>

namespace quorin::test {

inline void ActivateNow(QWidget* window)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

} // namespace quorin::test
