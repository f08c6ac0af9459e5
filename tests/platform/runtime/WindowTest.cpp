// The window model driven by the scripted user: required entries, pictures, accepting, created and
// destroyed controls, properties by number, lists and alert keys, nested loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/ControlKinds.h"
#include "platform/runtime/Date.h"
#include "platform/runtime/FixedText.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/Queue.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/UserInterface.h"
#include "platform/runtime/Window.h"
#include "platform/ui/scripted/ScriptedUi.h"

namespace quorin {
namespace {

// Control numbers of the test window.
enum : int {
    // Control numbers are positions in the definition's controls counted from 1, so controls[0],
    // ?NAME:PROMPT, is number 1 and ?REGION1 is 10.
    kNamePrompt = 1,
    kName = 2,    // Req, s8
    kCity = 3,    // Req, s20
    kCount = 4,   // numeric picture on a 32-bit variable
    kSave = 5,    // Req button
    kPlain = 6,   // plain button
    kOk = 7,      // default button
    kFlag = 8,    // check box
    kRows = 9,    // list
    kRegion = 10, // region
};

// Geometry is left at its defaults here; the runtime fills in what stays unset, as
// UnsetGeometryIsFilledInByTheRuntime shows.
ControlDefinition Def(std::string label, ControlKind kind, std::string caption, std::uint32_t attributes = 0)
{
    ControlDefinition d;
    d.label = std::move(label);
    d.kind = kind;
    d.caption = std::move(caption);
    d.attributes = attributes;
    return d;
}

// kWinSystem gives the window its close box (the NOSYSTEM test takes it away with kWinDouble) and
// helpId is what F1 asks for; Make finds this definition by the name TestWindow while it is
// registered as TESTWINDOW.
WindowDefinition TestDefinition()
{
    WindowDefinition w;
    w.module = "tests$window";
    w.name = "TESTWINDOW";
    w.title = "Test Window";
    w.width = 200;
    w.height = 150;
    w.attributes = kWinSystem | kWinGray;
    w.helpId = "TestHelp";
    w.controls = {
        Def("?NAME:PROMPT", ControlKind::Prompt, "&Name:"),
        Def("?NAME", ControlKind::Entry, "s8", kCtlReq),
        Def("?CITY", ControlKind::Entry, "s20", kCtlReq),
        Def("?COUNT", ControlKind::Entry, "D17"),
        Def("?SAVE", ControlKind::Button, "&Save", kCtlReq),
        Def("?PLAIN", ControlKind::Button, "&Plain"),
        Def("?OK", ControlKind::Button, "&OK", kCtlDefault),
        Def("?FLAG", ControlKind::Check, "&Flag"),
        Def("?ROWS", ControlKind::List, "", kCtlImm),
        Def("?REGION1", ControlKind::Region, "", kCtlHide),
    };
    // Only the prompt and ?NAME are placed; ?CITY and the rest take positions from the runtime,
    // ?CITY under ?NAME.
    w.controls[0].x = 4;
    w.controls[0].y = 4;
    w.controls[1].x = 40;
    w.controls[1].y = 4;
    w.controls[1].width = 60;
    w.controls[1].height = 10;
    // Two columns: 40 wide with picture s10, and 30 wide, right-aligned under a left header, with
    // picture s5; a 16-character name shows as its first 10 and "12345678" as "12345".
    w.controls[8].listFormat = "40L(2)|M~Name~@s10@30R(1)~Size~L@s5@";
    // The region's geometry, read back as text by PropertiesByNumber.
    w.controls[9].x = 9;
    w.controls[9].y = 127;
    w.controls[9].width = 34;
    w.controls[9].height = 14;
    return w;
}

// The variables the window is bound to: name holds 10 bytes behind the s8 picture, count a 32-bit
// value shown through D17 as a date, flag the check box's state, and rows the list's queue of a
// 10-byte and a 5-byte text column.
struct Data {
    FixedText<10> name;
    FixedText<20> city;
    std::int32_t count = 0;
    std::uint8_t flag = 0;
    Queue rows{RecordLayout("Row", {{"NAME", FieldType::Text, 10}, {"SIZE", FieldType::Text, 5}})};
};

class WindowTest : public ::testing::Test {
protected:
    // Linking is reset to every kind and the definition registered anew, so a test that unlinks
    // kinds leaves nothing behind, and the runtime error is cleared so RuntimeError checks see
    // only this test.
    void SetUp() override
    {
        UnlinkAllControlKinds();
        LinkAllControlKinds();
        RegisterWindowDefinition(TestDefinition());
        ClearRuntimeError();
    }
    // Unlinks every kind, so tests outside this fixture start with none linked.
    void TearDown() override { UnlinkAllControlKinds(); }

    std::unique_ptr<Window> Make()
    {
        // Variables bind in the order of the controls that take one: name to ?NAME, city to ?CITY,
        // count to ?COUNT, flag to ?FLAG, rows to ?ROWS.
        return NewWindow("tests$window", "TestWindow",
                         {BoundVariable::Of(data.name), BoundVariable::Of(data.city), BoundVariable::Of(data.count),
                          BoundVariable::Of(data.flag), BoundVariable::Of(data.rows)});
    }

    // Runs the window's loop until the script runs out; the events it saw, OpenWindow and the
    // focus events left out.
    std::vector<Event> Run(Window& window)
    {
        std::vector<Event> seen;
        // NextEvent still plays the skipped events; only the returned list leaves them out.
        while (window.NextEvent()) {
            const Event& e = window.currentEvent();
            if (e.code != EventCode::OpenWindow && e.code != EventCode::Selected)
                seen.push_back(e);
        }
        return seen;
    }

