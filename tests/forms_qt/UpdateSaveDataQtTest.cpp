// The record form through the real Qt widgets: Ctrl+H and Return typed into them, the tabs and
// their mnemonics, the close box's question, the limits of its size.
#include "support/ActivateNow.h"
#include "forms/RecordFormProgram.h"
#include "forms/UpdateSaveData.h"
#include "frame/DataDictionary.h"
#include "frame/Program.h"
#include "platform/classlib/IniManager.h"
#include "platform/classlib/WindowManager.h"
#include "platform/runtime/Date.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/Window.h"
#include "platform/ui/qt/DialogUnits.h"
#include "platform/ui/qt/QtUi.h"
#include "support/ScratchFolder.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorin::forms {
namespace {

namespace fs = std::filesystem;

// Steps that each wait for what they need, polled from whichever event loop runs meanwhile (the
// form's, or a message box's inside it), then act once.
class Steps {
public:
    // Nothing runs until the first When starts the timer; from then on it ticks every 5 ms in
    // whichever event loop is running, including a message box's nested loop.
    Steps()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    }
    // Steps run strictly in the order they were queued. Restarting the timer here resumes polling
    // if Poll stopped it once the queue had emptied.
    void When(std::function<bool()> ready, std::function<void()> act)
    {
        steps_.push_back({std::move(ready), std::move(act)});
        timer_.start();
    }
    // RunWithForm expects zero once the form returns, meaning every queued condition came true and
    // its step was taken.
    std::size_t Pending() const { return steps_.size(); }

private:
    // Only the front step's condition is checked, so a later step never runs early even if its
    // condition already holds.
    void Poll()
    {
        // An empty queue stops the timer so it does not spin between forms; the next When starts
        // it again.
        if (steps_.empty()) {
            timer_.stop();
            return;
        }
        // Not ready yet: the step stays at the front and is looked at again on the next tick.
        if (!steps_.front().first()) {
            return;
        }
        // The action is moved out and popped before it runs. If it opens a nested loop, the timer
        // already sees the next step and can answer the box.
        auto act = std::move(steps_.front().second);
        steps_.pop_front();
        // Outside the timer's callback: the action may open a nested loop (a message box).
        QTimer::singleShot(0, std::move(act));
    }

    // FIFO of (condition, action) pairs.
    std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps_;
    QTimer timer_;
};

// Put and Load both work through this layout and the one shared record buffer.
const RecordLayout& Layout() { return PdfFormSaveDataLayout(); }
char* Record() { return PdfFormSaveData().Record(); }

// The open form's widgets.
QWidget* Top() { return CurrentWindow() != nullptr ? ui::QtUi::WidgetOf(*CurrentWindow()) : nullptr; }
// Null when no window is open, when it has no such control, or when the control's widget is not a
// T.
template <class T = QWidget>
T* Widget(int control)
{
    const Control* c = CurrentWindow() != nullptr ? CurrentWindow()->control(control) : nullptr;
    return c != nullptr ? qobject_cast<T*>(ui::QtUi::WidgetOf(*c)) : nullptr;
}
// isVisible is false for a widget whose tab page is hidden, so this tells which tab is showing.
bool Shown(int control) { return Widget(control) != nullptr && Widget(control)->isVisible(); }

// The form is up under this title; its window takes the keys.
std::function<bool()> FormUp(const char* title)
{
    // A check that succeeds also activates the window, so the step that follows can type into it
    // straight away.
    return [title] {
        QWidget* top = Top();
        if (top == nullptr || !top->isVisible() || top->windowTitle() != QString::fromUtf8(title)) {
            return false;
        }
        quorin::test::ActivateNow(top);
        return true;
    };
}

// A left click on the control's widget.
void Click(int control) { QTest::mouseClick(Widget(control), Qt::LeftButton); }
// Alt plus the key, sent to the form's top widget, as a user presses a mnemonic.
void Mnemonic(Qt::Key key) { QTest::keyClick(Top(), key, Qt::AltModifier); }

class UpdateSaveDataQtTest : public ::testing::Test {
protected:
    // Puts back the default program hooks so that no test inherits another's.
    void TearDown() override { Hooks() = ProgramHooks{}; }

