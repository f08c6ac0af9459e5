// While a window the program showed waits for its map, the program changes a property on the root
// window now and then, to wake a window manager that started meanwhile and sleeps on a request it
// read. The property shows the wait: it is on the root while one lasts and goes when it ends. A
// ping the program answers tells when it handled all that came before, so each check below is
// made on what the program did by then, never after some time.
#include "e2e/ProgramFixture.h"

namespace quorin::e2e {
namespace {

class MapWatchTest : public WindowManagerTest {};

// The program started, its window restored by the manager, and the help box shown and closed
// twice: once each window is up the program waits for nothing, and a restore or a close changes
// nothing on the root. The manager maps a restored window before the toolkit tells it is shown.
TEST_P(MapWatchTest, TheRootIsLeftAloneOnceEveryWindowIsUp)
{
    PutMasterForm();
    MapWaitWatch root(x_->display());
    program_ = Start();
    const WindowId main = MainWindow();
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
    ASSERT_TRUE(root.CaughtUp(main)) << "the program did not answer a ping";
    EXPECT_FALSE(root.present()) << "the program still waits for its window, which is up";

    if (GetParam()) {
        const int before = root.changes();
        ASSERT_TRUE(xdo_->Run({"windowminimize", "--sync", main.text()}));
        ASSERT_TRUE(xdo_->Run({"windowactivate", "--sync", main.text()}));
        ASSERT_TRUE(WaitFocus(x_->display(), main)) << "the restored window did not take the keyboard";
        ASSERT_TRUE(root.CaughtUp(main));
        EXPECT_EQ(root.changes(), before) << "the restore of a window the manager mapped changed the root";
        EXPECT_FALSE(root.present()) << "the program waits for the restored window";
    }

    for (int box = 1; box <= 2; ++box) {
        SCOPED_TRACE("help box " + std::to_string(box));
        ASSERT_TRUE(xdo_->Keys(main, {"F1"}));
        const WindowId help = Await("Help");
        ASSERT_TRUE(help);
        ASSERT_TRUE(root.CaughtUp(help));
        EXPECT_FALSE(root.present()) << "the program still waits for the box, which is up";
        const int up = root.changes();
        ASSERT_TRUE(xdo_->Keys(help, {"Return"}));
        ASSERT_NO_FATAL_FAILURE(Closed(help, main, "\"Help\""));
        ASSERT_TRUE(root.CaughtUp(main));
        EXPECT_EQ(root.changes(), up) << "closing the box changed the root";
    }

    const auto status = Close(*program_, main);
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
    ASSERT_TRUE(root.Settle());
    EXPECT_FALSE(root.present()) << "the program left its property on the root";
}

INSTANTIATE_TEST_SUITE_P(Desktop, MapWatchTest, ::testing::Bool(), WindowManagerName);

// Managers of the test's own, each as one that starts while the program shows its window can be.
class StartingManagerTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(PutMasterForm());
        watch_ = std::make_unique<MapWaitWatch>(x_->display());
        manager_ = std::make_unique<TestWindowManager>(x_->display());
        ASSERT_TRUE(manager_->ok()) << "the test's manager did not get the root";
    }
    void TearDown() override
    {
        manager_.reset();
        watch_.reset();
        DesktopTest::TearDown();
    }
    // Starts a program: the window it then asks the manager to map.
    WindowId StartShown(std::unique_ptr<Child>& program)
    {
        program = Start();
        const WindowId window = manager_->TakeMapRequest();
        EXPECT_TRUE(window) << "the program asked for no map";
        return window;
    }

    std::unique_ptr<MapWaitWatch> watch_;
    std::unique_ptr<TestWindowManager> manager_;
};

// A manager that read the request while it started and then sleeps until the root changes (the
// change that came first it read with its start): the program changes the root again until the
// manager maps the window, and then no more. It maps the window as it is, with no frame and no
// state, and is not asked for the map again while it holds the root.
TEST_F(StartingManagerTest, ASleepingManagerIsWokenUntilItMaps)
{
    const WindowId main = StartShown(program_);
    ASSERT_TRUE(main);
    ASSERT_TRUE(manager_->SleepUntilWoken()) << "the program changed the root no more once the manager took its request";
    manager_->Map(main);
    ASSERT_TRUE(WaitMapped(x_->display(), main));
    ASSERT_TRUE(watch_->CaughtUp(main));
    EXPECT_FALSE(watch_->present()) << "the program still waits for its window, which is mapped";
    EXPECT_EQ(manager_->MapRequests(), 1) << "the map was asked again while a manager held the root";
}

