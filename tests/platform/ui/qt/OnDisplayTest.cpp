// What only an X display shows: the selection a middle click pastes, and the map watch, which does
// nothing on another platform. Skipped elsewhere; the end-to-end tests run these on an Xvfb of
// their own.
#include "platform/ui/qt/QtMapWatch.h"
#include "platform/ui/qt/QtTextLimit.h"

#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace quorin::ui {
namespace {

class OnDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";
        }
    }
};

// A middle click pastes the selection cut at the limit, told with the beep, as one step of the
// undo history: Ctrl+Z takes the paste back and then the typing before it.
TEST_F(OnDisplayTest, AMiddleClickPasteIsCutAsOneStepToUndo)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    LimitedLineEdit edit(10, nullptr);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(&edit, "abc");
    clipboard->setText("defghijklmnop", QClipboard::Selection);
    ASSERT_EQ(clipboard->text(QClipboard::Selection), "defghijklmnop");
    QSignalSpy told(&edit, &QLineEdit::inputRejected);
    QTest::mouseClick(&edit, Qt::MiddleButton, {}, QPoint(edit.width() - 2, edit.height() / 2));
    EXPECT_EQ(edit.text(), "abcdefghij");
    EXPECT_EQ(told.count(), 1);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "abc") << "the cut paste is not a step of its own";
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "") << "the typing before the paste left the undo history";
}

// Once every window it waited for is up, the map watch runs no timer: an idle program wakes for
// nothing.
TEST_F(OnDisplayTest, TheMapWatchRunsNoTimerOnceEveryWindowIsUp)
{
    MapWatch watch;
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    // The server tells of a window's map before its exposure, and the watch reads it on the way.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&watch).isEmpty())
        << "the watch's timer still runs";
}

} // namespace
} // namespace quorin::ui