    static bool Has(const std::vector<Event>& events, EventCode code, int control)
    {
        for (const Event& e : events)
            if (e.code == code && e.control == control)
                return true;
        return false;
    }

    Data data;
    ScriptedUi ui;
    ScopedUserInterface scope{ui};
};

TEST_F(WindowTest, RequiredButtonMovesFocusToLowestBlankShownEnabledEntry)
{
    struct Case {
        const char* name;
        const char* city;
        bool hideName;
        bool disableName;
        int focus;     // expected focus after the press
        bool accepted; // expected Accepted of ?SAVE
    };
    const Case cases[] = {
        {"", "", false, false, kName, false},
        {"   ", "Bern", false, false, kName, false}, // blanks only count as missing
        {"Ann", "", false, false, kCity, false},
        {"", "", true, false, kCity, false},          // a hidden entry is not checked
        {"", "", false, true, kCity, false},          // nor a disabled one
        {"Ann", "Bern", false, false, kSave, true},
    };
    // Each case builds a new window over the same data, so the variables set here are what it
    // shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name '") + c.name + "' city '" + c.city + "'");
        data.name = c.name;
        data.city = c.city;
        auto window = Make();
        // Hiding and disabling happen before Open; with 0 as Enable's second argument only ?NAME
        // changes.
        window->Hide(kName, c.hideName);
        window->Enable(kName, 0, !c.disableName);
        window->Open();
        // The scripted press plays first, then the Do, so the focus is read just after the Req
        // check moved it.
        ui.Press(kSave);
        int focusAfterPress = -1;
        ui.Do([&](Window& w) { focusAfterPress = w.focus(); });
        const auto events = Run(*window);
        // The focus goes to the lowest-numbered blank entry that is shown and enabled; with both
        // filled it stays on ?SAVE, the button pressed.
        EXPECT_EQ(focusAfterPress, c.focus);
        EXPECT_EQ(Has(events, EventCode::Accepted, kSave), c.accepted);
    }
}

TEST_F(WindowTest, PlainButtonIgnoresRequiredEntries)
{
    // data starts blank, so both required entries are empty and the plain press is still accepted.
    auto window = Make();
    window->Open();
    ui.Press(kPlain);
    EXPECT_TRUE(Has(Run(*window), EventCode::Accepted, kPlain));
}

TEST_F(WindowTest, EntryShowsThroughPictureAndWritesBackOnLeave)
{
    data.name = "Christophe"; // the picture s8 shows 8 of its 10
    auto window = Make();
    // Even before Open the entry shows its variable through the picture.
    EXPECT_EQ(window->control(kName)->screenText(), "Christop");
    window->Open();
    ui.Type(kName, "Alexandra-Maria");
    ui.Do([&](Window&) { EXPECT_EQ(data.name.Str(), "Christophe") << "not written while typing"; });
    // Leaving writes the typed text back through s8: "Alexandra-Maria" is cut to its first 8
    // bytes, "Alexandr", in the variable and on screen.
    ui.Leave(kName, kCity);
    const auto events = Run(*window);
    EXPECT_EQ(data.name.Str(), "Alexandr");
    EXPECT_EQ(window->control(kName)->screenText(), "Alexandr");
    EXPECT_TRUE(Has(events, EventCode::Accepted, kName));
}

// A record form sets a new record's date between NewWindow and the open: the open shows it.
TEST_F(WindowTest, OpeningShowsEveryControlFromItsVariableAsItIsNow)
{
    // In en_US, D17 shows month/day/year without leading zeros.
    SetPictureLocale("en_US");
    auto window = Make();
    data.name = "Ann";
    data.city = "Bern";
    // The values change after NewWindow; Open reads them then.
    data.count = *DayNumber(2024, 3, 5);
    data.flag = 1;
    window->Open();
    EXPECT_EQ(window->control(kName)->screenText(), "Ann");
    EXPECT_EQ(window->control(kCity)->screenText(), "Bern");
    EXPECT_EQ(window->control(kCount)->screenText(), "3/5/2024");
    EXPECT_EQ(window->control(kFlag)->screenText(), "1");
    // The locale is put back so later tests see the default.
    SetPictureLocale("");
}

TEST_F(WindowTest, ButtonPressWritesBackTheFocusedEntryFirst)
{
    // City is filled beforehand so that only the typed name decides the Req check.
    data.city = "Bern";
    auto window = Make();
    window->Open();
    ui.Type(kName, "Ann");
    ui.Press(kSave); // Req sees the typed name
    const auto events = Run(*window);
    EXPECT_EQ(data.name.Str(), "Ann");
    EXPECT_TRUE(Has(events, EventCode::Accepted, kSave));
}

// Typing lands where the keyboard is: an entry typed into while the model's focus was elsewhere
// takes the focus, the entry left is written back first, and what is shown fits the variable.
TEST_F(WindowTest, TypingIntoAnEntryTakesTheFocusAndShowsOnlyWhatItsVariableHolds)
{
    auto window = Make();
    window->Open();
    ui.Type(kName, "Ann");
    ui.Do([](Window& w) { w.UserEdit(kCity, "Bern"); }); // no focus move was reported
    int focusAfterTyping = 0;
    ui.Do([&](Window& w) { focusAfterTyping = w.focus(); });
    ui.Do([](Window& w) { w.UserEdit(kName, "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96"); }); // 5 letters, 10 bytes
    std::string shown;
    ui.Do([&](Window& w) { shown = w.control(kName)->screenText(); });
    ui.Press(kPlain);
    const auto events = Run(*window);
    EXPECT_EQ(focusAfterTyping, kCity);
    EXPECT_EQ(data.city.Str(), "Bern");
    EXPECT_EQ(shown, "\xD0\x96\xD0\x96\xD0\x96\xD0\x96") << "s8 holds 8 bytes: four letters, none cut in half";
    // The variable receives exactly the 8 bytes shown, not the 10 typed.
    EXPECT_EQ(data.name.Str(), shown);
    EXPECT_TRUE(Has(events, EventCode::Accepted, kPlain));
}

TEST_F(WindowTest, RefusedValueKeepsFocusAndIsNotWritten)
{
    // count starts at 7 so an unwritten variable can be told from a written one.
    data.count = 7;
    auto window = Make();
    window->Open();
    ui.Type(kCount, "12x");
    // "12x" is not a date for D17, so leaving is refused and the focus stays on ?COUNT.
    ui.Leave(kCount, kPlain);
    int focusAfterLeave = 0;
    ui.Do([&](Window& w) { focusAfterLeave = w.focus(); });
    ui.Press(kPlain); // refused again: the press does not happen
    const auto events = Run(*window);
    EXPECT_EQ(focusAfterLeave, kCount);
    EXPECT_EQ(data.count, 7);
    EXPECT_TRUE(Has(events, EventCode::Rejected, kCount));
    EXPECT_FALSE(Has(events, EventCode::Accepted, kPlain));
    // The refused entry gets a Rejected event, never an Accepted one.
    EXPECT_FALSE(Has(events, EventCode::Accepted, kCount));
    // Each refusal is told, with the text as typed and what the entry takes.
    const std::vector<ScriptedUi::Refusal> told = ui.Refusals();
    // Two refusals: one for the leave and one when the press ran the check again.
    ASSERT_EQ(told.size(), 2u);
    for (const ScriptedUi::Refusal& refusal : told) {
        EXPECT_EQ(refusal.control, kCount);
        EXPECT_EQ(refusal.typed, "12x");
        // The hint is "Type " followed by PictureHint of the entry's picture.
        EXPECT_EQ(refusal.what, "Type " + PictureHint("D17"));
    }
}

TEST_F(WindowTest, DateEntryShowsTheLocalesShortDateAndTakesOnlyValidDates)
{
    SetPictureLocale("en_US");
    data.count = *DayNumber(2024, 3, 5);
    auto window = Make();
    EXPECT_EQ(window->control(kCount)->screenText(), "3/5/2024");
    window->Open();
    ui.Type(kCount, "2/29/2023"); // no such day
    ui.Leave(kCount, kPlain);
    ui.Do([&](Window& w) {
        EXPECT_EQ(w.focus(), kCount);
        // The refused text leaves the variable at its old date.
        EXPECT_EQ(data.count, *DayNumber(2024, 3, 5));
    });
    ui.Type(kCount, "12/31/1999");
    ui.Leave(kCount, kPlain);
    // An empty text is taken as the date 0.
    ui.Type(kCount, "");
    ui.Leave(kCount, kPlain);
    ui.Do([&](Window& w) { EXPECT_EQ(w.control(kCount)->screenText(), "") << "a zero date shows empty"; });
    std::vector<std::int32_t> written;
    // AcceptedControl is read at each event instead of using Run, to capture the variable at the
    // moment each write happened.
    while (window->NextEvent())
        if (window->AcceptedControl() == kCount)
            written.push_back(data.count);
    // Two writes, 1999-12-31 then 0; the refused 2/29/2023 wrote nothing.
    EXPECT_EQ(written, (std::vector<std::int32_t>{*DayNumber(1999, 12, 31), 0}));
    SetPictureLocale("");
}

TEST_F(WindowTest, RequiredDateEntryWithZeroCountsAsBlank)
{
    // A two-control window: ?DATE is number 1, required with the D17 picture, and ?GO number 2, a
    // required button.
    WindowDefinition d;
    d.module = "tests$window";
    d.name = "REQDATE";
    d.width = 100;
    d.height = 50;
    d.controls = {Def("?DATE", ControlKind::Entry, "D17", kCtlReq), Def("?GO", ControlKind::Button, "&Go", kCtlReq)};
    RegisterWindowDefinition(d);
    std::int32_t day = 0;
    // BoundVariable::Long binds a plain int32 directly.
    auto window = NewWindow("tests$window", "REQDATE", {BoundVariable::Long(&day)});
    window->Open();
    // The focus starts on the button so the check must move it.
    window->Select(2);
    ui.Press(2);
    // The press finds ?DATE at 0 and moves the focus to it, number 1.
    ui.Do([](Window& w) { EXPECT_EQ(w.focus(), 1); });
    // Any nonzero value, here 80000, is no longer blank, so the next press is accepted.
    ui.Do([&](Window&) { day = 80000; });
    ui.Press(2);
    EXPECT_TRUE(Has(Run(*window), EventCode::Accepted, 2));
}

TEST_F(WindowTest, DisabledAndHiddenControlsAreNotAccepted)
{
    auto window = Make();
    window->Open();
    // Disabling and hiding happen after Open, before the scripted actions play.
    window->Enable(kPlain, 0, false);
    window->Hide(kFlag, true);
    ui.Press(kPlain);
    ui.Press(kFlag);
    ui.Do([](Window& w) { w.Enable(kOk, 0, false); });
    ui.Key(kName, keys::kEnter); // the default button is disabled now
    ui.Do([](Window& w) { w.Enable(kPlain, 0, true); });
    ui.Press(kPlain);
    const auto events = Run(*window);
    // Only the last press, made after ?PLAIN was enabled again, gives an event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EventCode::Accepted);
    EXPECT_EQ(events[0].control, kPlain);
    // The hidden check box was never toggled.
    EXPECT_EQ(data.flag, 0);
}

TEST_F(WindowTest, SelectingAPromptSelectsTheControlItNamesSoTypingReachesTheVariable)
{
    auto window = Make();
    window->Open();
    window->Select(kCity);
    // The focus goes from ?CITY to the control the prompt belongs to, ?NAME.
    window->Select(kNamePrompt);
    EXPECT_EQ(window->focus(), kName);
    window->Select(kRegion); // nothing after it takes the focus: the selection stays
    EXPECT_EQ(window->focus(), kName);

    // The text goes to whichever control has the focus, here ?NAME.
    ui.Do([](Window& w) { w.UserEdit(w.focus(), "Ada"); }); // typed where the keyboard is
    ui.Press(kPlain);
    // The press writes the focused entry back before the script runs out.
    Run(*window);
    EXPECT_EQ(data.name.Clipped(), "Ada");
}

// The focus leaves a disabled control; enabled again within the same request (a button busy while
// it works), the control has it back, but not once the window took another event.
TEST_F(WindowTest, DisablingTheFocusedControlTakesTheFocusAwayUntilTheRequestEnablesItAgain)
{
    auto window = Make();
    window->Open();
    window->Select(kCity);
    // The second argument ends a range: ?NAME to ?CITY are disabled together, and the focus, on
    // ?CITY, drops to 0.
    window->Enable(kName, kCity, false);
    EXPECT_EQ(window->focus(), 0);
    window->Enable(kName, 0, true);
    EXPECT_EQ(window->focus(), 0) << "only the control that had the focus takes it back";
    // Enabled again in the same request, ?CITY takes its focus back.
    window->Enable(kCity, 0, true);
    EXPECT_EQ(window->focus(), kCity);

    window->Enable(kCity, 0, false);
    // Taking an event ends the request, so the enable below no longer restores the focus.
    ASSERT_TRUE(window->NextEvent()); // OpenWindow: the request ends
    window->Enable(kCity, 0, true);
    EXPECT_EQ(window->focus(), 0);
}

TEST_F(WindowTest, EnterPressesTheDefaultButtonAndCheckBoxToggles)
{
    auto window = Make();
    window->Open();
    // Enter in an entry presses the default button ?OK.
    ui.Key(kName, keys::kEnter);
    ui.Press(kFlag);
    ui.Do([&](Window& w) { EXPECT_TRUE(w.control(kFlag)->checked()); });
    ui.Press(kFlag);
    const auto events = Run(*window);
    EXPECT_TRUE(Has(events, EventCode::Accepted, kOk));
    // Each press of the check box is accepted: it goes 0, 1, 0, so two Accepted events and the
    // variable back at 0.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const Event& e) { return e.code == EventCode::Accepted && e.control == kFlag; }),
              2);
    EXPECT_EQ(data.flag, 0);
}

