// Check boxes and radio buttons as producers write them: on-states with the empty name or escaped
// characters, export values from /Opt, widgets without any appearance; checked by the fill script
// and read back by readers that are not ours.
#include <string>

#include <gtest/gtest.h>

#include "platform/pdfview/PdfDocument.h"
#include "platform/pdfview/PdfTestFiles.h"
#include "platform/pdfview/TestForm.h"

namespace quorin::pdfview {
namespace {

using namespace quorin::pdfview::testing;
using Handle = QPDFObjectHandle;

constexpr const char* kRadio = "/FT /Btn /Ff 32768";
constexpr const char* kColours = "/MK << /BC [0 0 0.6] /BG [1 1 0.8] >> /DA (/ZaDb 0 Tf 0 0 0.6 rg)";

// The normal appearances of a widget whose on-state is `on` (a name as the file holds it).
void GiveStates(TestForm& form, Handle widget, const std::string& on) {
  auto normal = Handle::parse("<< " + on + " 0 /Off 0 >>");
  for (const auto& key : normal.getKeys()) {
    auto state = Handle::newStream(&form.pdf(), key == "/Off" ? "" : "0 g 2 2 10 10 re f");
    state.replaceDict(Handle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 14 14] >>"));
    normal.replaceKey(key, state);
  }
  widget.replaceKey("/AP", Handle::parse("<< >>"));
  widget.getKey("/AP").replaceKey("/N", normal);
  widget.replaceKey("/AS", Handle::newName("/Off"));
}

class ButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestForm form;
    auto page = form.AddPage();
    // An office suite's: on-states the empty name and one with an escaped blank.
    auto group = form.AddField(page, std::string("<< /T (Group) /V /Off ") + kRadio + " >>");
    GiveStates(form, form.AddWidget(page, group, "<< /Rect [72 700 86 714] >>"), "/");
    GiveStates(form, form.AddWidget(page, group, "<< /Rect [100 700 114 714] >>"), "/Zwei#20Drei");
    GiveStates(form, form.AddField(page, "<< /T (Agree) /FT /Btn /V /Off /Rect [72 670 86 684] >>"), "/");
    GiveStates(form, form.AddField(page, "<< /T (Ja) /FT /Btn /V /Off /Rect [100 670 114 684] >>"), "/J#c3#a4");
    // Widgets without appearances: a check box, a radio group, a radio group with export values.
    form.AddField(page, std::string("<< /T (Bare) /FT /Btn /Rect [72 600 92 620] ") + kColours + " >>");
    auto bareRadio = form.AddField(page, std::string("<< /T (BareRadio) ") + kRadio + " >>");
    auto exported = form.AddField(page, std::string("<< /T (Exported) /Opt [(north) (south)] ") + kRadio + " >>");
    for (int i = 0; i < 2; ++i) {
      const std::string x = std::to_string(72 + 40 * i) + " ";
      form.AddWidget(page, bareRadio, "<< /Rect [" + x + "560 " + std::to_string(88 + 40 * i) +
                                          " 576] /MK << /CA (l) /BC [0 0 0] >> /DA (/ZaDb 0 Tf 0 g) >>");
      form.AddWidget(page, exported, "<< /Rect [" + x + "520 " + std::to_string(88 + 40 * i) + " 536] >>");
    }
    // States named by the widgets' numbers, their export values in /Opt.
    auto numbered =
        form.AddField(page, std::string("<< /T (Numbered) /V /Off /Opt [(north) (south)] ") + kRadio + " >>");
    GiveStates(form, form.AddWidget(page, numbered, "<< /Rect [72 640 86 654] >>"), "/0");
    GiveStates(form, form.AddWidget(page, numbered, "<< /Rect [100 640 114 654] >>"), "/1");
    form.AddField(page, "<< /T (After) /FT /Tx /Rect [72 460 272 480] /DA (/Helv 10 Tf 0 g) >>");
    form.Write(master_);
  }

  std::string Fill(const Pairs& pairs) {
    const std::string filled = scratch_ / "filled.pdf";
    SaveDrawnCopy(master_, pairs, filled);
    return filled;
  }

