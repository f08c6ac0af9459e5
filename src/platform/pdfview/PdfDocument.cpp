#include "platform/pdfview/PdfDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/pdfview/EmptyStreams.h"
#include "platform/pdfview/PdfSyntax.h"

namespace quorin::pdfview {
namespace {

// A PDF header may follow up to 1024 bytes of junk, as readers allow.
bool HasPdfHeader(std::string_view head) {
  return head.substr(0, 1024 + 5).find("%PDF-") != std::string_view::npos;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rest of the stream; false when it cannot be read to its end.
bool ReadAll(std::istream& in, std::string& bytes) {
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    return false;
  }
  bytes = std::move(all).str();
  return true;
}

// The whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  return in && ReadAll(in, bytes);
}

// The catalog of a file whose trailer is lost (its tail was cut off: no trailer, or none followed
// by a startxref, and no cross-reference stream): "12 0", the last object that says it is the
// catalog. Empty when the file's trailer stands or no catalog is found.
std::string LostTrailerRoot(std::string_view bytes) {
  const auto trailer = bytes.rfind("trailer");
  if ((trailer != std::string_view::npos && bytes.find("startxref", trailer) != std::string_view::npos) ||
      bytes.find("/XRef") != std::string_view::npos) {
    return {};
  }
  for (auto at = bytes.rfind("/Catalog"); at != std::string_view::npos && at > 0;
       at = bytes.rfind("/Catalog", at - 1)) {
    auto before = at;
    while (before > 0 && IsPdfSpace(bytes[before - 1])) {
      --before;
    }
    if (before < 5 || bytes.substr(before - 5, 5) != "/Type") {
      continue;
    }
    // The header of the object it stands in: "N G obj", the nearest before it that no endobj closed.
    const auto header = bytes.rfind("obj", before);
    if (header == std::string_view::npos || (header >= 3 && bytes.substr(header - 3, 3) == "end")) {
      continue;
    }
    std::size_t p = header;
    std::string numbers[2];
    for (int k = 1; k >= 0; --k) {
      while (p > 0 && IsPdfSpace(bytes[p - 1])) {
        --p;
      }
      const std::size_t end = p;
      while (p > 0 && bytes[p - 1] >= '0' && bytes[p - 1] <= '9') {
        --p;
      }
      numbers[k] = std::string(bytes.substr(p, end - p));
    }
    if (!numbers[0].empty() && !numbers[1].empty() && numbers[0].size() <= 10 && numbers[1].size() <= 5) {
      return numbers[0] + " " + numbers[1];
    }
  }
  return {};
}

// Of what is left of a cut trailer: its /Info and /Encrypt references (" /Info 9 0 R"), which the
// trailer made in its place keeps.
std::string KeptTrailerEntries(const std::string& bytes) {
  const auto trailer = bytes.rfind("trailer");
  if (trailer == std::string::npos) {
    return {};
  }
  std::string kept;
  static const std::regex entry(R"((/Info|/Encrypt)\s+(\d{1,10})\s+(\d{1,5})\s+R)");
  for (auto it = std::sregex_iterator(bytes.begin() + static_cast<std::ptrdiff_t>(trailer), bytes.end(), entry);
       it != std::sregex_iterator(); ++it) {
    kept += " " + (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " R";
  }
  return kept;
}

// Parses every object of the file, so a damaged file shows all its damage while it is opened:
// recovery happens then and is reported, and a warning during a later save can only mean data that
// could not be copied. Gives the streams that have filters, for the save to check, and those that
// declare no data.
void ParseEveryObject(QPDF& pdf, std::vector<QPDFObjectHandle>& filtered, std::vector<QPDFObjectHandle>& empty) {
  for (auto& object : AllStreams(pdf)) {
    auto dict = object.getDict();
    if (dict.hasKey("/Filter")) {
      filtered.push_back(object);
    }
    if (auto length = dict.getKey("/Length"); length.isInteger() && length.getIntValue() == 0) {
      empty.push_back(object);
    }
  }
}

// The objects that the document reaches from its trailer.
std::set<QPDFObjGen> ReachableObjects(QPDF& pdf) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> pending{pdf.getTrailer()};
  while (!pending.empty()) {
    auto node = pending.back();
    pending.pop_back();
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
      continue;
    }
    if (node.isStream()) {
      pending.push_back(node.getDict());
    } else if (node.isDictionary()) {
      for (auto& item : node.ditems()) {
        pending.push_back(item.second);
      }
    } else if (node.isArray()) {
      for (auto& item : node.aitems()) {
        pending.push_back(item);
      }
    }
  }
  return seen;
}

