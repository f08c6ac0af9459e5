// Keys, clicks, the wheel and the window manager's close typed ahead of the built program, with and
// without a window manager. The program is stopped while they are sent, so all of them wait in its
// queue whatever its speed, and each must still act where and when it would have had the program
// kept up: in a form not yet open, in the entry an earlier key focused, in a box an earlier key
// opens or in the window under a box a letter answered, on the row an earlier click highlighted,
// on a form the keys before a close changed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ProgramFixture.h"

namespace quorin::e2e {
namespace {

namespace fs = std::filesystem;

class TypeAheadTest : public WindowManagerTest {
protected:
    // The e-mail of the record added before recalled by Ctrl+H in a new one, End, text typed on,
    // the account and Return: what is stored is what was typed.
    void RecallAndTypeOn(bool stopped)
    {
        PutMasterForm();
        Session([&](WindowId main) {
            ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
            ASSERT_NO_FATAL_FAILURE(AddRecord(main, {"first@example.org", "ACC-1"}));
            const WindowId form = NewRecordForm(main);
            ASSERT_TRUE(form);
            ASSERT_TRUE(xdo_->Keys(form, {"Tab", "Tab"})); // the e-mail
            const auto send = [&] {
                ASSERT_TRUE(xdo_->Keys(form, {"ctrl+h", "End"}));
                ASSERT_TRUE(xdo_->Type(form, ".uk"));
                ASSERT_TRUE(xdo_->Keys(form, {"Tab"}));
                ASSERT_TRUE(xdo_->Type(form, "ACC-2"));
                ASSERT_TRUE(xdo_->Keys(form, {"Return"}));
            };
            if (stopped) {
                WhileStopped(*program_, send);
            } else {
                send();
            }
            ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
        });
        const std::vector<StoredRecord> records = StoredRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].email, "first@example.org.uk");
        EXPECT_EQ(records[1].account, "ACC-2");
    }

    // What closes the window that has the keyboard: Alt+F4 under openbox, which sends the close
    // once it read the key; else the message of the window's close box.
    void CloseWindowWithKeyboard(WindowId window)
    {
        if (GetParam()) {
            ASSERT_TRUE(xdo_->Keys(window, {"alt+F4"}));
            ASSERT_TRUE(WindowManagerCaughtUp()) << "openbox did not answer"; // its close is queued
        } else {
            ASSERT_TRUE(PressCloseBox(x_->display(), window));
        }
    }

    // Stops the program while `send` sends input. Under openbox the manager is stopped too, from
    // then until the program made the window titled `title`: the program runs on before that
    // window is mapped, framed and placed, as behind a slow window manager.
    void SendBehindASlowManager(const std::string& title, const std::function<void()>& send)
    {
        program_->Stop();
        send();
        if (!GetParam()) {
            program_->Continue();
            return;
        }
        windowManager_->Stop();
        program_->Continue();
        const bool made = static_cast<bool>(xdo_->Made(title));
        windowManager_->Continue();
        ASSERT_TRUE(made) << "the program made no \"" << title << "\"";
    }

    // Alt+I, a new record's e-mail, `before`, the close of the window that has the keyboard and
    // then `after`, all typed ahead.
    void CloseAheadOfANewRecord(WindowId main, const std::vector<std::string>& after,
                                const std::vector<std::string>& before = {})
    {
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+i", "Tab", "Tab"}));
            ASSERT_TRUE(xdo_->Type(main, "zed@example.com"));
            if (!before.empty()) {
                ASSERT_TRUE(xdo_->Keys(main, before));
            }
            ASSERT_NO_FATAL_FAILURE(CloseWindowWithKeyboard(main));
            if (!after.empty()) {
                ASSERT_TRUE(xdo_->Keys(main, after));
            }
        });
    }

    // "Changes will be lost!" asks over the record form: No keeps the form, and Return stores it.
    void KeepAndStore(WindowId form, WindowId main)
    {
        ASSERT_NO_FATAL_FAILURE(Answer("Changes will be lost!", {"alt+n"}, form));
        ASSERT_TRUE(xdo_->Keys(form, {"Return"}));
        ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
    }

    // The record form's place stored for it, away from where it opens without one.
    void StoreFormPlace() { std::ofstream(work_ / "quorin20.INI") << "[UpdateSaveData]\nXPos=200\nYPos=150\n"; }

    // A point of the record form (in its 358 by 182 dialog units) in pixels of the main window,
    // where the form opens: read from the form opened once and closed again.
    std::optional<std::pair<int, int>> FormPoint(WindowId main, double x, double y)
    {
        const WindowId shown = NewRecordForm(main);
        if (!shown) {
            return std::nullopt;
        }
        const std::optional<Placed> form = Geometry(shown);
        const std::optional<Placed> under = Geometry(main);
        EXPECT_TRUE(xdo_->Keys(shown, {"alt+c"})); // nothing typed: no question
        Closed(shown, main, "the record form");
        if (!form || !under || HasFailure()) {
            return std::nullopt;
        }
        return std::pair{form->x - under->x + static_cast<int>(x / 358.0 * form->width),
                         form->y - under->y + static_cast<int>(y / 182.0 * form->height)};
    }
};