TEST_F(WindowTest, CreatedControlsTakeTheNextNumberOnlyForLinkedKinds)
{
    auto window = Make();
    window->Open();
    // Number 0 asks for the next free one: after ?REGION1, 10, comes 11.
    const int made = CreateControl(0, ControlKind::Button, 0, -1);
    EXPECT_EQ(made, kRegion + 1);
    ASSERT_NE(window->control(made), nullptr);
    // Asking for a number already in use makes nothing and returns 0.
    EXPECT_EQ(CreateControl(made, ControlKind::Button, 0, -1), 0) << "number taken";

    UnlinkAllControlKinds();
    LinkButtonControlKind();
    // With only buttons linked, an Ole control cannot be made and the last number stays 11.
    EXPECT_EQ(CreateControl(0, ControlKind::Ole, 0, -1), 0);
    EXPECT_EQ(window->LastNumber(), made);

    {
        ModalDialogScope modal;
        // While a modal dialog scope is active nothing is made and the runtime error is
        // kSystemIsModal.
        EXPECT_EQ(CreateControl(0, ControlKind::Button, 0, -1), 0);
        EXPECT_EQ(RuntimeError(), kSystemIsModal);
    }
    window->Close();
    // CreateControl works on the current window, so after Close it makes nothing.
    EXPECT_EQ(CreateControl(0, ControlKind::Button, 0, -1), 0) << "no current window";
}

