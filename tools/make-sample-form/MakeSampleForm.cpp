// make-sample-form [--if-missing] NAME
// Writes the sample master form: two pages of labelled fields with the names the fill script uses.
// NAME is a system file name (Windows-style, resolved through the path layer, or a native path).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/pdfview/EmptyStreams.h"
#include "platform/runtime/Paths.h"

namespace {

using Handle = QPDFObjectHandle;

// Page size in points: 612 by 792 is US Letter, 8.5 by 11 inches at 72 points per inch; each
// page's MediaBox uses it.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// The Country combo box offers these names as its /Opt array, in this order.
const std::vector<std::string> kCountries = {
    "Argentina", "Australia", "Brazil", "Canada", "Chile", "Egypt", "France", "Germany", "India",
    "Ireland", "Italy", "Japan", "Kenya", "Mexico", "Netherlands", "New Zealand", "Nigeria", "Norway",
    "Portugal", "South Africa", "Spain", "Sweden", "United Kingdom", "United States"};

// Holds the document being built and the /Fields array that every widget joins; Build must set
// helv and zadb before Page or CheckBox runs, since both put those fonts into resource
// dictionaries.
struct Builder {
  QPDF pdf;
  Handle fields = Handle::newArray();
  Handle helv;     // Helvetica, WinAnsi: labels and field text
  Handle zadb;     // check marks

  // Makes a form XObject whose BBox runs from 0,0 to w,h, the shape each appearance stream here
  // takes; the caller supplies the resources its content names.
  Handle Stream(const std::string& content, double w, double h, Handle resources) {
    auto s = Handle::newStream(&pdf, content);
    auto d = s.getDict();
    d.replaceKey("/Type", Handle::newName("/XObject"));
    d.replaceKey("/Subtype", Handle::newName("/Form"));
    d.replaceKey("/BBox", Handle::newArray(Handle::Rectangle(0, 0, w, h)));
    d.replaceKey("/Resources", resources);
    return s;
  }

  // Each field is one indirect dictionary serving as both field and widget annotation: it goes
  // into the page's /Annots and into `fields`, and /P points back to the page.
  Handle Widget(Handle page, const std::string& name, double x, double y, double w, double h) {
    auto field = pdf.makeIndirectObject(Handle::newDictionary());
    field.replaceKey("/Type", Handle::newName("/Annot"));
    field.replaceKey("/Subtype", Handle::newName("/Widget"));
    field.replaceKey("/T", Handle::newUnicodeString(name));
    field.replaceKey("/Rect", Handle::newArray(Handle::Rectangle(x, y, x + w, y + h)));
    // In the PDF annotation flags, 4 is Print.
    field.replaceKey("/F", Handle::newInteger(4));
    field.replaceKey("/P", page);
    auto mk = Handle::newDictionary();
    mk.replaceKey("/BC", Handle::parse("[0.4 0.4 0.4]"));
    mk.replaceKey("/BG", Handle::parse("[0.95 0.96 1]"));
    field.replaceKey("/MK", mk);
    // A page without /Annots gets a new array, stored before appending; the handle still reaches
    // the stored array, so the append lands on the page.
    auto annots = page.getKey("/Annots");
    if (!annots.isArray()) {
      annots = Handle::newArray();
      page.replaceKey("/Annots", annots);
    }
    annots.appendItem(field);
    fields.appendItem(field);
    return field;
  }

  // Fills the background, then strokes a 1-point border inset half a point so it stays inside the
  // box: for 240 by 20 the stroke follows 0.5 0.5 239 19 and covers 0 to 240; /Tx BMC EMC marks
  // where a viewer draws the field's text.
  Handle EmptyAppearance(double w, double h) {
    const std::string frame = "0.95 0.96 1 rg 0 0 " + std::to_string(w) + " " + std::to_string(h) +
                              " re f 0.4 0.4 0.4 RG 1 w 0.5 0.5 " + std::to_string(w - 1) + " " +
                              std::to_string(h - 1) + " re S\n/Tx BMC\nEMC\n";
    auto ap = Handle::newDictionary();
    ap.replaceKey("/N", Stream(frame, w, h, Handle::newDictionary()));
    return ap;
  }

  // `size` is truncated to an integer in /DA, and a size of 0 is the PDF request for automatic
  // sizing.
  void Text(Handle page, const std::string& name, double x, double y, double w, double h, int flags = 0,
            double size = 10) {
    auto f = Widget(page, name, x, y, w, h);
    f.replaceKey("/FT", Handle::newName("/Tx"));
    f.replaceKey("/DA", Handle::newString("/Helv " + std::to_string(static_cast<int>(size)) + " Tf 0 g"));
    // Zero flags leave out /Ff entirely, so plain text fields carry no flags key.
    if (flags != 0) {
      f.replaceKey("/Ff", Handle::newInteger(flags));
    }
    f.replaceKey("/AP", EmptyAppearance(w, h));
  }