TEST_P(TypeAheadTest, TextTypedOnARecalledValueIsKept)
{
    RecallAndTypeOn(/*stopped=*/true);
}

// The same keys sent as fast as they go, the program running.
TEST_P(TypeAheadTest, TextTypedOnARecalledValueIsKeptWhenSentWithNoDelay)
{
    xdo_->NoDelay(true);
    RecallAndTypeOn(/*stopped=*/false);
}

// Alt+I and the new record's values typed straight on: they go into the form it opens, and Return
// stores the record. F1 after it opens the main window's help box only once the form went.
TEST_P(TypeAheadTest, ValuesTypedAfterAltIGoIntoTheFormItOpens)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+i", "Tab", "Tab"})); // the date, the time, the e-mail
            ASSERT_TRUE(xdo_->Type(main, "typed.ahead@example.org"));
            ASSERT_TRUE(xdo_->Keys(main, {"Tab"}));
            ASSERT_TRUE(xdo_->Type(main, "ACC-77"));
            ASSERT_TRUE(xdo_->Keys(main, {"Return", "F1"}));
        });
        ASSERT_NO_FATAL_FAILURE(Answer("Help", {"Return"}, main));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].email, "typed.ahead@example.org");
    EXPECT_EQ(records[0].account, "ACC-77");
}

// Alt+F, a master's name, Alt+A, a copy's name and Alt+T: the fill reads the master typed and writes
// the copy typed, with its fields filled as pypdf reads them.
TEST_P(TypeAheadTest, SaveToFormTypedAheadFillsFromAndToTheNamesTyped)
{
    ASSERT_NO_FATAL_FAILURE(PutMarkedMasters({"form1.pdf", "typed.pdf"}));
    const fs::path folder = driveC_ / "Morvek20";
    FolderWatch watch(folder);
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        watch.Take();
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+f", "ctrl+a"}));
            ASSERT_TRUE(xdo_->Type(main, "C:\\Morvek20\\typed.pdf"));
            ASSERT_TRUE(xdo_->Keys(main, {"alt+a", "ctrl+a"}));
            ASSERT_TRUE(xdo_->Type(main, "C:\\Morvek20\\typed-copy.pdf"));
            ASSERT_TRUE(xdo_->Keys(main, {"alt+t"}));
        });
        const Written outcome = WrittenOrBox(watch, "Viewer Error");
        ASSERT_FALSE(outcome.boxed) << "the fill of the names typed failed";
        ASSERT_TRUE(outcome.name) << "the fill wrote no copy";
        EXPECT_EQ(*outcome.name, "typed-copy.pdf") << "the copy went elsewhere than the name typed";
        for (const auto& event : outcome.events) {
            EXPECT_FALSE(event.opened && event.name == "form1.pdf") << "the fill read the master shown at the start";
        }
    });
    const auto fields = FormFields(folder / "typed-copy.pdf");
    ASSERT_TRUE(fields) << "pypdf could not read the copy";
    EXPECT_EQ(fields->count("Text1") ? fields->at("Text1") : "", Mark("typed.pdf")) << "filled from another master";
    EXPECT_EQ(fields->count("Account") ? fields->at("Account") : "", "1234567890") << "the copy was not filled";
    EXPECT_FALSE(fs::exists(folder / "form1-filled.pdf"));
}

// Six records; End, the help box by F1 answered by Return, a click on the second row and Alt+D: the
// click waits behind the box, and "&Delete" acts on the row it highlighted.
TEST_P(TypeAheadTest, AClickQueuedBehindKeysChoosesTheRowTheNextKeyActsOn)
{
    PutMasterForm();
    int asked = 0; // the row highlighted while the box asked, from 1
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        const BrowseRows rows = ListRows(main, 6);
        ASSERT_FALSE(HasFailure());
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"End", "F1", "Return"}));
            ASSERT_TRUE(xdo_->ClickAt(main, 80, rows.At(2))); // apart from the list's own click at 40
            ASSERT_TRUE(xdo_->Keys(main, {"alt+d"}));
        });
        asked = rows.Of(HighlightedWhileAsked(main, "Confirm Delete", "alt+y"));
    });
    EXPECT_EQ(asked, 2) << "the clicked row is not the one the box asked about";
    EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"ACC1", "ACC3", "ACC4", "ACC5", "ACC6"}));
}