// The first of the streams whose data no longer decodes and that the copy would hold ("object 12
// 0"), or empty. The writer would copy it as it stands, and the filled form would carry data that no
// tool can read to its end. Which objects the copy holds is looked up only when one fails.
std::string UndecodableStream(QPDF& pdf, std::vector<QPDFObjectHandle>& streams) {
  std::vector<QPDFObjGen> failed;
  for (auto& stream : streams) {
    Pl_Discard discard;
    bool attempted = false;
    if (stream.isStream() && !stream.pipeStreamData(&discard, &attempted, 0, qpdf_dl_generalized, true)) {
      failed.push_back(stream.getObjGen());
    }
  }
  if (failed.empty()) {
    return {};
  }
  const auto written = ReachableObjects(pdf);
  for (const auto& object : failed) {
    if (written.count(object) != 0) {
      return "object " + object.unparse(' ');
    }
  }
  return {};
}

// "page 2", "pages 2, 5 and 1 form field", ...: what a repair could not read; empty when nothing.
std::string LossText(const std::vector<std::size_t>& pages, std::size_t fields) {
  std::string text;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    text += (i == 0 ? (pages.size() == 1 ? "page " : "pages ") : ", ") + std::to_string(pages[i]);
  }
  if (fields > 0) {
    text += (text.empty() ? "" : " and ") + std::to_string(fields) + (fields == 1 ? " form field" : " form fields");
  }
  return text;
}

ViewerStatus FromQpdfError(const QPDFExc& e) {
  if (e.getErrorCode() == qpdf_e_password) {
    return ViewerStatus::Fail(ViewerError::WrongPassword, "The password does not open the document");
  }
  return ViewerStatus::Fail(ViewerError::DamagedPdf, std::string("The PDF document is damaged: ") + e.what());
}

} // namespace

PdfDocument::~PdfDocument() {
  // The heap's natives point into the fields; it goes first.
  heap_.reset();
}

ViewerStatus PdfDocument::Open(const std::string& path, const std::string& password, const OpenOptions& options,
                               std::unique_ptr<PdfDocument>& out) {
  struct stat info{};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return ViewerStatus::Fail(ViewerError::FileNotFound, "The file '" + path + "' does not exist");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ViewerStatus::Fail(ViewerError::FileNotFound, "The file '" + path + "' cannot be read: " + std::strerror(errno));
  }
  auto doc = std::unique_ptr<PdfDocument>(new PdfDocument());
  doc->path_ = path;
  if (options.readWhole) {
    if (!ReadAll(in, doc->bytes_)) {
      return ViewerStatus::Fail(ViewerError::FileNotFound, "The file '" + path + "' cannot be read");
    }
    if (!HasPdfHeader(doc->bytes_)) {
      return ViewerStatus::Fail(ViewerError::NotAPdf, "The file '" + path + "' is not a PDF document");
    }
  } else {
    std::string head(1029, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (!HasPdfHeader(head)) {
      return ViewerStatus::Fail(ViewerError::NotAPdf, "The file '" + path + "' is not a PDF document");
    }
  }
  auto status = Load(doc, password, path, options);
  if (status.ok()) {
    out = std::move(doc);
  }
  return status;
}

ViewerStatus PdfDocument::OpenBytes(std::string bytes, const std::string& description, const std::string& password,
                                    const OpenOptions& options, std::unique_ptr<PdfDocument>& out) {
  if (!HasPdfHeader(bytes)) {
    return ViewerStatus::Fail(ViewerError::NotAPdf, "'" + description + "' is not a PDF document");
  }
  auto doc = std::unique_ptr<PdfDocument>(new PdfDocument());
  doc->bytes_ = std::move(bytes);
  OpenOptions whole = options;
  whole.readWhole = true;
  auto status = Load(doc, password, description, whole);
  if (status.ok()) {
    out = std::move(doc);
  }
  return status;
}