  void Combo(Handle page, const std::string& name, double x, double y, double w, double h) {
    auto f = Widget(page, name, x, y, w, h);
    f.replaceKey("/FT", Handle::newName("/Ch"));
    // In the PDF field flags, 1 << 17 is Combo (bit 18), making this choice field a drop-down;
    // without the Edit bit only the listed values are offered.
    f.replaceKey("/Ff", Handle::newInteger(1 << 17));
    f.replaceKey("/DA", Handle::newString("/Helv 10 Tf 0 g"));
    auto opt = Handle::newArray();
    for (const auto& c : kCountries) {
      opt.appendItem(Handle::newUnicodeString(c));
    }
    f.replaceKey("/Opt", opt);
    f.replaceKey("/AP", EmptyAppearance(w, h));
  }

  // Starts unchecked, with /V and /AS both /Off; /Yes draws the frame plus a ZapfDingbats mark,
  // /Off the frame alone.
  void CheckBox(Handle page, const std::string& name, double x, double y, double side) {
    auto f = Widget(page, name, x, y, side, side);
    f.replaceKey("/FT", Handle::newName("/Btn"));
    f.replaceKey("/DA", Handle::newString("/ZaDb 0 Tf 0 g"));
    f.replaceKey("/V", Handle::newName("/Off"));
    f.replaceKey("/AS", Handle::newName("/Off"));
    // `mk` is the dictionary Widget stored under /MK, so /CA lands on the field; it names the same
    // glyph the /Yes stream draws.
    auto mk = f.getKey("/MK");
    mk.replaceKey("/CA", Handle::newString("4"));
    const std::string s = std::to_string(side);
    const std::string frame = "0.95 0.96 1 rg 0 0 " + s + " " + s + " re f 0.4 0.4 0.4 RG 1 w 0.5 0.5 " +
                              std::to_string(side - 1) + " " + std::to_string(side - 1) + " re S\n";
    auto fonts = Handle::newDictionary();
    fonts.replaceKey("/ZaDb", zadb);
    auto res = Handle::newDictionary();
    res.replaceKey("/Font", fonts);
    // The mark is 80% of the side, offset 15% across and 20% up: for side 14, size 11.2 at 2.1,
    // 2.8.
    const double size = side * 0.8;
    const std::string mark = frame + "q BT 0 g /ZaDb " + std::to_string(size) + " Tf " + std::to_string(side * 0.15) +
                             " " + std::to_string(side * 0.2) + " Td (4) Tj ET Q\n";
    auto normal = Handle::newDictionary();
    normal.replaceKey("/Yes", Stream(mark, side, side, res));
    normal.replaceKey("/Off", Stream(frame, side, side, Handle::newDictionary()));
    auto ap = Handle::newDictionary();
    ap.replaceKey("/N", normal);
    f.replaceKey("/AP", ap);
  }

  // Builds a page with /Helv in its resources and `labels` as its content, appends it to the page
  // tree, and returns the last page there, which is the handle widgets are then attached to.
  Handle Page(const std::string& labels) {
    auto fonts = Handle::newDictionary();
    fonts.replaceKey("/Helv", helv);
    auto res = Handle::newDictionary();
    res.replaceKey("/Font", fonts);
    auto page = pdf.makeIndirectObject(Handle::newDictionary());
    page.replaceKey("/Type", Handle::newName("/Page"));
    page.replaceKey("/MediaBox", Handle::newArray(Handle::Rectangle(0, 0, kPageWidth, kPageHeight)));
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", Handle::newStream(&pdf, labels));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return pdf.getAllPages().back();
  }

  // `text` goes into a literal string unescaped, so the labels used here are plain words.
  static std::string Label(double x, double y, const std::string& text, int size = 10) {
    return "BT /Helv " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text +
           ") Tj ET\n";
  }