// The delete's question up, "n" and Return typed ahead: the letter answers No at once, and Return
// is for the browse then, where it presses "&Delete" again (Alt+D left the focus there), not the
// first question's default Yes. The question comes again, and nothing is deleted. The first
// question is up before the keys, so that the second one is told from it.
TEST_P(TypeAheadTest, ReturnTypedAfterALetterAnswerActsOnTheWindowUnderTheBox)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        ASSERT_NO_FATAL_FAILURE(AddRecord(main, {"one@example.org", "ACC1"}));
        ASSERT_NO_FATAL_FAILURE(AddRecord(main, {"two@example.org", "ACC2"}));
        ASSERT_TRUE(xdo_->Keys(main, {"alt+d"}));
        const WindowId first = Await("Confirm Delete");
        ASSERT_TRUE(first);
        WhileStopped(*program_, [&] { ASSERT_TRUE(xdo_->Keys(first, {"n", "Return"})); });
        ASSERT_NO_FATAL_FAILURE(Closed(first, {}, "the first question"));
        ASSERT_NO_FATAL_FAILURE(Answer("Confirm Delete", {"alt+n"}, main));
    });
    EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"ACC1", "ACC2"}));
}

// Alt+D, "y" and a new record typed straight on: the letter deletes the highlighted row at once,
// and the keys after it go into the form Alt+I opens then; F1 after the form's Return opens the
// main window's help box once the form went.
TEST_P(TypeAheadTest, KeysTypedAfterALetterAnswerReachTheWindowOpenedNext)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        ListRows(main, 2); // the first row highlighted
        ASSERT_FALSE(HasFailure());
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+d", "y", "alt+i", "Tab", "Tab"})); // the e-mail
            ASSERT_TRUE(xdo_->Type(main, "after.yes@example.org"));
            ASSERT_TRUE(xdo_->Keys(main, {"Tab"}));
            ASSERT_TRUE(xdo_->Type(main, "ACC-NEW"));
            ASSERT_TRUE(xdo_->Keys(main, {"Return", "F1"}));
        });
        ASSERT_NO_FATAL_FAILURE(Answer("Help", {"Return"}, main));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].account, "ACC2") << "not the highlighted row was deleted";
    EXPECT_EQ(records[1].email, "after.yes@example.org");
    EXPECT_EQ(records[1].account, "ACC-NEW");
}

// A new record's e-mail typed, then the window manager's close (Alt+F4 under openbox, else the
// message its close box sends), all ahead: the close acts after the keys, on the changed form, so
// it asks before the e-mail is lost. No keeps the form with it, and Return stores it.
TEST_P(TypeAheadTest, ACloseTypedAheadActsOnTheFormTheKeysBeforeItChanged)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        const WindowId form = NewRecordForm(main);
        ASSERT_TRUE(form);
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(form, {"Tab", "Tab"})); // the e-mail
            ASSERT_TRUE(xdo_->Type(form, "closed.after@example.org"));
            ASSERT_NO_FATAL_FAILURE(CloseWindowWithKeyboard(form));
        });
        ASSERT_NO_FATAL_FAILURE(KeepAndStore(form, main));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].email, "closed.after@example.org");
}

// Alt+I, Alt+3 and a click where the record form it opens shows the third tab's notes, sent while
// the program is stopped: the click waits behind the keys and lands in the form, so the text typed
// on goes into the notes, not to the tab strip Alt+3 focused.
TEST_P(TypeAheadTest, AClickQueuedBehindAltILandsInTheFormItOpens)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        // The middle of the notes: 72, 20, 278 by 136.
        const auto notes = FormPoint(main, 72 + 278 / 2.0, 20 + 136 / 2.0);
        ASSERT_TRUE(notes);
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+i", "alt+3"}));
            ASSERT_TRUE(xdo_->ClickAt(main, notes->first, notes->second));
            ASSERT_TRUE(xdo_->Type(main, "Clicked into the notes"));
            ASSERT_TRUE(xdo_->Keys(main, {"alt+o", "F1"}));
        });
        ASSERT_NO_FATAL_FAILURE(Answer("Help", {"Return"}, main));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].addlInfo, "Clicked into the notes");
}