// A manager that quits while the window waits: nobody holds the root any more, so the program asks
// for the map again, which the server then makes at once. It asks no more than once while the
// manager holds the root.
TEST_F(StartingManagerTest, TheWindowShowsWhenTheManagerQuitsMeanwhile)
{
    const WindowId main = StartShown(program_);
    ASSERT_TRUE(main);
    ASSERT_TRUE(manager_->SleepUntilWoken()) << "the program changed the root no more once the manager took its request";
    EXPECT_EQ(manager_->MapRequests(), 1) << "the map was asked again while a manager held the root";
    manager_->Quit();
    // The wait ends when the window is mapped, or when the program gives it up.
    ASSERT_TRUE(watch_->Taken()) << "the program's wait did not end";
    EXPECT_TRUE(WaitMapped(x_->display(), main, std::chrono::milliseconds(0))) << "the program gave the window up unmapped";
}

// A box the program closes while its map waits is waited for no more.
TEST_F(StartingManagerTest, ABoxClosedBeforeItsMapIsWaitedForNoMore)
{
    const WindowId main = StartShown(program_);
    ASSERT_TRUE(main && manager_->SleepUntilWoken());
    manager_->Map(main);
    ASSERT_TRUE(WaitFocus(x_->display(), main)) << "the window did not take the keyboard";
    ASSERT_TRUE(watch_->CaughtUp(main));
    ASSERT_FALSE(watch_->present()) << "the program still waits for its window, which is mapped";
    ASSERT_TRUE(xdo_->Keys(main, {"F1"}));
    const WindowId help = manager_->TakeMapRequest();
    ASSERT_TRUE(help) << "F1 showed no box";
    ASSERT_TRUE(watch_->Put()) << "the program did not wait for the box";
    ASSERT_TRUE(PressCloseBox(x_->display(), help));
    ASSERT_TRUE(manager_->WaitWithdrawn(help)) << "the close box left the box open";
    ASSERT_TRUE(watch_->CaughtUp(main));
    EXPECT_FALSE(watch_->present()) << "the program still waits for the box it closed";
}

// A manager that never maps: each program gives its window up after some seconds of changes at a
// bounded pace (a few tens a second), and two programs waiting at once do not drive each other.
// Neither asks the manager for the map again.
TEST_F(StartingManagerTest, AManagerThatNeverMapsLeavesTheProgramsAtRest)
{
    std::unique_ptr<Child> programs[2];
    WindowId windows[2];
    for (int copy = 0; copy < 2; ++copy) {
        windows[copy] = StartShown(programs[copy]);
        ASSERT_TRUE(windows[copy]);
    }
    // The property goes when the last wait ends.
    do {
        ASSERT_TRUE(watch_->Taken()) << "the programs did not give their windows up";
        for (const WindowId window : windows) {
            ASSERT_TRUE(watch_->CaughtUp(window));
        }
    } while (watch_->present());
    constexpr int kMostForAWindow = 300;
    EXPECT_LE(watch_->changes(), 2 * kMostForAWindow);
    EXPECT_EQ(manager_->MapRequests(), 2);
}

// A program that ends while its window waits takes its property off the root.
TEST_F(StartingManagerTest, NothingIsLeftOnTheRootWhenTheProgramEndsWhileItWaits)
{
    const WindowId main = StartShown(program_);
    ASSERT_TRUE(main);
    ASSERT_TRUE(watch_->Put()) << "the program did not wait for its window";
    ASSERT_TRUE(PressCloseBox(x_->display(), main));
    const auto status = program_->Wait(kExitBound);
    ASSERT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
    ASSERT_TRUE(watch_->Settle());
    EXPECT_FALSE(watch_->present()) << "the program left its property on the root";
}

} // namespace
} // namespace quorin::e2e