  // emptyPDF starts a fresh document; the fonts are made first because pages and check boxes
  // reference them.
  void Build() {
    pdf.emptyPDF();
    helv = pdf.makeIndirectObject(Handle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    zadb = pdf.makeIndirectObject(Handle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"));

    // Page 1: the record's fields.
    struct Row { const char* label; const char* name; };
    const Row rows[] = {{"Country", "Country"},     {"E-mail", "Email"},        {"Account", "Account"},
                        {"Password", "Password"},   {"First name", "FirstName"}, {"Last name", "LastName"},
                        {"Birth date", "Birthdate"}};
    std::string labels = Label(72, 740, "Sample form", 16);
    double y = 690;
    for (const auto& r : rows) {
      // Rows are 34 points apart from 690; the label baseline sits 6 above the field's bottom,
      // inside its 20-point height.
      labels += Label(72, y + 6, r.label);
      y -= 34;
    }
    // After seven rows y is 452: this label sits at 448, the check-box labels at 346 and the boxes
    // at 342, and AddlInfo spans 382 to 462.
    labels += Label(72, y - 4, "Additional information");
    labels += Label(72, y - 106, "I read:");
    labels += Label(190, y - 106, "Books");
    labels += Label(290, y - 106, "Magazines");
    labels += Label(410, y - 106, "Newspapers");
    // The labels page is made before the fields because each widget needs its page; y restarts at
    // 690 so fields line up with their labels.
    auto page1 = Page(labels);
    y = 690;
    for (const auto& r : rows) {
      const std::string name = r.name;
      if (name == "Country") {
        Combo(page1, name, 180, y, 240, 20);
      } else if (name == "Password") {
        // 1 << 13 is the Password flag (bit 14).
        Text(page1, name, 180, y, 240, 20, 1 << 13);
      } else if (name == "Birthdate") {
        Text(page1, name, 180, y, 120, 20, 0, 0);   // auto size
      } else {
        Text(page1, name, 180, y, 240, 20);
      }
      y -= 34;
    }
    // 1 << 12 is the Multiline flag (bit 13).
    Text(page1, "AddlInfo", 180, y - 70, 360, 80, 1 << 12);
    CheckBox(page1, "BooksChk", 170, y - 110, 14);
    CheckBox(page1, "MagazinesChk", 270, y - 110, 14);
    CheckBox(page1, "NewspapersChk", 390, y - 110, 14);

    // Page 2: Text1 to Text40 in two columns.
    std::string labels2 = Label(72, 740, "Further text fields", 14);
    // Fields 1 to 20 fill the left column and 21 to 40 the right, each 32 points lower: Text20
    // sits at 92, Text21 back at 700.
    for (int i = 0; i < 40; ++i) {
      const double x = i < 20 ? 72 : 320;
      const double ty = 700 - (i % 20) * 32;
      labels2 += Label(x, ty + 6, "Text" + std::to_string(i + 1));
    }
    auto page2 = Page(labels2);
    for (int i = 0; i < 40; ++i) {
      const double x = i < 20 ? 120 : 368;
      const double ty = 700 - (i % 20) * 32;
      Text(page2, "Text" + std::to_string(i + 1), x, ty, 170, 20);
    }

    // The form's default resources name both fonts so that /Helv and /ZaDb in any /DA resolve; the
    // form's own /DA asks for automatic size.
    auto dr = Handle::newDictionary();
    auto fonts = Handle::newDictionary();
    fonts.replaceKey("/Helv", helv);
    fonts.replaceKey("/ZaDb", zadb);
    dr.replaceKey("/Font", fonts);
    auto acro = pdf.makeIndirectObject(Handle::newDictionary());
    acro.replaceKey("/Fields", fields);
    acro.replaceKey("/DR", dr);
    acro.replaceKey("/DA", Handle::newString("/Helv 0 Tf 0 g"));
    pdf.getRoot().replaceKey("/AcroForm", acro);
  }
};

} // namespace

// --if-missing may appear anywhere; exactly one NAME is accepted, and a second one empties `name`
// so the usage message follows; the exit codes are 0 done, 1 failed, 2 usage.
int main(int argc, char** argv) {
  bool ifMissing = false;
  std::string name;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--if-missing") {
      ifMissing = true;
    } else if (name.empty()) {
      name = arg;
    } else {
      name.clear();
      break;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "usage: make-sample-form [--if-missing] NAME\n");
    return 2;
  }
  const std::filesystem::path path = quorin::NativePath(name);
  std::error_code ec;
  // The error_code form of exists returns false on error instead of throwing, so a file that
  // cannot be checked is written.
  if (ifMissing && std::filesystem::exists(path, ec)) {
    return 0;
  }
  try {
    if (path.has_parent_path()) {
      std::filesystem::create_directories(path.parent_path());
    }
    Builder b;
    b.Build();
    quorin::pdfview::UnfilterEmptyStreams(quorin::pdfview::AllStreams(b.pdf));
    // Writing to a .part file and renaming it means the target name only ever holds a complete
    // file.
    const std::string temp = path.string() + ".part";
    QPDFWriter writer(b.pdf, temp.c_str());
    // A static /ID makes repeated runs write the same bytes.
    writer.setStaticID(true);
    writer.write();
    std::filesystem::rename(temp, path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-sample-form: %s: %s\n", path.string().c_str(), e.what());
    return 1;
  }
  return 0;
}