// Three rows, the first highlighted and the keyboard in the list; Down, Up, Up and the wheel turned
// down over the list, sent while the program is stopped: the wheel acts after the keys and moves
// the highlight to the second row. Before them it would have left it on the first, where the last
// Up brings it back.
TEST_P(TypeAheadTest, AWheelTurnQueuedBehindArrowKeysActsAfterThem)
{
    PutMasterForm();
    int asked = 0; // the row highlighted while the help box asked, from 1
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        const BrowseRows rows = ListRows(main, 3);
        ASSERT_FALSE(HasFailure());
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"Down", "Up", "Up"}));
            ASSERT_TRUE(xdo_->ClickAt(main, 120, rows.At(3), 5));
            ASSERT_TRUE(xdo_->Keys(main, {"F1"}));
        });
        asked = rows.Of(HighlightedWhileAsked(main, "Help", "Return"));
    });
    EXPECT_EQ(asked, 2) << "the wheel did not act after the keys before it";
}

// The window manager's close of the window that has the keyboard (Alt+F4 under openbox, else the
// message its close box sends), typed ahead behind Alt+I and a new record's e-mail: it was made
// before the record form opened, so it goes to the form, as typed slowly: "Changes will be lost!"
// asks. No keeps the form with the e-mail, and Return stores it.
TEST_P(TypeAheadTest, ACloseTypedAheadIntoAFormNotOpenYetAsksThere)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        ASSERT_NO_FATAL_FAILURE(CloseAheadOfANewRecord(main, {}));
        const WindowId form = xdo_->Find("Record Will Be Added");
        ASSERT_TRUE(form);
        ASSERT_NO_FATAL_FAILURE(KeepAndStore(form, main));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].email, "zed@example.com");
}

// The same close and "y" typed on: the letter answers the question, the form closes and nothing
// is stored; F1 after it is for the main window again.
TEST_P(TypeAheadTest, ACloseTypedAheadAndYesDiscardTheFormNotOpenYet)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        ASSERT_NO_FATAL_FAILURE(CloseAheadOfANewRecord(main, {"y", "F1"}));
        ASSERT_NO_FATAL_FAILURE(Answer("Help", {"Return"}, main));
        EXPECT_FALSE(xdo_->Find("Record Will Be Added", 0ms)) << "the record form stayed up";
    });
    EXPECT_TRUE(StoredRecords().empty());
}

// The record form up, and the main window's close box pressed while keys for the form are typed
// ahead around it: the main window was covered when its close was made, so that does nothing, as
// it would have typed slowly; the keys store the record and the program goes on.
TEST_P(TypeAheadTest, TheCloseBoxOfAWindowCoveredByTheFormDoesNothing)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        const WindowId form = NewRecordForm(main);
        ASSERT_TRUE(form);
        WhileStopped(*program_, [&] {
            ASSERT_TRUE(xdo_->Keys(form, {"Tab", "Tab"}));
            ASSERT_TRUE(xdo_->Type(form, "kept@example.org"));
            ASSERT_TRUE(PressCloseBox(x_->display(), main));
            ASSERT_TRUE(xdo_->Keys(form, {"Tab"}));
            ASSERT_TRUE(xdo_->Type(form, "ACC-K"));
            ASSERT_TRUE(xdo_->Keys(form, {"Return"}));
        });
        ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].email, "kept@example.org");
    EXPECT_EQ(records[0].account, "ACC-K");
}

// With a place stored for the record form, Alt+I and a click on its small "Books Chk" entry (40 by
// 10 dialog units at 72, 132) typed ahead: the click waits until the window system placed the form
// and lands on that entry, not on one beside it, so the text typed on goes there.
TEST_P(TypeAheadTest, AClickQueuedBehindAltILandsOnASmallControlOfTheForm)
{
    PutMasterForm();
    StoreFormPlace();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        const auto books = FormPoint(main, 72 + 40 / 2.0, 132 + 10 / 2.0);
        ASSERT_TRUE(books);
        SendBehindASlowManager("Record Will Be Added", [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+i"}));
            ASSERT_TRUE(xdo_->ClickAt(main, books->first, books->second));
            ASSERT_TRUE(xdo_->Type(main, "yes"));
            ASSERT_TRUE(xdo_->Keys(main, {"alt+o", "F1"}));
        });
        ASSERT_NO_FATAL_FAILURE(Answer("Help", {"Return"}, main));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].booksChk, "yes");
    EXPECT_EQ(records[0].magazinesChk, "") << "the click landed below the entry";
}