TEST_F(WindowTest, KindNotLinkedIsNotMadeFromTheDefinition)
{
    // Only entries and buttons are linked, so the window is made without the prompt, list and
    // check box.
    UnlinkAllControlKinds();
    LinkEntryControlKind();
    LinkButtonControlKind();
    auto window = Make();
    EXPECT_EQ(window->control(kNamePrompt), nullptr);
    EXPECT_EQ(window->control(kRows), nullptr);
    ASSERT_NE(window->control(kCity), nullptr);
    EXPECT_EQ(window->control(kCity)->label(), "?CITY"); // numbers stay those of the definition
    EXPECT_EQ(window->control(kFlag), nullptr);
}

TEST_F(WindowTest, DestroyRemovesControlsAndTheirChildren)
{
    auto window = Make();
    window->Open();
    // Create returns the number asked for; the sheet's parent is 0, the tab's the sheet and the
    // entry's the tab.
    const int sheet = window->Create(20, ControlKind::Sheet, 0);
    const int tab = window->Create(21, ControlKind::Tab, sheet);
    const int onTab = window->Create(22, ControlKind::Entry, tab);
    ASSERT_EQ(onTab, 22);
    // A second argument of 0 names the one control; its tab and the entry on that tab go with it.
    DestroyControls(sheet, 0);
    EXPECT_EQ(window->control(sheet), nullptr);
    EXPECT_EQ(window->control(tab), nullptr);
    EXPECT_EQ(window->control(onTab), nullptr);
    // Here the arguments give a range: ?PLAIN and ?OK, 6 and 7, are removed and ?FLAG, 8, stays.
    DestroyControls(kPlain, kOk);
    EXPECT_EQ(window->control(kPlain), nullptr);
    EXPECT_EQ(window->control(kOk), nullptr);
    EXPECT_NE(window->control(kFlag), nullptr);
    DestroyControls(99, 0); // names no control: nothing
    // 10 defined plus 3 created, less 3 and then 2 destroyed, leaves 8.
    EXPECT_EQ(window->Controls().size(), 8u);
}

