// Where and how a window comes back: dragged by its title bar under openbox, as a person moves it,
// the record form closed and opened again, and the form-filling window at the next start, are each
// where they were left; a window first shows where and as it was stored.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/ProgramFixture.h"

namespace quorin::e2e {
namespace {

class WindowPlaceTest : public WindowManagerTest {
protected:
    // Drags the window's frame to `to` and waits for it to get there.
    void Drag(WindowId window, Point to)
    {
        ASSERT_TRUE(DragByTitleBar(x_->display(), *xdo_, window, to)) << "the window did not move to " << to.x << ","
                                                                        << to.y;
    }
    // Waits until the program wrote the INI file, as it does when a window closes.
    void IniWritten(FolderWatch& watch)
    {
        for (;;) {
            for (const FolderWatch::Event& event : watch.Take()) {
                if (event.written && event.name == "quorin20.INI") {
                    return;
                }
            }
            ASSERT_TRUE(WaitReadable({watch.fd()}, kWindowBound)) << "the INI file was not written";
        }
    }
    // The window's frame lies at `left`, give or take the pixel that dialog units round off.
    void ExpectAt(WindowId window, Point left, const std::string& what)
    {
        const std::optional<Point> corner = FrameCorner(x_->display(), window);
        ASSERT_TRUE(corner);
        EXPECT_NEAR(corner->x, left.x, 1) << what;
        EXPECT_NEAR(corner->y, left.y, 1) << what;
    }
};

TEST_P(WindowPlaceTest, AWindowDraggedByItsTitleBarComesBackWhereItWasLeft)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        for (const Point to : {Point{40, 60}, Point{360, 420}, Point{200, 250}}) {
            SCOPED_TRACE("the record form left at " + std::to_string(to.x) + "," + std::to_string(to.y));
            WindowId form = NewRecordForm(main);
            ASSERT_TRUE(form);
            ASSERT_NO_FATAL_FAILURE(Drag(form, to));
            FolderWatch ini(work_);
            ASSERT_TRUE(xdo_->Keys(form, {"Escape"}));
            ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
            ASSERT_NO_FATAL_FAILURE(IniWritten(ini));
            form = NewRecordForm(main);
            ASSERT_TRUE(form);
            ExpectAt(form, to, "the record form opened again");
            Shot("form-" + std::to_string(to.x));
            ASSERT_TRUE(xdo_->Keys(form, {"Escape"}));
            ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
        }
        ASSERT_NO_FATAL_FAILURE(Drag(main, {300, 120}));
    });
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        ExpectAt(main, {300, 120}, "the form-filling window at the next start");
    });
}

INSTANTIATE_TEST_SUITE_P(Desktop, WindowPlaceTest, ::testing::Values(true), WindowManagerName);

// A window first shows where and as its procedure put it after opening it: without a manager the
// record form is mapped at its stored place, not at its default one and then moved.
TEST_F(DesktopTest, TheRecordFormIsFirstMappedAtItsStoredPlace)
{
    PutMasterForm();
    std::ofstream(work_ / "quorin20.INI") << "[UpdateSaveData]\nXPos=20\nYPos=30\n";
    Session([&](WindowId main) {
        FirstMaps maps(x_->display());
        ASSERT_TRUE(xdo_->Keys(main, {"alt+i"}));
        const WindowId form = xdo_->Find("Record Will Be Added");
        ASSERT_TRUE(form);
        const std::optional<Point> first = maps.At(form);
        ASSERT_TRUE(first) << "the record form was never mapped";
        const std::optional<Point> now = FrameCorner(x_->display(), form);
        ASSERT_TRUE(now);
        EXPECT_EQ(first->x, now->x) << "the form was mapped elsewhere and then moved";
        EXPECT_EQ(first->y, now->y) << "the form was mapped elsewhere and then moved";
        EXPECT_NEAR(now->x, 35, 1) << "20 dialog units of 1.75 pixels";
        EXPECT_NEAR(now->y, 49, 1) << "30 dialog units of 1.625 pixels";
        ASSERT_TRUE(xdo_->Keys(form, {"Escape"}));
        ASSERT_TRUE(WaitWindowGone(x_->display(), form));
    });
}

// A main window stored minimized starts minimized under a window manager that runs already: the
// manager gets it in that state with its first map request, and never shows it normal first.
TEST_P(WindowPlaceTest, AWindowStoredMinimizedStartsMinimized)
{
    PutMasterForm();
    std::ofstream(work_ / "quorin20.INI") << "[Main]\nMaximize=0\nMinimize=1\nXPos=40\nYPos=30\n";
    FirstMaps maps(x_->display());
    program_ = Start();
    const WindowId main = xdo_->Made("PDF Form Filling");
    ASSERT_TRUE(main) << "the program made no window";
    constexpr std::uint32_t kIconic = 3;
    EXPECT_EQ(WaitManagedState(x_->display(), main), std::optional<std::uint32_t>(kIconic))
        << "the window did not start minimized";
    EXPECT_FALSE(maps.EverMapped(main)) << "the window was shown before it was minimized";
    ASSERT_TRUE(xdo_->Run({"windowactivate", "--sync", main.text()}));
    ASSERT_TRUE(WaitFocus(x_->display(), main)) << "the restored window did not take the keyboard";
    ASSERT_TRUE(PressCloseBox(x_->display(), main));
    EXPECT_TRUE(ExitedWith(program_->Wait(kExitBound), 0));
}

} // namespace
} // namespace quorin::e2e