// With a place stored for the record form, Alt+I and the wheel turned down over the form's tab
// strip typed ahead: the wheel waits for the form's place and shows the form's second tab. Before
// the form was placed it would have gone to the list under it, or below the strip. F1 behind the
// wheel opens the form's help box once the wheel acted, and the form is looked at then: the
// second tab's "Newspapers Chk:" is drawn where the first tab's page is blank, right of "Date:".
TEST_P(TypeAheadTest, AWheelTurnQueuedBehindAltIActsOnTheForm)
{
    PutMasterForm();
    StoreFormPlace();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        const auto strip = FormPoint(main, 30, 10); // on the first tab, the sheet at 4, 4
        ASSERT_TRUE(strip);
        // The pointer there first: the wheel turn waits alone, with no move before it that a turn
        // would wait behind as a click does.
        ASSERT_TRUE(xdo_->Run({"mousemove", "--window", main.text(), std::to_string(strip->first),
                               std::to_string(strip->second)}));
        SendBehindASlowManager("Record Will Be Added", [&] {
            ASSERT_TRUE(xdo_->Keys(main, {"alt+i"}));
            ASSERT_TRUE(xdo_->Run({"click", "5"}));
            ASSERT_TRUE(xdo_->Keys(main, {"F1"}));
        });
        const WindowId form = xdo_->Find("Record Will Be Added");
        ASSERT_TRUE(form);
        const WindowId help = Await("Help");
        ASSERT_TRUE(help);
        const std::optional<Placed> placed = Geometry(form);
        ASSERT_TRUE(placed);
        const auto du = [&](int x, int y) {
            return std::pair{static_cast<int>(x / 358.0 * placed->width), static_cast<int>(y / 182.0 * placed->height)};
        };
        const auto [left, top] = du(32, 21);
        const auto [right, bottom] = du(52, 29);
        const Area words{left, top, right - left, bottom - top};
        ASSERT_TRUE(Repainted(x_->display(), form, words));
        const std::optional<Image> image = Grab(x_->display(), form);
        ASSERT_TRUE(image);
        int dark = 0;
        for (int y = words.y; y < words.y + words.height; ++y) {
            for (int x = words.x; x < words.x + words.width; ++x) {
                const std::uint32_t pixel = image->At(x, y);
                dark += ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) < 3 * 0x80 ? 1 : 0;
            }
        }
        Shot("form", &*image);
        EXPECT_GT(dark, 0) << "the form's first tab still shows: the wheel did not act on the form";
        ASSERT_TRUE(xdo_->Keys(help, {"Return"}));
        ASSERT_NO_FATAL_FAILURE(Closed(help, form, "\"Help\""));
        ASSERT_TRUE(xdo_->Keys(form, {"alt+c"}));
        ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
    });
}

INSTANTIATE_TEST_SUITE_P(Desktop, TypeAheadTest, ::testing::Bool(), WindowManagerName);

// Alt+I, a new record's e-mail, the Menu key and the close box of the main window, typed ahead
// without a manager: the Menu key opens the entry's edit menu, which is no window the manager
// closes, so the close goes to the form under it, as typed slowly: "Changes will be lost!" asks.
// No keeps the form with the e-mail, and Return stores it.
using HeldCloseTest = TypeAheadTest;

TEST_P(HeldCloseTest, ACloseTypedAheadBehindAnEditMenuActsOnTheForm)
{
    PutMasterForm();
    Session([&](WindowId main) {
        ASSERT_NO_FATAL_FAILURE(DriveAsAPerson(main));
        PopupWatch menus(x_->display());
        ASSERT_NO_FATAL_FAILURE(CloseAheadOfANewRecord(main, {}, {"Menu"}));
        const WindowId form = xdo_->Find("Record Will Be Added");
        ASSERT_TRUE(form);
        ASSERT_NO_FATAL_FAILURE(Answer("Changes will be lost!", {"alt+n"}, form));
        ASSERT_TRUE(menus.Wait()) << "the Menu key opened no edit menu";
        Shot("answered");
        ASSERT_TRUE(xdo_->Keys(form, {"Return"}));
        ASSERT_NO_FATAL_FAILURE(Closed(form, main, "the record form"));
    });
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].email, "zed@example.com");
}

INSTANTIATE_TEST_SUITE_P(Desktop, HeldCloseTest, ::testing::Values(false), WindowManagerName);

} // namespace
} // namespace quorin::e2e