TEST_F(WindowTest, PropertiesByNumber)
{
    auto window = Make();
    window->Open();
    // Properties are addressed by their number as decimal text; a null window means the current
    // one and control 0 the window itself.
    const auto get = [](int control, int property) {
        return GetControlProperty(control, 0, nullptr, std::to_string(property));
    };
    const auto set = [](int control, int property, std::string_view value) {
        SetControlPropertyText(control, 0, nullptr, std::to_string(property), value);
    };
    EXPECT_EQ(get(0, prop::kText), "Test Window");
    set(0, prop::kText, "Renamed");
    // Setting the window's text renames its title.
    EXPECT_EQ(window->title(), "Renamed");

    // The region's geometry as defined, as decimal integers.
    EXPECT_EQ(get(kRegion, prop::kXpos), "9");
    EXPECT_EQ(get(kRegion, prop::kYpos), "127");
    EXPECT_EQ(get(kRegion, prop::kWidth), "34");
    EXPECT_EQ(get(kRegion, prop::kHeight), "14");
    // kCtlHide in the definition reads back as 1.
    EXPECT_EQ(get(kRegion, prop::kHide), "1");

    std::int32_t width = 77;
    // The value can come from a bound variable: the long 77 becomes ?NAME's width.
    SetControlProperty(kName, BoundVariable::Long(&width), 0, nullptr, std::to_string(prop::kWidth));
    EXPECT_EQ(window->control(kName)->width(), 77);

    set(kName, prop::kHide, "1");
    // Text "1" for a flag property turns it on: hidden, read-only, required.
    EXPECT_FALSE(window->control(kName)->Visible());
    set(kCity, prop::kReadOnly, "1");
    EXPECT_TRUE(window->control(kCity)->readOnly());
    set(kPlain, prop::kReq, "1");
    EXPECT_TRUE(window->control(kPlain)->required());
    set(kRows, prop::kAlrt, std::to_string(keys::kInsert));
    // The alert property takes the key code as decimal text.
    EXPECT_TRUE(window->control(kRows)->IsAlertKey(keys::kInsert));

    set(0, prop::kMinWidth, "250");
    EXPECT_EQ(window->width(), 200) << "a minimum alone does not resize";
    set(0, prop::kWidth, "100");
    // A width below the minimum is raised to it: 100 becomes 250.
    EXPECT_EQ(window->width(), 250);
    set(0, prop::kMaxHeight, "120");
    set(0, prop::kHeight, "400");
    // A maximum clamps a later size: 400 becomes 120.
    EXPECT_EQ(window->height(), 120);

    // An unknown control, an unknown property number or a property that is not a number each give
    // an empty text.
    EXPECT_EQ(get(99, prop::kXpos), "");
    EXPECT_EQ(get(kName, 0x7FFF), "");
    EXPECT_EQ(GetControlProperty(kName, 0, nullptr, "not a number"), "");

    // Another window's property, read while this one is current.
    auto other = Make();
    // The other window is never opened; its title is still read when passed by pointer.
    other->SetTitle("Other");
    EXPECT_EQ(GetControlProperty(0, 0, other.get(), std::to_string(prop::kText)), "Other");
}

TEST_F(WindowTest, UnsetGeometryIsFilledInByTheRuntime)
{
    auto window = Make();
    const Control& prompt = *window->control(kNamePrompt); // "&Name:": 5 characters shown
    // "&Name:" shows five characters, the & not among them; at 4 per character plus 4 the width is
    // 24.
    EXPECT_EQ(prompt.width(), 4 * 5 + 4);
    EXPECT_GT(prompt.height(), 0);
    const Control& city = *window->control(kCity); // below ?NAME
    EXPECT_EQ(city.x(), 40);
    // ?CITY, unplaced, takes ?NAME's x and a y below ?NAME's bottom at 4 + 10.
    EXPECT_GT(city.y(), 4 + 10);
}

TEST_F(WindowTest, ListShowsRowsThroughItsFormatAndReportsSelectionAndAlertKeys)
{
    for (const auto& [name, size] : {std::pair{"alpha", "1"}, {"a-very-long-name", "12345678"}, {"gamma", "3"}}) {
        // Fields are numbered from 1 in the layout's order, 1 NAME and 2 SIZE; Add appends the
        // buffer as a row.
        data.rows.SetText(1, name);
        data.rows.SetText(2, size);
        data.rows.Add();
    }
    auto window = Make();
    const Control& list = *window->control(kRows);
    ASSERT_EQ(list.listFormat().columns.size(), 2u);
    EXPECT_EQ(list.listFormat().columns[1].alignment, Alignment::Right);
    EXPECT_EQ(list.listFormat().columns[1].headerAlignment, Alignment::Left);
    EXPECT_EQ(list.RowCount(), 3);
    // Row 2 is cut by its column pictures, s10 and s5.
    EXPECT_EQ(list.RowTexts(2), (std::vector<std::string>{"a-very-lon", "12345"}));
    // A list with rows starts on row 1.
    EXPECT_EQ(list.currentRow(), 1);

    // Added before Open; only keys added this way make AlertKey events.
    window->control(kRows)->AddAlertKey(keys::kMouseRight);
    window->Open();
    ui.PickRow(kRows, 3);
    ui.Key(kRows, keys::kMouseRight);
    ui.Key(kRows, keys::kDelete); // not an alert key of the list: nothing
    ui.Scroll(kRows, EventCode::ScrollDown);
    const auto events = Run(*window);
    // Picking row 3, the alert key and the scroll give one event each; the delete key none.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, EventCode::NewSelection);
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_EQ(events[1].code, EventCode::AlertKey);
    EXPECT_EQ(events[1].control, kRows);
    EXPECT_EQ(events[1].key, keys::kMouseRight);
    EXPECT_EQ(events[2].code, EventCode::ScrollDown);
}