ViewerStatus PdfDocument::Load(std::unique_ptr<PdfDocument>& doc, const std::string& password,
                               const std::string& description, const OpenOptions& options) {
  try {
    // A master whose cross-reference holds is read no further than the fill needs and saved as an
    // update on its bytes, so a fill of a long document stays short and a signature stays valid.
    // Damage seen on the way reads it again whole, as a file that needs repair.
    if (!doc->ReadForUpdate(password, description, options)) {
      if (auto status = doc->ReadWhole(password, description, options); !status.ok()) {
        return status;
      }
    }
  } catch (const QPDFExc& e) {
    return FromQpdfError(e);
  } catch (const std::exception& e) {
    return ViewerStatus::Fail(ViewerError::DamagedPdf, std::string("The PDF document is damaged: ") + e.what());
  }
  doc->heap_ = std::make_unique<ScriptHeap>(options.limits);
  if (doc->heap_->context() == nullptr) {
    return ViewerStatus::Fail(ViewerError::ScriptMemory, "The script engine could not be started");
  }
  BindDocumentScript(doc->heap_->context(), *doc);
  return ViewerStatus::Ok();
}

void PdfDocument::Process(const std::string& password, const std::string& description, const OpenOptions& options) {
  update_.reset();
  fields_.clear();
  form_.reset();
  pdf_ = std::make_unique<QPDF>();
  // A damaged file is rebuilt as readers rebuild it (qpdf's recovery scans for the objects when
  // the cross-references are wrong); what was repaired is kept for the open event.
  pdf_->setSuppressWarnings(true);
  if (options.readWhole) {
    pdf_->processMemoryFile(description.c_str(), bytes_.data(), bytes_.size(),
                            password.empty() ? nullptr : password.c_str());
  } else {
    pdf_->processFile(path_.c_str(), password.empty() ? nullptr : password.c_str());
  }
}

void PdfDocument::MakeForm() {
  auto root = pdf_->getRoot();
  auto acroForm = root.getKey("/AcroForm");
  if (!acroForm.isDictionary()) {
    acroForm = QPDFObjectHandle::newDictionary();
  }
  form_.reset(new FormContext{*pdf_, acroForm});
  if (!acroForm.isIndirect()) {
    form_->holders.emplace_back(acroForm, root);
  }
}

bool PdfDocument::ReadForUpdate(const std::string& password, const std::string& description,
                                const OpenOptions& options) {
  // The master's bytes as they are now, whatever later happens to the file.
  std::optional<MasterBytes> master;
  if (options.readWhole) {
    master = MasterBytes::InMemory(bytes_);
  } else {
    bool ok = false;
    master = MasterBytes::FromDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC), ok);
    if (!ok) {
      return false;
    }
  }
  try {
    Process(password, description, options);
    if (pdf_->anyWarnings()) {
      return false;
    }
    update_ = IncrementalUpdate::ForMaster(*pdf_, std::move(*master));
    if (update_ == nullptr) {
      return false;
    }
    MakeForm();
    CollectFields();
    if (FormPagesRead() && !pdf_->anyWarnings()) {
      return true;
    }
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password) {
      throw;
    }
  } catch (const std::exception&) {
  }
  update_.reset();
  return false;
}

// The pages the form sits on read to their end: the page tree's root, each widget's page and the
// nodes above it, and the pages' content. Damage there is damage to the form, which the copy must
// not carry on as if it were whole.
bool PdfDocument::FormPagesRead() {
  if (!pdf_->getRoot().getKey("/Pages").isDictionary()) {
    return false;
  }
  std::set<QPDFObjGen> nodes;
  std::vector<QPDFObjectHandle> contents;
  for (const auto& field : fields_) {
    for (auto widget : field.widgets()) {
      auto node = widget.getKey("/P");
      for (int depth = 0; depth < 64 && node.isIndirect() && nodes.insert(node.getObjGen()).second; ++depth) {
        if (!node.isDictionary()) {
          return false;
        }
        auto content = node.getKey("/Contents");
        if (content.isArray()) {
          for (auto& part : content.aitems()) {
            contents.push_back(part);
          }
        } else {
          contents.push_back(content);
        }
        node = node.getKey("/Parent");
      }
    }
  }
  if (!UndecodableStream(*pdf_, contents).empty()) {
    return false;
  }
  // An empty content that claims a filter, as qpdf 11 writes one, is refused by stricter readers
  // (they then read nothing of the page): the update carries it without the filter.
  for (const auto& repaired : UnfilterEmptyStreams(contents)) {
    form_->Changed(repaired);
  }
  return true;
}

// The widgets' appearances that the copy takes from the master as they are: the update carries
// them unread, so they are checked as a whole rewrite checks every stream.
std::vector<QPDFObjectHandle> PdfDocument::KeptAppearances() {
  std::vector<QPDFObjectHandle> kept;
  auto add = [&](QPDFObjectHandle o) {
    if (o.isStream() && update_->InMaster(o.getObjGen())) {
      kept.push_back(o);
    }
  };
  for (const auto& field : fields_) {
    for (auto widget : field.widgets()) {
      auto appearances = widget.getKey("/AP");
      for (const char* kind : {"/N", "/D", "/R"}) {
        auto appearance = appearances.getKey(kind);
        if (appearance.isDictionary() && !appearance.isStream()) {
          for (auto& state : appearance.ditems()) {
            add(state.second);
          }
        } else {
          add(appearance);
        }
      }
    }
  }
  return kept;
}

