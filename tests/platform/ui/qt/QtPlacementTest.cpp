// Where a window the program placed goes on the screens, whatever place and size it was given.
#include "platform/ui/qt/QtPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace quorin::ui {

// Beside WindowPlace, where the test's messages find it.
std::ostream& operator<<(std::ostream& out, const WindowPlace& p)
{
    // Lets gtest print a WindowPlace in a failed comparison, for example "(100,100) 600x400". It
    // is found by argument-dependent lookup because it sits in WindowPlace's namespace.
    return out << "(" << p.frameTopLeft.x() << "," << p.frameTopLeft.y() << ") " << p.clientSize.width() << "x"
               << p.clientSize.height();
}

namespace {

TEST(PlaceOnScreen, AnyPlaceAndSizeEndsReachableOnTheNearestScreen)
{
    // Frame widths add 8 horizontally and 30 vertically. For example, the huge case fits the right
    // screen as 1024-8=1016 by 768-30=738. "beyond the right edge" ends at 2304-(600+8)=1696, and
    // "beyond the bottom edge" at 1024-(400+30)=594.
    const QMargins frame(4, 26, 4, 4); // a title bar of 22 pixels inside a 4-pixel border
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1024, 768);
    // Sizes below this are raised to it: 500 wide becomes 600, and zero or negative sizes become
    // 600x300.
    const QSize least(600, 300);
    struct Case {
        const char* what;
        QList<QRect> screens;
        WindowPlace wanted;
        WindowPlace placed;
    } const cases[] = {
        {"on the screen: kept, grown to its least size", {left, right}, {{100, 100}, {500, 400}}, {{100, 100}, {600, 400}}},
        {"bottom off but title bar and most on: kept", {left}, {{100, 700}, {600, 400}}, {{100, 700}, {600, 400}}},
        {"huge, up and far right: cut to the right screen, on it",
         {left, right}, {{99999, -99999}, {99999, 99999}}, {{1280, 0}, {1016, 738}}},
        {"beyond the left edge", {left, right}, {{-5000, 100}, {600, 400}}, {{0, 100}, {600, 400}}},
        {"beyond the top edge", {left, right}, {{100, -5000}, {600, 400}}, {{100, 0}, {600, 400}}},
        {"beyond the right edge: the right screen", {left, right}, {{5000, 100}, {600, 400}}, {{1696, 100}, {600, 400}}},
        {"beyond the bottom edge: the screen under it", {left, right}, {{100, 5000}, {600, 400}}, {{100, 594}, {600, 400}}},
        {"title bar cut by the right edge", {left}, {{700, 100}, {600, 400}}, {{672, 100}, {600, 400}}},
        {"title bar above the top", {left}, {{100, -10}, {600, 400}}, {{100, 0}, {600, 400}}},
        {"less than half on the screen", {left}, {{-400, 100}, {600, 400}}, {{0, 100}, {600, 400}}},
        {"zero size: its least size", {left}, {{10, 10}, {0, 0}}, {{10, 10}, {600, 300}}},
        {"the ends of an int", {left}, {{INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}}, {{0, 0}, {1272, 994}}},
        {"negative size", {left}, {{10, 10}, {-5, -5}}, {{10, 10}, {600, 300}}},
        {"no screen known: kept", {}, {{-20, 30}, {700, 500}}, {{-20, 30}, {700, 500}}},
    };
    for (const Case& c : cases) {
        // Each case runs on its own, and the case's text names the one that failed.
        EXPECT_EQ(PlaceOnScreen(c.wanted, frame, least, c.screens), c.placed) << c.what;
    }
}

TEST(PlaceOnScreen, ALeastSizeLargerThanTheScreenWinsWithTheTitleBarOnIt)
{
    const QRect screen(0, 0, 800, 600);
    // The least size, 1000x900, is larger than the 800x600 screen. It is kept whole, and the
    // frame's top-left is pinned at the screen's corner.
    const WindowPlace placed = PlaceOnScreen({{300, 300}, {100, 100}}, QMargins(4, 26, 4, 4), QSize(1000, 900), {screen});
    EXPECT_EQ(placed.clientSize, QSize(1000, 900));
    EXPECT_EQ(placed.frameTopLeft, QPoint(0, 0));
}

} // namespace
} // namespace quorin::ui
