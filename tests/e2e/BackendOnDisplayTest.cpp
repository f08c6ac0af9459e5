// The Qt backend's tests that need an X display (the selection a middle click pastes, the map
// watch's timer), run on the test's own Xvfb.
#include <gtest/gtest.h>

#include "e2e/ProgramFixture.h"

namespace quorin::e2e {
namespace {

TEST_F(DesktopTest, TheQtBackendsTestsOnADisplayPass)
{
    SpawnOptions options;
    options.environment = {
        {"DISPLAY", x_->display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", root_.string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"LSAN_OPTIONS", "print_suppressions=0:suppressions="
                             + (std::filesystem::path(QUORIN_TEST_SOURCE_DIR) / "tests/e2e/lsan.supp").string()},
    };
    options.unset = {"SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"};
    options.captureOutput = true;
    Child tests({BuiltFile("tests/test_ui_qt").string(), "--gtest_filter=OnDisplayTest.*"}, options);
    const std::string output = tests.Output(kExitBound);
    EXPECT_TRUE(ExitedWith(tests.Wait(kExitBound), 0)) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

} // namespace
} // namespace quorin::e2e
