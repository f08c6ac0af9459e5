// A hybrid form (an XML form description beside the fields): a fill that changes a value drops the
// XML form, whose data it does not update, so every reader shows the filled values; a fill that
// changes nothing leaves it.
#include <string>

#include <gtest/gtest.h>

#include "platform/pdfview/PdfDocument.h"
#include "platform/pdfview/PdfTestFiles.h"
#include "platform/pdfview/TestForm.h"

namespace quorin::pdfview {
namespace {

using namespace quorin::pdfview::testing;
using Handle = QPDFObjectHandle;

// `direct`: the form dictionary sits in the catalog rather than in an object of its own.
void WriteHybridForm(const std::string& path, bool direct) {
  TestForm form;
  auto page = form.AddPage();
  form.AddField(page, "<< /T (Name) /FT /Tx /V (Old) /Rect [72 700 272 720] /DA (/Helv 10 Tf 0 g) >>");
  auto xfa = Handle::newArray();
  for (const char* packet : {"<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"/>",
                             "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>"
                             "<form1><Name>Old</Name></form1></xfa:data></xfa:datasets>"}) {
    xfa.appendItem(Handle::newString(packet[1] == 't' ? "template" : "datasets"));
    xfa.appendItem(Handle::newStream(&form.pdf(), packet));
  }
  form.acroForm().replaceKey("/XFA", xfa);
  form.pdf().getRoot().replaceKey("/NeedsRendering", Handle::newBool(true));
  if (direct) {
    form.pdf().getRoot().replaceKey("/AcroForm", form.acroForm().shallowCopy());
  }
  form.Write(path);
}

TEST(HybridFormTest, AFillThatChangesAValueDropsTheXmlFormAndOneThatChangesNothingKeepsIt) {
  for (bool direct : {false, true}) {
    for (const char* value : {"New", "Old"}) {
      SCOPED_TRACE(std::string(value) + (direct ? ", form dictionary in the catalog" : ""));
      ScratchFolder scratch;
      const std::string master = scratch / "hybrid.pdf";
      WriteHybridForm(master, direct);
      auto doc = Filled(master, {{"Name", value}});
      ASSERT_TRUE(doc);
      const bool changed = std::string(value) != "Old";
      // What changed is recorded for the save: the form dictionary, or the catalog holding it.
      auto root = doc->pdf().getRoot();
      auto acroForm = root.getKey("/AcroForm");
      const auto& recorded = doc->form().changed;
      EXPECT_EQ(recorded.count(root.getObjGen()) != 0, changed);
      if (!direct) {
        EXPECT_EQ(recorded.count(acroForm.getObjGen()) != 0, changed);
      }
      const std::string filled = scratch / "filled.pdf";
      ASSERT_TRUE(doc->Save(filled, true).ok());
      doc.reset();

      EXPECT_EQ(PypdfFields(filled)["Name"], value);
      const auto words = WordsOnceFlattened(filled, scratch.path());
      ASSERT_EQ(words.size(), 1u);
      EXPECT_EQ(words[0].text, value);
      EXPECT_TRUE(words[0].xMin >= 72 && words[0].xMax <= 272 && words[0].yMin >= 792 - 720 && words[0].yMax <= 792 - 700);
      EXPECT_EQ(StreamsThatDoNotDecode(filled), "");
      QPDF pdf;
      pdf.processFile(filled.c_str());
      EXPECT_EQ(pdf.getRoot().getKey("/AcroForm").hasKey("/XFA"), !changed);
      EXPECT_EQ(pdf.getRoot().hasKey("/NeedsRendering"), !changed);
    }
  }
}

} // namespace
} // namespace quorin::pdfview
