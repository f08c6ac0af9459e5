// The copy a save writes: the master's bytes and one update of what the fill changed. A signed
// master (signed here with a throwaway certificate) stays signed in each shape a producer writes,
// an encrypted one opens with its password, a damaged one is rewritten whole, and every object
// the fill changes is one the form recorded.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/QPDFWriter.hh>

#include "platform/pdfview/IncrementalUpdate.h"
#include "platform/pdfview/NewObjects.h"
#include "platform/pdfview/PdfDocument.h"
#include "platform/pdfview/PdfTestFiles.h"

namespace quorin::pdfview {
namespace {

using namespace quorin::pdfview::testing;

struct Outcome {
  int status = -1;
  std::string output;   // stdout and stderr
};

Outcome RunTool(const std::string& command) {
  Outcome out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    out.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool HaveTool(const std::string& name) { return RunTool("command -v " + name).status == 0; }

// The tools the checks below run; a test that needs one skips, naming it, only where it is missing.
std::string MissingTool() {
  for (const char* tool : {"certutil", "pdfsig", "qpdf", "pdftotext", "mutool"}) {
    if (!HaveTool(tool)) {
      return tool;
    }
  }
  return {};
}

// A python3 that has pypdf: the one on PATH, else the system's.
std::string PythonWithPypdf() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (RunTool(std::string(python) + " -c 'import pypdf'").status == 0) {
      return python;
    }
  }
  return {};
}

std::string OtherProducerForm() { return SourceDir() + "/tests/platform/pdfview/data/other-producer-form.pdf"; }

// What a reader must find in the other form after OtherFormPairs.
const std::map<std::string, std::string>& OtherFormValues() {
  static const std::map<std::string, std::string> values = {
      {"Name", "Both of us"}, {"Agree", "Yes"}, {"Direction", "south"},
      {"Colour", "Blue"},     {"Fruit", "banana"}, {"Comment", "Crème brûlée"}};
  return values;
}

std::unique_ptr<PdfDocument> OpenForm(const std::string& path, bool readWhole = true, const std::string& password = "") {
  OpenOptions options;
  options.readWhole = readWhole;
  std::unique_ptr<PdfDocument> doc;
  const auto status = PdfDocument::Open(path, password, options, doc);
  EXPECT_TRUE(status.ok()) << path << ": " << status.description;
  return doc;
}

void Fill(PdfDocument& doc, const Pairs& pairs) {
  std::string result;
  const auto status = doc.RunScript(FillScript(pairs), result);
  ASSERT_TRUE(status.ok()) << status.description;
}

bool BeginsWith(const std::string& bytes, const std::string& prefix) {
  return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// The cross-reference section the file's end points to: "xref" or "<n> <g> obj ... /Type /XRef".
std::string LastSection(const std::string& bytes) {
  const auto at = bytes.rfind("startxref");
  const auto offset = std::stoul(bytes.substr(at + 9));
  return bytes.substr(offset, 200);
}

// The objects of `doc` that differ from the master's and that the form did not record: each is a
// change the update would leave out.
std::set<QPDFObjGen> UnrecordedChanges(const std::string& master, PdfDocument& doc) {
  QPDF original;
  original.processFile(master.c_str());
  std::set<QPDFObjGen> missed;
  for (const auto& [og, entry] : original.getXRefTable()) {
    auto before = original.getObject(og);
    auto after = doc.pdf().getObject(og);
    const bool same = before.isStream() ? after.isStream() && before.getDict().unparseResolved() == after.getDict().unparseResolved()
                                        : before.unparseResolved() == after.unparseResolved();
    if (!same && doc.form().changed.count(og) == 0) {
      missed.insert(og);
    }
  }
  return missed;
}

// A scratch NSS database with a self-signed certificate, made once for the suite.
class Signer {
public:
  static Signer& Get() {
    static Signer signer;
    return signer;
  }
  const std::string& error() const { return error_; }

  // Signs `from` into `to` with a new signature field; empty, or what went wrong.
  std::string Sign(const std::string& from, const std::string& to) const {
    const auto out = RunTool("pdfsig -add-signature -nssdir sql:" + folder_.path().string() + " -nick quorin-test '" +
                             from + "' '" + to + "'");
    return out.status == 0 && std::filesystem::exists(to) ? std::string() : out.output;
  }
  // pdfsig's report of the file's signatures.
  std::string Report(const std::string& path) const {
    return RunTool("pdfsig -nssdir sql:" + folder_.path().string() + " '" + path + "'").output;
  }

private:
  Signer() {
    const std::string db = "sql:" + folder_.path().string();
    WriteFile(folder_ / "noise", std::string(2048, 'n') + std::to_string(::getpid()));
    auto made = RunTool("certutil -N -d " + db + " --empty-password");
    if (made.status == 0) {
      made = RunTool("certutil -S -x -n quorin-test -s 'CN=Quorin Test Signer' -t 'CT,C,C' -k rsa -g 2048 -v 12 -z '" +
                     folder_ / "noise" + "' -d " + db);
    }
    if (made.status != 0) {
      error_ = made.output;
    }
  }
  ScratchFolder folder_;
  std::string error_;
};

class IncrementalSaveTest : public ::testing::Test {
protected:
  ScratchFolder scratch_;
};

// The master in the shapes producers write: a classic cross-reference table, a cross-reference
// stream with object streams, and a file that was updated once already before it was signed.
enum class Shape { Table, Stream, Updated };

std::string MakeMaster(Shape shape, const std::string& to) {
  if (shape == Shape::Table) {
    std::filesystem::copy_file(OtherProducerForm(), to);
    return to;
  }
  if (shape == Shape::Stream) {
    QPDF pdf;
    pdf.processFile(OtherProducerForm().c_str());
    QPDFWriter writer(pdf, to.c_str());
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    return to;
  }
  // An update of its own by hand: the Comment field gets a tooltip.
  std::string bytes = ReadFile(OtherProducerForm());
  QPDF pdf;
  pdf.processFile(OtherProducerForm().c_str());
  QPDFObjectHandle comment;
  for (auto field : pdf.getRoot().getKey("/AcroForm").getKey("/Fields").aitems()) {
    if (field.getKey("/T").getUTF8Value() == "Comment") {
      comment = field;
    }
  }
  comment.replaceKey("/TU", QPDFObjectHandle::newUnicodeString("Anything you like"));
  const auto at = bytes.rfind("startxref");
  const std::string previous = std::to_string(std::stoul(bytes.substr(at + 9)));
  const auto offset = bytes.size();
  bytes += std::to_string(comment.getObjectID()) + " 0 obj\n" + comment.unparseResolved() + "\nendobj\n";
  const auto xref = bytes.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
  bytes += "xref\n" + std::to_string(comment.getObjectID()) + " 1\n" + entry + "trailer\n<< /Size " +
           std::to_string(pdf.getTrailer().getKey("/Size").getIntValue()) + " /Root " +
           pdf.getTrailer().getKey("/Root").unparse() + " /Prev " + previous + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  WriteFile(to, bytes);
  return to;
}

TEST_F(IncrementalSaveTest, ASignedMasterStaysSignedInEachShapeAndReadersSeeTheFill) {
  if (const auto missing = MissingTool(); !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed (scripts/install-deps.sh installs it)";
  }
  const std::string python = PythonWithPypdf();
  if (python.empty()) {
    GTEST_SKIP() << "pypdf is not installed (scripts/install-deps.sh installs python3-pypdf)";
  }
  auto& signer = Signer::Get();
  ASSERT_EQ(signer.error(), "");
  const struct {
    Shape shape;
    const char* name;
    const char* section;   // what the update's cross-reference section is
  } cases[] = {{Shape::Table, "table", "xref"}, {Shape::Stream, "stream", "/Type /XRef"}, {Shape::Updated, "updated", "xref"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string unsigned_ = MakeMaster(c.shape, scratch_ / (std::string(c.name) + ".pdf"));
    const std::string master = scratch_ / (std::string(c.name) + "-signed.pdf");
    ASSERT_EQ(signer.Sign(unsigned_, master), "");
    ASSERT_NE(signer.Report(master).find("Signature is Valid"), std::string::npos) << signer.Report(master);

    auto doc = OpenForm(master);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->savesUpdate());
    Fill(*doc, OtherFormPairs());
    const std::string copy = scratch_ / (std::string(c.name) + "-filled.pdf");
    ASSERT_TRUE(doc->Save(copy, false).ok());

    const std::string masterBytes = ReadFile(master);
    const std::string copyBytes = ReadFile(copy);
    EXPECT_TRUE(BeginsWith(copyBytes, masterBytes));
    EXPECT_GT(copyBytes.size(), masterBytes.size());
    EXPECT_NE(LastSection(copyBytes).find(c.section), std::string::npos) << LastSection(copyBytes);
    const std::string report = signer.Report(copy);
    EXPECT_NE(report.find("Signature is Valid"), std::string::npos) << report;

    EXPECT_EQ(RunTool("qpdf --check '" + copy + "'").status, 0) << RunTool("qpdf --check '" + copy + "'").output;
    const auto pypdf = RunTool("PYTHONIOENCODING=utf-8 " + python + " -c 'import sys, pypdf\n"
                                        "for k, v in pypdf.PdfReader(sys.argv[1]).get_fields().items():\n"
                                        "    print(k, \"=\", str(v.get(\"/V\")).lstrip(\"/\"))' '" + copy + "'");
    ASSERT_EQ(pypdf.status, 0) << pypdf.output;
    for (const auto& [name, value] : OtherFormValues()) {
      EXPECT_NE(pypdf.output.find(name + " = " + value + "\n"), std::string::npos) << name << "\n" << pypdf.output;
    }
    const std::string flat = scratch_ / (std::string(c.name) + "-flat.pdf");
    ASSERT_EQ(RunTool(FlattenCommand(copy, flat)).status, 0);
    const auto text = RunTool("pdftotext '" + flat + "' -");
    EXPECT_NE(text.output.find("Both of us"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Crème brûlée"), std::string::npos) << text.output;
    const std::string png = scratch_ / (std::string(c.name) + ".png");
    const auto draw = RunTool("mutool draw -q -r 40 -o '" + png + "' '" + copy + "' 1");
    EXPECT_EQ(draw.status, 0) << draw.output;
    EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0, 0u);
  }
}

// Two saves of one open document, each over the master it was read from as needed: the file keeps
// the master's first bytes and its signature, and the second copy holds both fills.
TEST_F(IncrementalSaveTest, SavesOverTheOpenMasterHoldEveryFillSoFar) {
  if (!HaveTool("certutil") || !HaveTool("pdfsig")) {
    GTEST_SKIP() << "certutil or pdfsig is not installed (scripts/install-deps.sh installs them)";
  }
  auto& signer = Signer::Get();
  ASSERT_EQ(signer.error(), "");
  const std::string master = scratch_ / "master.pdf";
  ASSERT_EQ(signer.Sign(OtherProducerForm(), master), "");
  const std::string signedBytes = ReadFile(master);
  for (bool readWhole : {false, true}) {
    SCOPED_TRACE(readWhole ? "read whole" : "read as needed");
    WriteFile(master, signedBytes);
    auto doc = OpenForm(master, readWhole);
    ASSERT_TRUE(doc);
    Fill(*doc, {{"Name", "First"}});
    ASSERT_TRUE(doc->Save(master, true).ok());
    Fill(*doc, {{"Comment", "Second"}});
    ASSERT_TRUE(doc->Save(master, true).ok());
    const std::string bytes = ReadFile(master);
    EXPECT_TRUE(BeginsWith(bytes, signedBytes));
    // One update on the master, not one on the other.
    EXPECT_EQ(bytes.find("startxref", signedBytes.size()), bytes.rfind("startxref"));
    const auto fields = ReadFields(master);
    EXPECT_EQ(fields.at("Name"), "First");
    EXPECT_EQ(fields.at("Comment"), "Second");
    EXPECT_NE(signer.Report(master).find("Signature is Valid"), std::string::npos) << signer.Report(master);
  }
}

// The update encrypts what it adds with the master's key: the values read back with the password
// and readers open the copy.
TEST_F(IncrementalSaveTest, AnEncryptedMasterGetsAnUpdateEncryptedAsItIs) {
  if (const auto missing = MissingTool(); !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed (scripts/install-deps.sh installs it)";
  }
  const std::string password = "s3cret";
  const struct {
    const char* name;
    void (*encrypt)(QPDFWriter&, const std::string&);
  } cases[] = {
      {"RC4 128",
       [](QPDFWriter& w, const std::string& pw) {
         w.setR3EncryptionParametersInsecure(pw.c_str(), "owner-secret", true, true, true, true, true, true, qpdf_r3p_full);
       }},
      {"AES 128",
       [](QPDFWriter& w, const std::string& pw) {
         w.setR4EncryptionParametersInsecure(pw.c_str(), "owner-secret", true, true, true, true, true, true, qpdf_r3p_full,
                                             true, true);
       }},
      {"AES 256",
       [](QPDFWriter& w, const std::string& pw) {
         w.setR6EncryptionParameters(pw.c_str(), "owner-secret", true, true, true, true, true, true, qpdf_r3p_full, true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string master = scratch_ / (std::string(c.name) + ".pdf");
    {
      QPDF pdf;
      pdf.processFile(OtherProducerForm().c_str());
      QPDFWriter writer(pdf, master.c_str());
      c.encrypt(writer, password);
      writer.write();
    }
    auto doc = OpenForm(master, true, password);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->savesUpdate());
    // Greek needs a fallback font: its subset, widths and ToUnicode are encrypted streams too.
    Fill(*doc, {{"Name", "Ωμέγα (Omega)"}, {"Agree", "Yes"}, {"Fruit", "cherry"}});
    const std::string copy = scratch_ / (std::string(c.name) + "-filled.pdf");
    ASSERT_TRUE(doc->Save(copy, false).ok());
    EXPECT_TRUE(BeginsWith(ReadFile(copy), ReadFile(master)));

    auto values = ReadFields(copy, password);
    EXPECT_EQ(values["Name"], "Ωμέγα (Omega)");
    EXPECT_EQ(values["Agree"], "Yes");
    EXPECT_EQ(values["Fruit"], "cherry");
    EXPECT_EQ(RunTool("qpdf --password=" + password + " --check '" + copy + "'").status, 0);
    const std::string flat = copy + ".flat.pdf";
    ASSERT_EQ(RunTool(FlattenCommand(copy, flat, "--password=" + password + " --decrypt")).status, 0);
    EXPECT_NE(RunTool("pdftotext '" + flat + "' -").output.find("Ωμέγα (Omega)"), std::string::npos);
    EXPECT_EQ(RunTool("mutool draw -q -p " + password + " -o '" + copy + ".png' '" + copy + "' 1").status, 0);
  }
}

// Whether a save is an update is decided at the open: only a master whose cross-reference says
// where each object stands gets one. An object moved without its entry would be found only by a
// repair, which the update's readers would have to make on every open.
TEST_F(IncrementalSaveTest, OnlyAMasterThatNeedsNoRepairIsSavedAsAnUpdate) {
  const std::string sample = ReadFile(SampleForm());
  // The entry of the last font, which nothing reads before the save, points at the one before it.
  std::string moved = sample;
  {
    QPDF pdf;
    pdf.processFile(SampleForm().c_str());
    auto dr = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font");
    const auto xref = pdf.getXRefTable();
    auto entry = [&](const char* font) {
      char text[32];
      std::snprintf(text, sizeof text, "%010lld 00000 n",
                    static_cast<long long>(xref.at(dr.getKey(font).getObjGen()).getOffset()));
      return std::string(text);
    };
    const auto at = moved.rfind(entry("/ZaDb"));
    ASSERT_NE(at, std::string::npos);
    moved.replace(at, 20 - 2, entry("/Helv"));
  }
  std::string wrongStart = sample;
  const auto at = wrongStart.rfind("startxref");
  wrongStart.replace(at, wrongStart.find("%%EOF", at) - at, "startxref\n999\n");
  const struct {
    const char* name;
    std::string bytes;
    bool update;
  } cases[] = {{"sound", sample, true}, {"an object moved", moved, false}, {"wrong startxref", wrongStart, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string master = scratch_ / "master.pdf";
    WriteFile(master, c.bytes);
    auto doc = OpenForm(master);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->savesUpdate(), c.update);
    Fill(*doc, SamplePairs());
    const std::string copy = scratch_ / "copy.pdf";
    ASSERT_TRUE(doc->Save(copy, true).ok());
    EXPECT_EQ(BeginsWith(ReadFile(copy), c.bytes), c.update);
    QPDF reread;
    reread.processFile(copy.c_str());
    reread.getAllObjects();
    EXPECT_FALSE(reread.anyWarnings()) << (reread.getWarnings().empty() ? "" : reread.getWarnings().front().what());
    EXPECT_EQ(ReadFields(copy)["Text40"], "Text40");
  }
}

// A check box's appearance that the fill keeps reaches the copy as the master holds it: one whose
// data no longer decodes is refused as a whole rewrite refuses it, and the destination stays.
TEST_F(IncrementalSaveTest, AKeptAppearanceThatDoesNotDecodeIsNotSaved) {
  std::string bytes = ReadFile(SampleForm());
  int appearance = 0;
  {
    QPDF pdf;
    pdf.processFile(SampleForm().c_str());
    for (auto& field : QPDFAcroFormDocumentHelper(pdf).getFormFields()) {
      if (field.getFullyQualifiedName() == "MagazinesChk") {
        appearance = field.getObjectHandle().getKey("/AP").getKey("/N").getKey("/Yes").getObjectID();
      }
    }
  }
  ASSERT_NE(appearance, 0);
  const auto object = bytes.find("\n" + std::to_string(appearance) + " 0 obj");
  const auto data = bytes.find("stream\n", object) + 7;
  bytes.replace(data + (bytes.find("endstream", data) - data) / 3, 8, std::string(8, '\xFF'));
  const std::string master = scratch_ / "master.pdf";
  WriteFile(master, bytes);
  const std::string copy = scratch_ / "copy.pdf";
  WriteFile(copy, "what the destination held");

  auto doc = OpenForm(master);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->savesUpdate());
  Fill(*doc, SamplePairs());
  const auto status = doc->Save(copy, true);
  EXPECT_EQ(status.error, ViewerError::SaveFailed);
  EXPECT_NE(status.description.find("object " + std::to_string(appearance) + " 0 cannot be decoded"), std::string::npos)
      << status.description;
  EXPECT_EQ(ReadFile(copy), "what the destination held");
}

// A form dictionary that is part of the catalog: the value left for the reader to draw sets its
// NeedAppearances, which reaches the copy only as a new catalog.
TEST_F(IncrementalSaveTest, EveryObjectTheFillChangesIsRecordedAndReachesTheCopy) {
  const std::string direct = scratch_ / "direct-form.pdf";
  {
    QPDF pdf;
    pdf.processFile(OtherProducerForm().c_str());
    auto root = pdf.getRoot();
    root.replaceKey("/AcroForm", root.getKey("/AcroForm").shallowCopy());
    QPDFWriter(pdf, direct.c_str()).write();
  }
  const struct {
    const char* name;
    std::string master;
    Pairs pairs;
  } cases[] = {
      {"sample form", SampleForm(), SamplePairs()},
      {"other producer", OtherProducerForm(), OtherFormPairs()},
      // Greek in a fallback font, Hebrew left to the reader, a list cleared of its selection.
      {"fallback and reader-drawn", direct, {{"Name", "Ωμέγα"}, {"Comment", "שלום"}, {"Fruit", "none of them"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = OpenForm(c.master);
    ASSERT_TRUE(doc);
    Fill(*doc, c.pairs);
    std::string missed;
    for (const auto& og : UnrecordedChanges(c.master, *doc)) {
      missed += og.unparse(' ') + "; ";
    }
    EXPECT_EQ(missed, "");
    const std::string copy = scratch_ / "copy.pdf";
    ASSERT_TRUE(doc->Save(copy, true).ok());
    auto reread = OpenForm(copy);
    ASSERT_TRUE(reread);
    for (const auto& [name, value] : c.pairs) {
      if (name == "Comment" || name == "Name") {
        EXPECT_EQ(reread->FindField(name)->value(), value);
      }
    }
  }
  auto reread = OpenForm(scratch_ / "copy.pdf");
  auto need = reread->pdf().getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
  EXPECT_TRUE(need.isBool() && need.getBoolValue());
}

// Data that satisfies no filter is never written under one.
TEST_F(IncrementalSaveTest, AnEmptyStreamIsWrittenWithoutAFilter) {
  const std::string bytes = ReadFile(SampleForm());
  QPDF pdf;
  pdf.processMemoryFile("sample", bytes.data(), bytes.size());
  auto update = IncrementalUpdate::ForMaster(pdf, MasterBytes::InMemory(bytes));
  ASSERT_TRUE(update);
  NewObjects made(pdf);
  auto empty = made.Stream();
  empty.replaceStreamData("", QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  auto widget = QPDFAcroFormDocumentHelper(pdf).getFormFields().front().getObjectHandle();
  auto ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", empty);
  widget.replaceKey("/AP", ap);

  const std::string copy = scratch_ / "copy.pdf";
  FILE* out = std::fopen(copy.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  update->Write(pdf, {widget.getObjGen()}, out);
  std::fclose(out);
  QPDF reread;
  reread.processFile(copy.c_str());
  auto written = reread.getObject(widget.getObjGen()).getKey("/AP").getKey("/N");
  ASSERT_TRUE(written.isStream());
  EXPECT_FALSE(written.getDict().hasKey("/Filter"));
  EXPECT_EQ(written.getStreamData()->getSize(), 0u);
  EXPECT_FALSE(reread.anyWarnings());
}

} // namespace
} // namespace quorin::pdfview