TEST_F(WindowTest, ListFollowsItsQueueOnDisplay)
{
    auto window = Make();
    window->Open();
    // An empty queue leaves no current row.
    EXPECT_EQ(window->control(kRows)->currentRow(), 0);
    data.rows.SetText(1, "one");
    data.rows.Add();
    // The list reads its queue again when displayed: one row, made current.
    DisplayControls(kRows, 0);
    EXPECT_EQ(window->control(kRows)->RowCount(), 1);
    EXPECT_EQ(window->control(kRows)->currentRow(), 1);
    data.rows.Free();
    // 0, 0 reaches the list as well, and the emptied queue leaves no current row.
    DisplayControls(0, 0);
    EXPECT_EQ(window->control(kRows)->currentRow(), 0);
}

TEST_F(WindowTest, CloseBoxAndEscapePostCloseWindowAndItsDefaultClosesTheWindow)
{
    // Both ways to ask for a close are tried, each on a fresh window.
    for (const bool escape : {true, false}) {
        auto window = Make();
        window->Open();
        if (escape) {
            ui.Key(kName, keys::kEscape);
        } else {
            ui.CloseBox();
            ui.Press(kPlain); // never played: the window is closed by then
        }
        ASSERT_TRUE(window->NextEvent());
        EXPECT_EQ(window->currentEvent().code, EventCode::OpenWindow);
        ASSERT_TRUE(window->NextEvent());
        // The close request arrives as CloseWindow; its default closes the window, so no event
        // follows.
        EXPECT_EQ(window->currentEvent().code, EventCode::CloseWindow);
        EXPECT_FALSE(window->NextEvent());
        EXPECT_FALSE(window->IsOpen());
        // In the close-box case the queued press is never played and stays pending.
        EXPECT_EQ(ui.PendingActions(), escape ? 0u : 1u);
    }
}

TEST_F(WindowTest, CloseWindowWithSkippedDefaultKeepsTheWindowOpen)
{
    auto window = Make();
    window->Open();
    ui.CloseBox();
    ui.Press(kPlain);
    std::vector<EventCode> codes;
    while (window->NextEvent()) {
        codes.push_back(window->currentEvent().code);
        if (window->currentEvent().code == EventCode::CloseWindow)
            window->SkipDefault();
    }
    EXPECT_EQ(codes, (std::vector<EventCode>{EventCode::OpenWindow, EventCode::CloseWindow, EventCode::Accepted}));
}

// The window manager may ask any window to close: one without a close box leaves as its close
// button does, the first that can be pressed, and stays where it has none. Escape, the close box's
// key, does nothing there.
TEST_F(WindowTest, AWindowWithoutCloseBoxAskedToCloseLeavesByItsCloseButton)
{
    WindowDefinition d = TestDefinition();
    d.name = "NOSYSTEM";
    // kWinDouble without kWinSystem gives no close box.
    d.attributes = kWinDouble;
    RegisterWindowDefinition(d);
    struct Case {
        const char* what;
        std::vector<int> closeButtons;
        int disabled;
        int pressed; // 0: none
    } const cases[] = {
        {"no close button", {}, 0, 0},
        {"a close button", {kPlain}, 0, kPlain},
        {"the first that is enabled", {kPlain, kOk}, kPlain, kOk},
        {"a close button that is disabled", {kPlain}, kPlain, 0},
    };
    for (const Case& c : cases) {
        // A fresh window each case, so marks and disabled buttons do not carry over.
        auto window = NewWindow("tests$window", "NOSYSTEM", {});
        for (const int button : c.closeButtons)
            window->MarkCloseButton(button);
        window->Open();
        if (c.disabled != 0)
            window->Enable(c.disabled, 0, false);
        // Escape does nothing here; the close box request presses the first enabled close button,
        // if any.
        ui.Key(0, keys::kEscape);
        ui.CloseBox();
        const std::vector<Event> events = Run(*window);
        // With no button to press the window stays open and Run ends when the script does, with no
        // event.
        ASSERT_EQ(events.size(), c.pressed != 0 ? 1u : 0u) << c.what;
        if (c.pressed != 0) {
            EXPECT_EQ(events[0].code, EventCode::Accepted) << c.what;
            EXPECT_EQ(events[0].control, c.pressed) << c.what;
        }
    }
}