    // The body runs inside the program, and the steps queued in it are polled from the forms'
    // loops while it runs.
    void RunWithForm(const std::function<void()>& body)
    {
        forms::testing::RunProgramWithRecordForm(body);
        EXPECT_EQ(steps_.Pending(), 0u);
        QApplication::processEvents(); // the widgets go with deleteLater
    }
    // Opens the record form for the given request and returns its response code once the form has
    // closed.
    static std::uint8_t Form(std::uint8_t requested) { return forms::testing::RecordForm(requested); }
    // Stores one record keyed by day_ and time 1 with the given e-mail. ASSERT_EQ only returns
    // from this helper, so a failed insert still lets the test go on.
    void Put(std::string_view email)
    {
        Layout().Clear(Record());
        Layout().SetLong(Record(), sav::kDate, day_);
        Layout().SetLong(Record(), sav::kTime, 1);
        Layout().SetText(Record(), sav::kEmail, email);
        ASSERT_EQ(AccessPdfFormSaveData()->Insert(), 0);
    }
    // The stored record of day_, loaded as the browse loads it before a change or a view.
    DataRecord Load()
    {
        // The same key that Put stored (day_, time 1) is set up, so key 0 finds that record.
        Layout().Clear(Record());
        Layout().SetLong(Record(), sav::kDate, day_);
        Layout().SetLong(Record(), sav::kTime, 1);
        DataRecord row;
        row.image.resize(Layout().Size());
        // Key 0 fetches the row into row.image. Copying it back into the record buffer and making
        // it current is what lets the change and view forms open on it.
        EXPECT_EQ(AccessPdfFormSaveData()->Keyed()->Get(0, Record(), row.image.data()), 0);
        row.id = AccessPdfFormSaveData()->Keyed()->Current();
        std::copy(row.image.begin(), row.image.end(), Record());
        AccessPdfFormSaveData()->SetCurrent(row.id);
        return row;
    }

    // One fixed date, so every Put and Load in a test use the same key.
    const std::int32_t day_ = *DayNumber(2024, 3, 5);
    quorin::testing::ScratchFolder folder_{"quorin-record-form-qt"};
    ui::QtUi ui_;
    ScopedUserInterface installed_{ui_};
    // Declared last, so it is destroyed first, before the UI it polls.
    Steps steps_;
};

TEST_F(UpdateSaveDataQtTest, CtrlHAndReturnThroughTheRealWidgets)
{
    RunWithForm([&] {
        // This older record is the one the second form changes later.
        Put("old@example.org");

        // A new record: the notes on the third tab, then the e-mail, and Return stores it.
        Layout().Clear(Record());
        // The steps are queued before Form is called, because Form runs the form's own loop and
        // the steps are polled from inside it.
        steps_.When(FormUp("Record Will Be Added"), [] {
            // The form opens on the primed date, selected, so typing replaces it.
            auto* date = Widget<QLineEdit>(quick::kDate);
            EXPECT_EQ(QApplication::focusWidget(), date);
            EXPECT_FALSE(date->text().isEmpty());
            EXPECT_EQ(date->selectedText(), date->text());
            Mnemonic(Qt::Key_3);
        });
        // Alt+3 changes tabs asynchronously, so the next step waits until the notes control is
        // actually shown.
        steps_.When([] { return Shown(quick::kAddlInfo); }, [] {
            Click(quick::kAddlInfo);
            QTest::keyClicks(Widget(quick::kAddlInfo), "notes from Qt");
            Mnemonic(Qt::Key_1);
        });
        steps_.When([] { return Shown(quick::kEmail); }, [] {
            Click(quick::kEmail);
            QTest::keyClicks(Widget(quick::kEmail), "qt@example.org");
            QTest::keyClick(Widget(quick::kEmail), Qt::Key_Return);
        });
        // Return on the e-mail field stores the new record and closes the form as completed.
        EXPECT_EQ(Form(request::kInsert), response::kCompleted);

        // The older record recalls both fields with Ctrl+H; Return stores them.
        Load();
        steps_.When(FormUp("Record Will Be Changed"), [] {
            Click(quick::kEmail);
            QTest::keyClick(Widget(quick::kEmail), Qt::Key_H, Qt::ControlModifier);
        });
        // Ctrl+H on the e-mail field must bring back the value just stored with the new record
        // before the test moves to the notes tab.
        steps_.When([] { return Widget<QLineEdit>(quick::kEmail)->text() == "qt@example.org"; },
                    [] { Mnemonic(Qt::Key_3); });
        steps_.When([] { return Shown(quick::kAddlInfo); }, [] {
            Click(quick::kAddlInfo);
            QTest::keyClick(Widget(quick::kAddlInfo), Qt::Key_H, Qt::ControlModifier);
        });
        steps_.When([] { return Widget<QPlainTextEdit>(quick::kAddlInfo)->toPlainText() == "notes from Qt"; },
                    [] { Mnemonic(Qt::Key_1); });
        steps_.When([] { return Shown(quick::kEmail); }, [] {
            Click(quick::kEmail);
            QTest::keyClick(Widget(quick::kEmail), Qt::Key_Return);
        });
        EXPECT_EQ(Form(request::kChange), response::kCompleted);
        // Reloads the stored row, to show that both recalled values were written and not just
        // shown in the form.
        const DataRecord changed = Load();
        EXPECT_EQ(Layout().FieldAsText(changed.image.data(), sav::kEmail), "qt@example.org");
        EXPECT_EQ(Layout().FieldAsText(changed.image.data(), sav::kAddlInfo), "notes from Qt");
    });
}

