#pragma once
// Files the viewer tests make: a scratch folder, PDFs derived from the sample form, reading fields
// back with qpdf and with readers that are not ours.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/pdfview/FillScript.h"
#include "platform/pdfview/PdfDocument.h"

namespace quorin::pdfview::testing {

class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pdfview-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Field name -> value as an independent reader sees it (/V as text; names without the slash).
inline std::map<std::string, std::string> ReadFields(const std::string& path, const std::string& password = "") {
  QPDF pdf;
  pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
  QPDFAcroFormDocumentHelper acro(pdf);
  std::map<std::string, std::string> out;
  for (auto& f : acro.getFormFields()) {
    auto v = f.getValue();
    out[f.getFullyQualifiedName()] = v.isName() ? v.getName().substr(1) : f.getValueAsString();
  }
  return out;
}

// Values for the other producer's form (tests/platform/pdfview/data), one of each kind of field.
inline const Pairs& OtherFormPairs() {
  static const Pairs pairs = {{"Name", "Both of us"}, {"Agree", "Yes"},    {"Direction", "1"},
                              {"Colour", "Blue"},     {"Fruit", "banana"}, {"Comment", "Crème brûlée"}};
  return pairs;
}

// The sample form encrypted with a user password.
inline void WriteEncryptedCopy(const std::string& from, const std::string& to, const std::string& password) {
  QPDF pdf;
  pdf.processFile(from.c_str());
  QPDFWriter w(pdf, to.c_str());
  w.setR6EncryptionParameters(password.c_str(), "owner-secret", true, true, true, true, true, true,
                              qpdf_r3p_full, true);
  w.write();
}

// What a command printed; the test fails when it does not run to the end.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << command;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, n);
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// Field name -> value as python3-pypdf reads the file (a name value without its slash). The
// Debian package installs pypdf for the system's interpreter.
inline std::map<std::string, std::string> PypdfFields(const std::string& path) {
  // The field tree walked here, not get_fields(): pypdf 5 stops there at a button widget without
  // an appearance, which a form may well have.
  const std::string lines = Output(
      "/usr/bin/python3 -c 'import sys\nfrom pypdf import PdfReader\n"
      "def walk(f, prefix):\n"
      "    f = f.get_object()\n    t = f.get(\"/T\")\n"
      "    name = prefix if t is None else (prefix + \".\" + t if prefix else t)\n"
      "    named = [k.get_object() for k in f.get(\"/Kids\", []) if \"/T\" in k.get_object()]\n"
      "    for k in named:\n        walk(k, name)\n"
      "    if not named:\n        v = f.get(\"/V\")\n"
      "        print(name + \"\\t\" + (\"\" if v is None else str(v).lstrip(\"/\")))\n"
      "for f in PdfReader(sys.argv[1]).trailer[\"/Root\"][\"/AcroForm\"][\"/Fields\"]:\n"
      "    walk(f, \"\")' '" +
      path + "'");
  std::map<std::string, std::string> fields;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (const auto tab = line.find('\t'); tab != std::string::npos) {
      fields[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }
  return fields;
}

// The streams of a file whose data its own filters do not decode, or that have a filter and no
// data, one line each; empty when there is none. pypdf decodes each; compressed data must also be
// whole for zlib itself, as qpdf and pypdf take data that ends early (even none at all) where
// stricter readers refuse it.
inline std::string StreamsThatDoNotDecode(const std::string& path) {
  Output("qpdf --check '" + path + "' >/dev/null");
  return Output(
      "/usr/bin/python3 -c 'import sys, zlib\nfrom pypdf import PdfReader\nr = PdfReader(sys.argv[1])\n"
      "for n in range(1, r.trailer[\"/Size\"]):\n"
      "    o = r.get_object(n)\n"
      "    if not hasattr(o, \"get_data\"):\n        continue\n"
      "    f = o.get(\"/Filter\")\n    f = [f] if isinstance(f, str) else list(f or [])\n"
      "    try:\n        if f and not o.get_data():\n            raise ValueError(\"a filter on no data\")\n"
      "        if f and f[0] in (\"/FlateDecode\", \"/Fl\"):\n            zlib.decompress(o._data)\n"
      "    except Exception as e:\n        print(n, f, len(o._data), e)' '" +
      path + "'");
}

// `master` opened and filled with `pairs` by the fill script.
inline std::unique_ptr<PdfDocument> Filled(const std::string& master, const Pairs& pairs) {
  std::unique_ptr<PdfDocument> doc;
  const auto status = PdfDocument::Open(master, "", OpenOptions{}, doc);
  EXPECT_TRUE(status.ok()) << status.description;
  if (doc) {
    std::string result;
    const auto run = doc->RunScript(FillScript(pairs), result);
    EXPECT_TRUE(run.ok()) << run.description;
  }
  return doc;
}

// `master` filled with `pairs` and saved as `copy`: every value drawn, none left for the reader,
// and every stream of the copy decodes.
inline void SaveDrawnCopy(const std::string& master, const Pairs& pairs, const std::string& copy) {
  auto doc = Filled(master, pairs);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->pdf().getRoot().getKey("/AcroForm").getKey("/NeedAppearances").isBool());
  const auto saved = doc->Save(copy, true);
  ASSERT_TRUE(saved.ok()) << saved.description;
  EXPECT_EQ(StreamsThatDoNotDecode(copy), "");
}

// A word of the page's text and its box, in points from the top left of the page as shown.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

// qpdf's command that makes the widgets' appearances part of their pages. Its writer compresses an
// empty stream (such as a page's content before the fields are drawn on it) to no data labelled
// /FlateDecode, which poppler 25 refuses, reading no text of the page: it compresses nothing here.
inline std::string FlattenCommand(const std::string& from, const std::string& to, const std::string& options = "") {
  return "qpdf --compress-streams=n " + options + " --flatten-annotations=all '" + from + "' '" + to + "'";
}

// The words of page `page` once the widgets' appearances are part of the page, as poppler reads
// them: what a reader that does not draw fields shows.
inline std::vector<Word> WordsOnceFlattened(const std::string& path, const std::string& scratch, int page = 1) {
  const std::string flat = scratch + "/flat-words.pdf";
  Output(FlattenCommand(path, flat));
  const std::string html = Output("pdftotext -bbox -enc UTF-8 -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " '" + flat + "' -");
  std::vector<Word> words;
  const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return words;
}

} // namespace quorin::pdfview::testing