  // Each widget's /AS, in field order, as qpdf reads the copy ("" for the empty name).
  static std::string States(const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str());
    std::string out;
    for (auto field : pdf.getRoot().getKey("/AcroForm").getKey("/Fields").aitems()) {
      auto kids = field.getKey("/Kids");
      for (auto widget : kids.isArray() ? kids.getArrayAsVector() : std::vector<Handle>{field}) {
        auto as = widget.getKey("/AS");
        if (as.isName()) {
          out += (out.empty() ? "" : " ") + std::string("[") + as.getName().substr(1) + "]";
        }
      }
    }
    return out;
  }

  ScratchFolder scratch_;
  std::string master_ = scratch_ / "buttons.pdf";
};

TEST_F(ButtonTest, EveryOnStateIsSetTheEmptyNameAndEscapedNamesIncluded) {
  struct Case {
    Pairs pairs;
    std::map<std::string, std::string> values;   // as pypdf reads them
    const char* states;
  } cases[] = {
      {{{"Group", "0"}, {"Agree", "Yes"}, {"Ja", "Yes"}},
       {{"Group", ""}, {"Agree", ""}, {"Ja", "Jä"}},
       "[] [Off] [] [J\xC3\xA4] [Off] [Off]"},
      {{{"Group", "1"}, {"Agree", "Off"}},
       {{"Group", "Zwei Drei"}, {"Agree", "Off"}},
       "[Off] [Zwei Drei] [Off] [Off] [Off] [Off]"},
  };
  for (const auto& c : cases) {
    const auto filled = Fill(c.pairs);
    const auto values = PypdfFields(filled);
    for (const auto& [name, value] : c.values) {
      EXPECT_EQ(values.count(name) ? values.at(name) : "(none)", value) << name;
    }
    EXPECT_EQ(States(filled), c.states);
  }
}

TEST_F(ButtonTest, ScriptsSeeAndSetTheExportValuesOptGivesTheWidgets) {
  auto doc = Filled(master_, {});
  ASSERT_TRUE(doc);
  std::string result;
  ASSERT_TRUE(doc->RunScript("var f = this.getField('Numbered'); f.checkThisBox(1); var a = f.value;"
                             " f.value = 'north'; [a, f.value, f.isBoxChecked(0), f.isBoxChecked(1)].join()",
                             result)
                  .ok());
  EXPECT_EQ(result, "south,north,true,false");
  const std::string filled = scratch_ / "filled.pdf";
  ASSERT_TRUE(doc->Save(filled, true).ok());
  EXPECT_EQ(PypdfFields(filled)["Numbered"], "0");
}

TEST_F(ButtonTest, ABoxWithoutAnAppearanceIsCheckedDrawnAndTheScriptRunsOn) {
  const auto filled = Fill({{"Bare", "Yes"}, {"BareRadio", "1"}, {"Exported", "1"}, {"After", "done"}});
  const auto values = PypdfFields(filled);
  const std::map<std::string, std::string> expected = {
      {"Bare", "Yes"}, {"BareRadio", "1"}, {"Exported", "south"}, {"After", "done"}};
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(values.count(name) ? values.at(name) : "(none)", value) << name;
  }
  EXPECT_EQ(States(filled), "[Off] [Off] [Off] [Off] [Yes] [Off] [1] [Off] [south] [Off] [Off]");
  // Drawn: once flattened, the check mark of Bare, the circle of BareRadio's second widget and a
  // check mark on Exported's second are the marks, each inside its widget (ZapfDingbats' check and
  // circle read as U+2714 and U+25CF).
  const struct {
    const char* field;
    double rect[4];
  } checked[] = {{"Bare", {72, 600, 92, 620}}, {"BareRadio", {112, 560, 128, 576}}, {"Exported", {112, 520, 128, 536}}};
  std::string marks;
  for (const auto& w : WordsOnceFlattened(filled, scratch_.path())) {
    marks += w.text;
    for (const auto& c : checked) {
      if (w.xMin >= c.rect[0] && w.xMax <= c.rect[2] && w.yMin >= 792 - c.rect[3] && w.yMax <= 792 - c.rect[1]) {
        marks += std::string(" in ") + c.field;
      }
    }
    marks += "; ";
  }
  EXPECT_EQ(marks, "\u2714 in Bare; \u25CF in BareRadio; \u2714 in Exported; done; ");

  // For a person to look at: <build>/tests/drawn-boxes-1.png.
  Output("pdftoppm -png -r 60 '" + filled + "' '" + BinaryDir() + "/tests/drawn-boxes'");
}

} // namespace
} // namespace quorin::pdfview