TEST_F(WindowTest, NestedWindowRunsItsOwnLoopAndBlocksTheOneUnderIt)
{
    auto outer = Make();
    outer->Open();
    std::vector<EventCode> innerCodes;
    int innerAccepted = 0;
    ui.Press(kPlain); // opens the nested window
    // Played into the nested window's loop:
    ui.Do([&](Window& w) {
        EXPECT_NE(&w, outer.get());
        EXPECT_FALSE(outer->AcceptsUserActions());
        outer->UserPress(kOk); // the window under a nested one takes no action
    });
    ui.Press(kOk);
    ui.CloseBox();
    // Back in the outer loop:
    ui.Press(kFlag);
    std::vector<Event> outerEvents;
    while (outer->NextEvent()) {
        outerEvents.push_back(outer->currentEvent());
        // The nested window is opened inside the outer loop, with outer as its parent, and runs
        // its own loop to the end before the outer one continues.
        if (outer->AcceptedControl() == kPlain) {
            auto inner = Make();
            inner->Open(outer.get());
            // Opening the nested window makes it current; when its loop ends, outer is current
            // again.
            EXPECT_EQ(CurrentWindow(), inner.get());
            while (inner->NextEvent()) {
                innerCodes.push_back(inner->currentEvent().code);
                if (inner->AcceptedControl() == kOk)
                    ++innerAccepted;
            }
            EXPECT_EQ(CurrentWindow(), outer.get());
        }
    }
    EXPECT_EQ(innerAccepted, 1);
    EXPECT_EQ(innerCodes.back(), EventCode::CloseWindow);
    // The press sent to outer from within the nested loop never became an event.
    EXPECT_FALSE(Has(outerEvents, EventCode::Accepted, kOk));
    EXPECT_TRUE(Has(outerEvents, EventCode::Accepted, kFlag));
    // Both windows were shown, the nested one as modal.
    const auto shown = ui.ShownWindows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].modal);
    EXPECT_TRUE(shown[1].modal);
}

TEST_F(WindowTest, AcceptedControlAndPostEventOnTheCurrentWindow)
{
    auto window = Make();
    window->Open();
    ui.Press(kPlain);
    ASSERT_TRUE(window->NextEvent()); // OpenWindow
    // OpenWindow accepts no control.
    EXPECT_EQ(GetAcceptedControl(), 0);
    ASSERT_TRUE(window->NextEvent());
    EXPECT_EQ(GetAcceptedControl(), kPlain);
    // PostEvent adds to the current window's events; the CloseWindow's default closes it.
    PostEvent(EventCode::CloseWindow);
    ASSERT_TRUE(window->NextEvent());
    EXPECT_EQ(window->currentEvent().code, EventCode::CloseWindow);
    // A CloseWindow names no accepted control, so GetAcceptedControl gives 0.
    EXPECT_EQ(GetAcceptedControl(), 0);
    EXPECT_FALSE(window->NextEvent());
}

TEST_F(WindowTest, CompleteChecksRequiredEntriesBeforeTheCompletionEvent)
{
    auto window = Make();
    window->Open();
    // Blank required entries refuse completion and move the focus to the first blank one, ?NAME.
    EXPECT_FALSE(window->Complete());
    EXPECT_EQ(window->focus(), kName);
    data.name = "Ann";
    data.city = "Bern";
    // With both variables filled completion succeeds, and Completed comes after OpenWindow.
    EXPECT_TRUE(window->Complete());
    ASSERT_TRUE(window->NextEvent()); // OpenWindow
    ASSERT_TRUE(window->NextEvent());
    EXPECT_EQ(window->currentEvent().code, EventCode::Completed);
}

// Leaving checks no picture, so an entry can be left showing a text its picture refused; when the
// window is then completed, that entry is checked too: the focus goes to it, the user is told,
// and nothing is completed.
TEST_F(WindowTest, CompleteChecksEveryEntryThatStillShowsARefusedText)
{
    data.name = "Ann";
    data.city = "Bern";
    data.count = 7;
    auto window = Make();
    window->Open();
    ui.Type(kCount, "12x");
    ui.Do([](Window& w) {
        // The typed "12x" is still pending; Select moves the focus away without checking it.
        EXPECT_TRUE(w.TakeTypedForLeaving());
        w.Select(kName); // where a form puts the focus when the user stays
    });
    bool completed = true;
    int focus = 0;
    ui.Do([&](Window& w) {
        // Complete checks ?COUNT's refused text, moves the focus back to it and fails.
        completed = w.Complete();
        focus = w.focus();
    });
    const auto events = Run(*window);
    EXPECT_FALSE(completed);
    EXPECT_EQ(focus, kCount);
    // The variable kept 7.
    EXPECT_EQ(data.count, 7);
    EXPECT_TRUE(Has(events, EventCode::Rejected, kCount));
    EXPECT_FALSE(Has(events, EventCode::Completed, 0));
    ASSERT_EQ(ui.Refusals().size(), 1u);
    EXPECT_EQ(ui.Refusals()[0].control, kCount);
}

TEST_F(WindowTest, HelpAsksForTheWindowsHelpId)
{
    auto window = Make();
    window->Open();
    ui.Key(kName, keys::kF1);
    Run(*window);
    // F1 asks for the window's help id.
    EXPECT_EQ(ui.HelpRequests(), std::vector<std::string>{"TestHelp"});
    ASSERT_EQ(ui.MessageCount(), 1u);
    // The scripted UI has no help, so the user is told, with an OK button only.
    EXPECT_EQ(ui.LastMessage().text, "No help is available for \"TestHelp\".");
    EXPECT_EQ(ui.LastMessage().buttons, button::kOk);
}

TEST_F(WindowTest, UnknownDefinitionMakesNoWindow)
{
    // An unknown definition gives no window and sets kInvalidRecordDeclaration.
    EXPECT_EQ(NewWindow("tests$window", "MISSING", {}), nullptr);
    EXPECT_EQ(RuntimeError(), kInvalidRecordDeclaration);
    std::unique_ptr<Window> none;
    // Disposing an empty pointer does nothing.
    DisposeWindow(none); // nothing to dispose: no harm
}

