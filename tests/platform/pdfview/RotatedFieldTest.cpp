// Widgets turned by /MK /R, on an upright page and on a turned one: each value is drawn along the
// turned box, so a reader that does not draw fields shows it inside its widget.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/pdfview/PdfDocument.h"
#include "platform/pdfview/PdfTestFiles.h"
#include "platform/pdfview/TestForm.h"

namespace quorin::pdfview {
namespace {

using namespace quorin::pdfview::testing;

struct RotatedField {
  const char* name;
  int page;          // 0: upright page, 1: page turned 90 degrees
  double rect[4];
  const char* entries;
  const char* value;
};

const RotatedField kFields[] = {
    {"Ninety", 0, {72, 480, 96, 700}, "/FT /Tx /DA (/Helv 10 Tf 0 g) /MK << /R 90 /BC [0 0 1] /BG [0.9 0.9 1] >>",
     "Turned ninety"},
    {"Upside", 0, {120, 740, 320, 764}, "/FT /Tx /DA (/Helv 10 Tf 0 g) /MK << /R 180 /BC [0 0 1] >>", "Upside down"},
    {"Back", 0, {340, 480, 364, 700}, "/FT /Tx /DA (/Helv 0 Tf 0 g) /MK << /R 270 /BC [0 0 1] >>", "Turned back"},
    {"Notes", 0, {400, 400, 460, 700}, "/FT /Tx /Ff 4096 /DA (/Helv 10 Tf 0 g) /MK << /R 270 /BC [0 0 1] >>",
     "Alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima"},
    {"Code", 0, {480, 480, 504, 680}, "/FT /Tx /Ff 16777216 /MaxLen 6 /DA (/Helv 12 Tf 0 g) /MK << /R 90 /BC [0 0 1] >>",
     "AB12CD"},
    {"Pick", 0, {120, 600, 280, 624},
     "/FT /Ch /Ff 131072 /Opt [(Alpha) (Beta) (Gamma)] /DA (/Helv 10 Tf 0 g) /MK << /R 180 /BC [0 0 1] >>", "Gamma"},
    {"Side", 1, {100, 100, 124, 400}, "/FT /Tx /DA (/Helv 10 Tf 0 g) /MK << /R 90 /BC [0 0 1] >>", "Sideways page"},
    {"SideNotes", 1, {200, 100, 260, 500}, "/FT /Tx /Ff 4096 /DA (/Helv 0 Tf 0 g) /MK << /R 90 /BC [0 0 1] >>",
     "One two three four five six seven eight nine ten eleven twelve thirteen"},
    {"SideCode", 1, {300, 100, 324, 300}, "/FT /Tx /Ff 16777216 /MaxLen 5 /DA (/Helv 12 Tf 0 g) /MK << /R 90 /BC [0 0 1] >>",
     "XY789"},
};

// The widget's rectangle as the page is shown (points from the top left), which is how poppler
// places words: an upright letter page, or one turned 90 degrees clockwise.
Word Shown(const double rect[4], int page) {
  if (page == 0) {
    return {"", rect[0], 792 - rect[3], rect[2], 792 - rect[1]};
  }
  return {"", rect[1], rect[0], rect[3], rect[2]};
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

TEST(RotatedFieldTest, EachValueIsDrawnInsideItsTurnedWidget) {
  ScratchFolder scratch;
  const std::string master = scratch / "rotated.pdf";
  {
    TestForm form;
    QPDFObjectHandle pages[] = {form.AddPage(), form.AddPage(90)};
    for (const auto& f : kFields) {
      char rect[96];
      std::snprintf(rect, sizeof rect, "/Rect [%g %g %g %g]", f.rect[0], f.rect[1], f.rect[2], f.rect[3]);
      form.AddField(pages[f.page], std::string("<< /T (") + f.name + ") " + rect + " " + f.entries + " >>");
    }
    form.Write(master);
  }
  Pairs pairs;
  for (const auto& f : kFields) {
    pairs.emplace_back(f.name, f.value);
  }
  const std::string filled = scratch / "filled.pdf";
  SaveDrawnCopy(master, pairs, filled);
  const auto values = PypdfFields(filled);
  const std::vector<Word> words[] = {WordsOnceFlattened(filled, scratch.path()),
                                     WordsOnceFlattened(filled, scratch.path(), 2)};
  for (const auto& f : kFields) {
    EXPECT_EQ(values.count(f.name) ? values.at(f.name) : "(none)", f.value) << f.name;
    // The words whose middle lies in the widget read as the value and lie wholly inside it.
    const Word box = Shown(f.rect, f.page);
    std::string inside;
    for (const auto& w : words[f.page]) {
      const double x = (w.xMin + w.xMax) / 2;
      const double y = (w.yMin + w.yMax) / 2;
      if (x > box.xMin && x < box.xMax && y > box.yMin && y < box.yMax) {
        inside += w.text;
        EXPECT_TRUE(w.xMin >= box.xMin - 1 && w.xMax <= box.xMax + 1 && w.yMin >= box.yMin - 1 && w.yMax <= box.yMax + 1)
            << f.name << ": '" << w.text << "' at " << w.xMin << " " << w.yMin << " " << w.xMax << " " << w.yMax;
      }
    }
    EXPECT_EQ(inside, WithoutSpaces(f.value)) << f.name;
  }

  // For a person to look at: <build>/tests/rotated-fields-1.png (upright page) and -2.png.
  Output("pdftoppm -png -r 60 '" + filled + "' '" + BinaryDir() + "/tests/rotated-fields'");
}

// A value that cannot be drawn as a reader would (a turn that is not a quarter, a character no
// font has) is left to the reader, and the producer's appearance stays until the reader draws it.
TEST(RotatedFieldTest, WhatCannotBeDrawnKeepsTheProducersAppearance) {
  ScratchFolder scratch;
  const std::string master = scratch / "slanted.pdf";
  {
    TestForm form;
    auto page = form.AddPage();
    for (const char* entries : {"/T (Slanted) /MK << /R 45 >>", "/T (Private)"}) {
      auto field =
          form.AddField(page, std::string("<< /FT /Tx /Rect [72 700 272 720] /DA (/Helv 10 Tf 0 g) ") + entries + " >>");
      auto producer = QPDFObjectHandle::newStream(&form.pdf(), "0 0 1 rg 0 0 200 20 re f\n");
      producer.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] >>"));
      field.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
      field.getKey("/AP").replaceKey("/N", producer);
    }
    form.Write(master);
  }
  auto doc = Filled(master, {});
  ASSERT_TRUE(doc);
  auto normal = [&](const char* name) {
    QPDFObjectHandle widget = doc->FindField(name)->widgets().front();
    return widget.getKey("/AP").getKey("/N").getObjGen();
  };
  const QPDFObjGen before[] = {normal("Slanted"), normal("Private")};
  std::string result;
  ASSERT_TRUE(doc->RunScript(FillScript({{"Slanted", "Plain"}, {"Private", "\\uE000"}}), result).ok());
  EXPECT_TRUE(doc->pdf().getRoot().getKey("/AcroForm").getKey("/NeedAppearances").isBool());
  EXPECT_EQ(normal("Slanted"), before[0]);
  EXPECT_EQ(normal("Private"), before[1]);
}

} // namespace
} // namespace quorin::pdfview