ViewerStatus PdfDocument::ReadWhole(const std::string& password, const std::string& description,
                                    const OpenOptions& options) {
  OpenOptions read = options;
  std::string madeTrailer;   // the catalog a trailer was made for, once one was
  // A file whose tail was cut off lost its trailer, and with it the way to its catalog: it is read
  // again with a trailer that names the catalog found among its objects, whatever the qpdf release
  // would make of it (some refuse such a file, later ones make a trailer of their own).
  const auto remakeTrailer = [&] {
    if (!madeTrailer.empty() || (!read.readWhole && !ReadFile(path_, bytes_))) {
      return false;
    }
    madeTrailer = LostTrailerRoot(bytes_);
    if (madeTrailer.empty()) {
      return false;
    }
    bytes_ += "\ntrailer\n<< /Root " + madeTrailer + " R" + KeptTrailerEntries(bytes_) + " >>\n";
    read.readWhole = true;
    return true;
  };
  // Whatever a release of qpdf refuses to read at all, or where it finds no pages, the control says
  // in its own words, with the library's reason.
  const auto nothingReadable = [&](const std::string& reason) {
    return ViewerStatus::Fail(ViewerError::DamagedPdf,
                              "The PDF document is damaged: " + description + ": no page can be read (" + reason + ")");
  };
  const auto reason = [](const QPDFExc& e) {
    return e.getMessageDetail().empty() ? std::string(e.what()) : e.getMessageDetail();
  };
  try {
    Process(password, description, read);
    if (pdf_->anyWarnings() && remakeTrailer()) {
      Process(password, description, read);
    }
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password) {
      throw;
    }
    if (!remakeTrailer()) {
      return nothingReadable(reason(e));
    }
    try {
      Process(password, description, read);
    } catch (const QPDFExc& again) {
      if (again.getErrorCode() == qpdf_e_password) {
        throw;
      }
      return nothingReadable(reason(again));
    }
  }
  if (!madeTrailer.empty()) {
    // Writers copy /Size from the trailer they read and put their own count in its place.
    pdf_->getTrailer().replaceKey("/Size",
                                  QPDFObjectHandle::newInteger(static_cast<long long>(pdf_->getObjectCount()) + 1));
    repairs_.push_back("the trailer is missing: one was made for the catalog, object " + madeTrailer);
  }
  std::vector<QPDFObjectHandle> emptyStreams;
  ParseEveryObject(*pdf_, filteredStreams_, emptyStreams);
  std::vector<QPDFObjectHandle> pages;
  try {
    pages = pdf_->getAllPages();
  } catch (const QPDFExc& e) {
    return nothingReadable(reason(e));
  }
  std::vector<std::size_t> unreadablePages;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].isDictionary()) {
      unreadablePages.push_back(i + 1);
    }
  }
  MakeForm();
  for (const auto& repaired : UnfilterEmptyStreams(emptyStreams)) {
    form_->Changed(repaired);
  }
  const std::size_t unreadableFields = CollectFields();
  for (const auto& warning : pdf_->getWarnings()) {
    repairs_.emplace_back(warning.what());
  }
  // Parts that were lost in a repair stay lost; in a sound file an empty reference is just empty.
  if (!repairs_.empty()) {
    if (unreadablePages.size() == pages.size()) {
      return nothingReadable(repairs_.front());
    }
    losses_ = LossText(unreadablePages, unreadableFields);
  }
  return ViewerStatus::Ok();
}