TEST_F(UpdateSaveDataQtTest, TheTabsHoldTheirControlsAndTheFormSizesFromItsMinimum)
{
    // Control numbers on each page of the tab sheet; a control must be visible only while its own
    // page is the current one.
    const std::vector<int> firstTab = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    const std::vector<int> secondTab = {24, 25, 26, 27};
    const std::vector<int> thirdTab = {29, 30};
    auto onlyShown = [&](const std::vector<int>& shown) {
        for (const std::vector<int>* tab : {&firstTab, &secondTab, &thirdTab}) {
            for (const int control : *tab) {
                // This compares addresses, so shown must be one of the three vectors themselves
                // and not a copy.
                EXPECT_EQ(Shown(control), tab == &shown) << control;
            }
        }
        for (const int button : {quick::kOk, quick::kCancel, quick::kHelp}) {
            EXPECT_TRUE(Shown(button)) << button;
        }
    };
    RunWithForm([&] {
        Put("viewed@example.org");
        Load();
        steps_.When(FormUp("View Record"), [&] {
            auto* sheet = Widget<QTabWidget>(quick::kCurrentTab);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->tabText(0), "&1) General");
            EXPECT_EQ(sheet->tabText(1), "&2) General (cont.)");
            EXPECT_EQ(sheet->tabText(2), "&3) AddlInfo");
            onlyShown(firstTab);
            for (const int control : firstTab) {
                // Every first-page control lies within the tab sheet's rectangle.
                EXPECT_TRUE(sheet->geometry().contains(Widget(control)->geometry())) << control;
            }
            EXPECT_EQ(Widget<QLineEdit>(quick::kEmail)->text(), "viewed@example.org");
            EXPECT_TRUE(Widget<QLineEdit>(quick::kEmail)->isReadOnly());
            // Only the right-alignment bit is compared, so any vertical alignment flags are
            // ignored.
            EXPECT_EQ(Widget<QLineEdit>(quick::kDate)->alignment() & Qt::AlignRight, Qt::AlignRight);
            EXPECT_TRUE(Widget<QPushButton>(quick::kOk)->isDefault());
            EXPECT_FALSE(Widget<QPushButton>(quick::kOk)->icon().isNull());
            EXPECT_EQ(Widget(quick::kOk)->toolTip(), "Accept data and close the window");
            EXPECT_EQ(Widget(quick::kCancel)->statusTip(), "Cancel operation");

            const ui::DialogUnits units(Top()->font());
            // The minimum size is the form's 358 by 182 dialog units in this font, and there is no
            // maximum, so the frame can only grow.
            EXPECT_EQ(Top()->minimumSize(), units.ToPixels(QSize(358, 182)));
            EXPECT_EQ(Top()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            Mnemonic(Qt::Key_2);
        });
        steps_.When([] { return Shown(quick::kCountry); }, [&] {
            onlyShown(secondTab);
            Mnemonic(Qt::Key_3);
        });
        steps_.When([] { return Shown(quick::kAddlInfo); }, [&] {
            onlyShown(thirdTab);
            EXPECT_FALSE(Widget<QPlainTextEdit>(quick::kAddlInfo)->isReadOnly());
            Mnemonic(Qt::Key_1);
        });
        // The frame dragged to twice the size (as the backend reports it): the widgets follow the resizer.
        steps_.When([] { return Shown(quick::kDate); }, [] {
            // A picture of the form for a person to look at: QUORIN_LOOK_DIR names the folder.
            if (const char* folder = std::getenv("QUORIN_LOOK_DIR")) {
                // Only when the variable is set: the window is grabbed and saved for inspection,
                // and the test checks nothing about the picture.
                Top()->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("record-form.png"));
            }
            // 716 by 364 is twice the 358 by 182 minimum.
            CurrentWindow()->UserResize(716, 364);
        });
        // Layout after the resize may come later, so this is polled: the sheet keeps its 8-unit
        // margin on both sides (8 + 700 + 8 = 716), and OK sits below it at y 328.
        auto laidOut = [] {
            const ui::DialogUnits units(Top()->font());
            return Widget(quick::kOk)->geometry() == units.ToPixels(QRect(398, 328, 98, 14)) &&
                   Widget(quick::kCurrentTab)->geometry() == units.ToPixels(QRect(8, 8, 700, 312));
        };
        // The view form is left with Cancel, and Form reports it as cancelled.
        steps_.When(laidOut, [] { Click(quick::kCancel); });
        EXPECT_EQ(Form(request::kView), response::kCancelled);
    });
}