TEST_F(WindowTest, SheetShowsItsFirstTabAndFollowsTheFocusAndTheUser)
{
    WindowDefinition d;
    d.module = "tests$window";
    d.name = "SHEET";
    d.width = 358;
    d.height = 182;
    d.controls = {Def("?SHEET", ControlKind::Sheet, ""), Def("?TAB:1", ControlKind::Tab, "&1) General"),
                  Def("?A", ControlKind::Entry, "s5"),       Def("?TAB:2", ControlKind::Tab, "&2) More"),
                  Def("?B", ControlKind::Entry, "s5", kCtlReq), Def("?OK", ControlKind::Button, "&OK", kCtlReq)};
    d.controls[0].x = 4;
    d.controls[0].y = 4;
    d.controls[0].width = 350;
    d.controls[0].height = 156;
    // parent holds the parent's control number: ?TAB:1 (2) and ?TAB:2 (4) belong to the sheet (1),
    // ?A (3) to the first tab and ?B (5) to the second.
    d.controls[1].parent = 1;
    d.controls[2].parent = 2;
    d.controls[3].parent = 1;
    d.controls[4].parent = 4;
    RegisterWindowDefinition(d);
    FixedText<5> a, b;
    auto window = NewWindow("tests$window", "SHEET", {BoundVariable::Of(a), BoundVariable::Of(b)});
    const Control& sheet = *window->control(1);
    // A new sheet shows its first tab, control 2.
    EXPECT_EQ(sheet.currentTab(), 2);
    // Tabs, without geometry of their own, take the sheet's x and width.
    EXPECT_EQ(window->control(4)->x(), 4) << "tabs share the sheet's area";
    EXPECT_EQ(window->control(4)->width(), 350);

    window->Open();
    // Pressing ?OK, 6, finds ?B blank and required.
    ui.Press(6); // ?B on the second tab is blank and required
    ui.Do([&](Window& w) {
        EXPECT_EQ(w.focus(), 5);
        EXPECT_EQ(sheet.currentTab(), 4) << "the focus brought its tab forward";
    });
    // Picking tab 2 brings the first tab forward and gives a NewSelection on the sheet; 3 is an
    // entry, not a tab, so picking it does nothing.
    ui.PickTab(1, 2);
    ui.PickTab(1, 3); // not a tab of the sheet: nothing
    const auto events = Run(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EventCode::NewSelection);
    EXPECT_EQ(events[0].control, 1);
    EXPECT_EQ(sheet.currentTab(), 2);
}

TEST_F(WindowTest, ListColumnsShowDatesAndTimesThroughTheirPictures)
{
    // In de_DE, D17 shows day.month.year with leading zeros and T7 hours and minutes.
    SetPictureLocale("de_DE");
    WindowDefinition d;
    d.module = "tests$window";
    d.name = "BROWSE";
    d.width = 330;
    d.height = 150;
    d.controls = {Def("?LIST", ControlKind::List, "", kCtlImm | kCtlVScroll)};
    // Three columns, so the fourth field, EXTRA, is never shown.
    d.controls[0].listFormat = "49R(2)|M~Date~L@D17@34R(2)|M~Time~L@T7@85L(2)|M~Account~@s20@";
    RegisterWindowDefinition(d);
    Queue rows(RecordLayout("Browse", {{"DATE", FieldType::Long}, {"TIME", FieldType::Long},
                                       {"ACCOUNT", FieldType::Text, 20}, {"EXTRA", FieldType::Text, 10}}));
    rows.SetLong(1, *DayNumber(2024, 2, 29));
    rows.SetLong(2, *ClockTime(13, 5));
    rows.SetText(3, "user");
    rows.SetText(4, "not shown");
    rows.Add();
    // A cleared buffer makes a row of zeros and empty text.
    rows.ClearBuffer(); // a row of zeros shows empty date and time
    rows.Add();
    auto window = NewWindow("tests$window", "BROWSE", {BoundVariable::Of(rows)});
    const Control& list = *window->control(1);
    EXPECT_EQ(list.RowTexts(1), (std::vector<std::string>{"29.02.2024", "13:05", "user"}));
    EXPECT_EQ(list.RowTexts(2), (std::vector<std::string>{"", "", ""}));
    // There is no row 3, so its texts are empty.
    EXPECT_TRUE(list.RowTexts(3).empty());
    SetPictureLocale("");
}

TEST(ListFormatTest, ParsesTheColumnsOfAFormat)
{
    // Each column is width, alignment, indent in brackets, | for a right border, M for resizable,
    // ~header~ with its alignment after, and @picture@.
    const ListFormat f = ListFormat::Parse(
        "49R(2)|M~Date~L@D17@34R(2)|M~Time~L@T7@85L(2)|M~Account~@s20@80L(2)|M~Password~@s20@1020L(2)~Email~@s255@");
    ASSERT_EQ(f.columns.size(), 5u);
    const ListColumn& date = f.columns[0];
    EXPECT_EQ(date.width, 49);
    EXPECT_EQ(date.alignment, Alignment::Right);
    EXPECT_EQ(date.indent, 2);
    EXPECT_TRUE(date.rightBorder);
    EXPECT_TRUE(date.resizable);
    EXPECT_EQ(date.header, "Date");
    EXPECT_EQ(date.headerAlignment, Alignment::Left);
    EXPECT_EQ(date.picture, "D17");
    const ListColumn& email = f.columns[4];
    EXPECT_EQ(email.width, 1020);
    // The last column has no |, so no right border; its header has no alignment letter and is
    // still left.
    EXPECT_FALSE(email.rightBorder);
    EXPECT_EQ(email.headerAlignment, Alignment::Left);
    EXPECT_EQ(email.picture, "s255");

    EXPECT_TRUE(ListFormat::Parse("").columns.empty());
    EXPECT_EQ(ListFormat::Parse("20L~Unclosed").columns.size(), 1u); // a broken tail gives what it has
    // A picture with no closing @ still gives its text.
    EXPECT_EQ(ListFormat::Parse("20L@s5").columns[0].picture, "s5");
}

} // namespace
} // namespace quorin