std::size_t PdfDocument::CollectFields() {
  // Depth first through /Fields: that is the document's order, which scripts index by.
  std::set<QPDFObjGen> seen;
  struct Walker {
    PdfDocument& doc;
    std::set<QPDFObjGen>& seen;
    std::size_t unreadable = 0;
    void Visit(QPDFObjectHandle node, const std::string& parentName, int depth, QPDFObjectHandle holder) {
      if (!node.isDictionary()) {
        ++unreadable;
        return;
      }
      if (depth > 64) {
        return;
      }
      if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
        return;
      }
      std::string name = parentName;
      auto t = node.getKey("/T");
      if (t.isString()) {
        name = parentName.empty() ? t.getUTF8Value() : parentName + "." + t.getUTF8Value();
      }
      std::vector<QPDFObjectHandle> children;
      auto kids = node.getKey("/Kids");
      if (kids.isArray()) {
        for (auto kid : kids.aitems()) {
          if (!kid.isDictionary()) {
            ++unreadable;
          } else if (kid.hasKey("/T")) {
            children.push_back(kid);
          }
        }
      }
      // A change to a direct field or widget is a change to the object that holds it.
      if (!node.isIndirect()) {
        doc.form_->holders.emplace_back(node, holder);
      } else {
        holder = node;
      }
      if (children.empty()) {
        if (t.isString() || node.hasKey("/FT")) {
          doc.fields_.emplace_back(node, name);
          for (const auto& widget : doc.fields_.back().widgets()) {
            if (!widget.isIndirect() && !widget.isSameObjectAs(node)) {
              doc.form_->holders.emplace_back(widget, holder);
            }
          }
        }
        return;
      }
      for (const auto& child : children) {
        Visit(child, name, depth + 1, holder);
      }
    }
  } walker{*this, seen};
  auto fields = form_->acroForm.getKey("/Fields");
  if (fields.isArray()) {
    const auto holder = form_->acroForm.isIndirect() ? form_->acroForm : pdf_->getRoot();
    for (auto top : fields.aitems()) {
      walker.Visit(top, "", 0, holder);
    }
  }
  return walker.unreadable;
}

FormField* PdfDocument::FindField(std::string_view name) {
  for (auto& f : fields_) {
    if (f.name() == name) {
      return &f;
    }
  }
  return nullptr;
}

ViewerStatus PdfDocument::RunScript(std::string_view script, std::string& result) {
  return heap_->Run(script, result);
}

ViewerStatus PdfDocument::Save(const std::string& path, bool replace) {
  if (path.empty()) {
    return ViewerStatus::Fail(ViewerError::BadArgument, "No file name to save to");
  }
  struct stat existing{};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && !replace) {
    return ViewerStatus::Fail(ViewerError::DestinationExists, "The file '" + path + "' exists");
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    return ViewerStatus::Fail(ViewerError::SaveFailed, "'" + path + "' is not a file");
  }
  if (!losses_.empty()) {
    return ViewerStatus::Fail(ViewerError::SaveFailed, "The document cannot be saved to '" + path + "': it was damaged and " +
                                                           losses_ + " could not be read, so the copy would be without it");
  }
  std::string temp = FolderOf(path) + "/." + BaseOf(path) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return ViewerStatus::Fail(ViewerError::SaveFailed,
                              "The document cannot be saved to '" + path + "': " + std::strerror(errno));
  }
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return ViewerStatus::Fail(ViewerError::SaveFailed, "The document cannot be saved to '" + path + "': " + std::strerror(err));
  }
  auto fail = [&](const std::string& why) {
    if (file != nullptr) {
      std::fclose(file);
    }
    ::unlink(temp.c_str());
    return ViewerStatus::Fail(ViewerError::SaveFailed, "The document cannot be saved to '" + path + "': " + why);
  };
  try {
    if (update_ != nullptr) {
      auto kept = KeptAppearances();
      if (const auto bad = UndecodableStream(*pdf_, kept); !bad.empty()) {
        return fail("the data of " + bad + " cannot be decoded, so the copy would lose it");
      }
      pdf_->getWarnings();   // drops earlier ones
      update_->Write(*pdf_, form_->changed, file);
    } else {
      if (const auto bad = UndecodableStream(*pdf_, filteredStreams_); !bad.empty()) {
        return fail("the data of " + bad + " cannot be decoded, so the copy would lose it");
      }
      pdf_->getWarnings();
      QPDFWriter writer(*pdf_);
      writer.setOutputFile(path.c_str(), file, false);
      writer.write();
    }
    // qpdf writes what it could not read as empty data with a warning: such a copy must not
    // replace the user's file.
    const auto warnings = pdf_->getWarnings();
    if (!warnings.empty()) {
      return fail(warnings.front().what());
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0 || ::fchmod(::fileno(file), mode) != 0) {
    return fail(std::strerror(errno));
  }
  const int closed = std::fclose(file);
  file = nullptr;
  if (closed != 0) {
    return fail(std::strerror(errno));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    return fail(std::strerror(errno));
  }
  // The rename itself reaches the disk with the folder; the file is in place either way.
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return ViewerStatus::Ok();
}

} // namespace quorin::pdfview