TEST_F(UpdateSaveDataQtTest, TheCloseBoxAsksBeforeDroppingAnEdit)
{
    // Builds the action that presses one button of the open message box. It relies on the step
    // before it (asking) having seen the box.
    auto answer = [](QMessageBox::StandardButton which) {
        return [which] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box->button(which)->click();
        };
    };
    // True only while the lost-changes question is the visible modal box.
    auto asking = [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box != nullptr && box->isVisible() && box->windowTitle() == "Changes will be lost!";
    };
    RunWithForm([&] {
        Put("kept@example.org");
        Load();
        steps_.When(FormUp("Record Will Be Changed"), [] {
            Click(quick::kEmail);
            QTest::keyClicks(Widget(quick::kEmail), " edited");
            // Closing the window, not Cancel: with an edit pending, the close request must ask
            // first.
            Top()->close();
        });
        // No keeps the form open with the typed edit intact.
        steps_.When(asking, answer(QMessageBox::No));
        // Waits until the box has gone and the form is still there before it looks at the field.
        steps_.When([] { return QApplication::activeModalWidget() == nullptr && Top() != nullptr; }, [] {
            EXPECT_TRUE(Top()->isVisible());
            EXPECT_EQ(Widget<QLineEdit>(quick::kEmail)->text(), "kept@example.org edited");
            Top()->close();
        });
        // Yes drops the edit: the form ends as cancelled, and the stored e-mail is still the
        // original.
        steps_.When(asking, answer(QMessageBox::Yes));
        EXPECT_EQ(Form(request::kChange), response::kCancelled);
        EXPECT_EQ(Layout().FieldAsText(Load().image.data(), sav::kEmail), "kept@example.org");
    });
}

// A date the picture refuses: Tab beeps and says what it takes, with the focus kept; Alt+C, a click
// on Cancel and Escape still leave the form, asking first since the typed date would be lost.
TEST_F(UpdateSaveDataQtTest, ARefusedDateIsToldAndCancelAltCAndEscapeStillLeave)
{
    auto asking = [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box != nullptr && box->isVisible() && box->windowTitle() == "Changes will be lost!";
    };
    // Presses Yes on the modal box that asking has just found.
    auto yes = [] { qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->button(QMessageBox::Yes)->click(); };
    // Each way of leaving gets its own insert form in the same program run.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Alt+C", [] { Mnemonic(Qt::Key_C); }},
        {"a click on Cancel", [] { Click(quick::kCancel); }},
        {"Escape", [] { QTest::keyClick(Widget(quick::kDate), Qt::Key_Escape); }},
    };
    // A fixed locale fixes the date picture and thus the tooltip's example; it is reset once the
    // run is over.
    SetPictureLocale("en_US");
    RunWithForm([&] {
        for (const auto& [name, leave] : ways) {
            SCOPED_TRACE(name);
            Layout().Clear(Record());
            steps_.When(FormUp("Record Will Be Added"), [] {
                auto* date = Widget<QLineEdit>(quick::kDate);
                date->setFocus(Qt::OtherFocusReason);
                // The typed text replaces the whole field, and Tab then tries to leave the refused
                // date.
                date->selectAll();
                QTest::keyClicks(date, "99/99/9999");
                QTest::keyClick(date, Qt::Key_Tab);
            });
            // The init-capture copies this iteration's leave function into the step.
            steps_.When([] { return QToolTip::isVisible(); }, [leave = leave] {
                auto* date = Widget<QLineEdit>(quick::kDate);
                EXPECT_EQ(QApplication::focusWidget(), date);
                EXPECT_EQ(date->selectedText(), "99/99/9999");
                // The hint shows December 31 of the current year in the picture's format.
                EXPECT_EQ(QToolTip::text(),
                          QString::fromStdString("Type a date like 12/31/" +
                                                 std::to_string(DateOfDay(GetTodayDate())->year)));
                leave();
            });
            steps_.When(asking, yes);
            EXPECT_EQ(Form(request::kInsert), response::kCancelled);
            // The tooltip is hidden so that the next round's wait on QToolTip::isVisible cannot
            // fire on the previous round's tooltip.
            QToolTip::hideText();
        }
    });
    SetPictureLocale("");
}

