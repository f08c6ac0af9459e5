// Where a window comes back: dragged by its title bar under openbox, as a person moves it, the
// record form closed and opened again, and the form-filling window at the next start, are each
// where they were left.
#include <gtest/gtest.h>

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

} // namespace
} // namespace quorin::e2e