// The INI file as a person may have left it.
void StoreSection(std::string_view section, std::string_view x, std::string_view y, std::string_view width,
                  std::string_view height)
{
    // Binary mode, so the CRLF line ends are written exactly as given. The path is relative to the
    // working directory.
    std::ofstream ini("quorin20.INI", std::ios::binary | std::ios::trunc);
    ini << "[" << section << "]\r\nXPos=" << x << "\r\nYPos=" << y << "\r\nWidth=" << width << "\r\nHeight=" << height
        << "\r\nMaximize=0\r\nMinimize=0\r\n";
}

// Where the record form opened, in pixels and in the dialog units the INI file holds.
struct Opened {
    // The window frame, including the window manager's decoration.
    QRect frame;
    QRect area; // the available geometry of its screen
    // The form's minimum size in pixels.
    QSize least;
    // The position converted to dialog units, the form in which XPos and YPos are written.
    QPoint units;
    // The size in dialog units, as Width and Height are written.
    QSize unitsSize;
};

TEST_F(UpdateSaveDataQtTest, AStoredPlaceAndSizeOpenTheFormOnTheScreenAndTheRealPlaceIsSaved)
{
    // Stored values from oversized, off-screen, zero and negative to unparsable and beyond the
    // range of an int; every one must still open the form whole on the screen.
    struct Case {
        const char* what;
        const char *x, *y, *width, *height;
    } const cases[] = {
        {"huge", "99999", "-99999", "99999", "99999"},
        {"negative place", "-99999", "-99999", "400", "250"},
        {"beyond the right edge", "5000", "10", "400", "250"},
        {"beyond the bottom edge", "10", "5000", "400", "250"},
        {"beyond the left edge", "-5000", "10", "400", "250"},
        {"beyond the top edge", "10", "-5000", "400", "250"},
        {"zero", "0", "0", "0", "0"},
        {"negative size", "20", "20", "-400", "-250"},
        {"junk", "\x01\xfe", "12abc", "", "9e9"},
        {"the ends of an int", "2147483647", "-2147483648", "2147483647", "2147483647"},
        {"past an int", "99999999999", "-99999999999", "99999999999", "99999999999"},
    };
    RunWithForm([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            StoreSection("UpdateSaveData", c.x, c.y, c.width, c.height);
            Layout().Clear(Record());
            Opened opened;
            steps_.When(FormUp("Record Will Be Added"), [&opened] {
                QWidget* top = Top();
                const ui::DialogUnits units(top->font());
                // A snapshot taken while the form is up, before Cancel closes it and the place is
                // written back.
                opened = {top->frameGeometry(), top->screen()->availableGeometry(), top->minimumSize(),
                          {units.ToUnitsX(top->pos().x()), units.ToUnitsY(top->pos().y())},
                          {units.ToUnitsX(top->width()), units.ToUnitsY(top->height())}};
                Click(quick::kCancel);
            });
            EXPECT_EQ(Form(request::kInsert), response::kCancelled);
            // The whole frame, title bar included, must lie within the screen's available area.
            EXPECT_TRUE(opened.area.contains(opened.frame)) << opened.frame.x() << "," << opened.frame.y() << " "
                                                            << opened.frame.width() << "x" << opened.frame.height();
            // Clamping to the screen must never make the form smaller than its minimum.
            EXPECT_GE(opened.frame.width(), opened.least.width());
            EXPECT_GE(opened.frame.height(), opened.least.height());
            // What is written back is where the window was.
            IniManager& ini = GlobalIniManager();
            EXPECT_EQ(ini.Fetch("UpdateSaveData", "XPos"), std::to_string(opened.units.x()));
            EXPECT_EQ(ini.Fetch("UpdateSaveData", "YPos"), std::to_string(opened.units.y()));
            EXPECT_EQ(ini.Fetch("UpdateSaveData", "Width"), std::to_string(opened.unitsSize.width()));
            EXPECT_EQ(ini.Fetch("UpdateSaveData", "Height"), std::to_string(opened.unitsSize.height()));
        }
    });
}

// The peak memory of this process, in kilobytes.
long PeakKilobytes()
{
    // Reads the VmHWM line, the resident set's high-water mark. Six characters skip "VmHWM:", and
    // stol skips the spaces and stops at " kB". The result is -1 when the line or the file is
    // missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Run as a child process by the next test: the record form opened once, drawn, and cancelled,
// with the INI file that QUORIN_PEAK_INI names ("huge" or none); the peak memory goes to the file
// QUORIN_PEAK_OUT names.
TEST_F(UpdateSaveDataQtTest, DISABLED_PeakMemoryOfOneInsert)
{
    // Only meaningful when spawned by the next test, which sets both variables.
    const char* out = std::getenv("QUORIN_PEAK_OUT");
    ASSERT_NE(out, nullptr);
    const std::string ini = std::getenv("QUORIN_PEAK_INI") != nullptr ? std::getenv("QUORIN_PEAK_INI") : "";
    RunWithForm([&] {
        // Any value other than "huge" writes no section.
        if (ini == "huge") {
            StoreSection("UpdateSaveData", "0", "0", "99999", "99999");
        }
        Layout().Clear(Record());
        steps_.When(FormUp("Record Will Be Added"), [] {
            // Forces a full paint now, so the backing store is actually filled before the peak is
            // read.
            Top()->repaint(); // every pixel of its backing store drawn
            Click(quick::kCancel);
        });
        EXPECT_EQ(Form(request::kInsert), response::kCancelled);
    });
    // Read after RunWithForm, so the peak covers the whole run of the form.
    std::ofstream(out) << PeakKilobytes() << "\n";
}

TEST_F(UpdateSaveDataQtTest, AHugeStoredSizeCostsNoMoreMemoryThanNoIniFile)
{
    // Each measurement is a separate child process of this same executable, so its peak is not
    // raised by whatever the parent has already allocated.
    auto peak = [&](const char* ini) {
        const std::string out = (folder_.path() / (std::string("peak-") + ini)).string();
        ::setenv("QUORIN_PEAK_INI", ini, 1);
        ::setenv("QUORIN_PEAK_OUT", out.c_str(), 1);
        // The running executable's own path, so the child is exactly this test binary.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {self, "--gtest_also_run_disabled_tests",
                                         "--gtest_filter=UpdateSaveDataQtTest.DISABLED_PeakMemoryOfOneInsert"};
        // argv points into the strings held by args, so args must outlive the spawn.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        // Passing environ hands the child the two variables just set.
        EXPECT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // The child's test must have passed: a normal exit with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ini << ": status " << status;
        ::unsetenv("QUORIN_PEAK_INI");
        ::unsetenv("QUORIN_PEAK_OUT");
        // Stays at -1 if the child wrote no file, which the ASSERT_GT checks below catch.
        long kilobytes = -1;
        std::ifstream(out) >> kilobytes;
        return kilobytes;
    };
    const long usual = peak("none");
    const long huge = peak("huge");
    ASSERT_GT(usual, 0);
    ASSERT_GT(huge, 0);
    std::printf("peak memory: %ld kB with no INI file, %ld kB with a huge stored size\n", usual, huge);
    // The window may be cut to a whole screen, larger than it usually is: two screens' worth of
    // pixels (its backing store and one more drawing) and a little slack, no more.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Four bytes per pixel, in kilobytes. For a 1920 by 1080 screen that is 4 × 2073600 / 1024 =
    // 8100 kB, so the huge case may exceed the usual one by 2 × 8100 + 2048 = 18248 kB.
    const long screenKilobytes = 4L * screen.width() * screen.height() / 1024;
    EXPECT_LE(huge, usual + 2 * screenKilobytes + 2048);
}

} // namespace
} // namespace quorin::forms
