/*
 * Writes a filled copy as an incremental update to the file it was opened from. ForMaster reads
 * the master's header, its last startxref and the cross-reference, and checks them; it returns
 * null when an update could not rest on them. It also sets up a Cipher that copies the master's
 * encryption. Write then copies the master's bytes unchanged. It appends every changed or newly
 * reached object as "N G obj" text, then a cross-reference section of the master's kind whose
 * /Prev points to the master's last one. Every offset it records counts from the %PDF- header.
 */
#include "platform/pdfview/IncrementalUpdate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

#include "platform/pdfview/PdfSyntax.h"

namespace quorin::pdfview {
namespace {

// Reads a decimal number at `at` after any white space; -1 when there is none.
long long NumberAt(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsPdfSpace(text[at])) {
    ++at;
  }
  if (at >= text.size() || text[at] < '0' || text[at] > '9') {
    return -1;
  }
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Checked before each multiply, so the value stays at most about 10 times 2^50 plus 9, well
    // inside long long; longer digit runs give -1.
    if (value > (1LL << 50)) {
      return -1;
    }
    value = value * 10 + (text[at] - '0');
  }
  return value;
}

// True when `text` opens with "N G obj" for this object, as each entry of a sound
// cross-reference promises.
bool OpensObject(std::string_view text, QPDFObjGen og) {
  std::size_t at = 0;
  // The object number, then the generation, must match exactly: "12 0 obj" matches 12/0, while "12
  // 1 obj" or "13 0 obj" do not.
  if (NumberAt(text, at) != og.getObj() || NumberAt(text, at) != og.getGen()) {
    return false;
  }
  while (at < text.size() && IsPdfSpace(text[at])) {
    ++at;
  }
  // When fewer than three characters remain, substr gives a shorter string, so a truncated read
  // fails here.
  return text.substr(at, 3) == "obj";
}

// Two uppercase digits per byte, so 0x3A becomes "3A"; encrypted bytes then survive as a PDF hex
// string.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

// The runs of consecutive object numbers, as [first, end) into `offsets`: one subsection each.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const IncrementalUpdate::Offsets& offsets) {
  // Expects `offsets` ascending by object number: for 5, 6, 7, 10 it gives [0,3) and [3,4). The i
  // - 1 lookup only runs once runs is non-empty, so never at i = 0.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (runs.empty() || offsets[i].first.getObj() != offsets[i - 1].first.getObj() + 1) {
      runs.emplace_back(i, i);
    }
    runs.back().second = i + 1;
  }
  return runs;
}

// For example "12 0 R".
std::string Reference(QPDFObjGen og) { return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R"; }

} // namespace

// Strings and stream data of the update encrypted with the key of each object, as the master's own
// objects are: a reader decrypts the update with the master's /Encrypt, which it keeps.
class IncrementalUpdate::Cipher {
public:
  // False when the master uses a method this cannot reproduce.
  bool Setup(QPDF& pdf) {
    int p = 0;
    QPDF::encryption_method_e file = QPDF::e_none;
    // An unencrypted master returns true with active_ left false, so every Encrypt returns its
    // input unchanged.
    if (!pdf.isEncrypted(r_, p, v_, streams_, strings_, file)) {
      return true;
    }
    if (v_ < 4) {
      // Crypt filters, and with them qpdf's methods, came with version 4: before, all is RC4.
      streams_ = strings_ = QPDF::e_rc4;
    }
    key_ = pdf.getEncryptionKey();
    active_ = true;
    // active_ is already set, but ForMaster discards the update on false: an unknown method or an
    // empty key.
    return streams_ != QPDF::e_unknown && strings_ != QPDF::e_unknown && !key_.empty();
  }
  bool active() const { return active_; }
  std::string String(QPDFObjGen og, const std::string& plain) const { return Encrypt(og, strings_, plain); }
  std::string Stream(QPDFObjGen og, const std::string& plain) const { return Encrypt(og, streams_, plain); }

private:
  std::string Encrypt(QPDFObjGen og, QPDF::encryption_method_e method, const std::string& plain) const {
    if (!active_ || method == QPDF::e_none) {
      return plain;
    }
    const bool aes = method == QPDF::e_aes || method == QPDF::e_aesv3;
    // Each object gets its own key, derived from the file key, its number and generation, and
    // whether AES is used.
    const std::string key = QPDF::compute_data_key(key_, og.getObj(), og.getGen(), aes, v_, r_);
    auto crypto = QPDFCryptoProvider::getImpl();
    const auto* keyData = reinterpret_cast<const unsigned char*>(key.data());
    // RC4 output has the input's length.
    if (!aes) {
      std::string out(plain.size(), '\0');
      crypto->RC4_init(keyData, static_cast<int>(key.size()));
      crypto->RC4_process(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          reinterpret_cast<unsigned char*>(out.data()));
      crypto->RC4_finalize();
      return out;
    }
    // CBC after a random vector that leads the data, padded to whole blocks (PKCS#5), as readers
    // decrypt it.
    constexpr std::size_t block = QPDFCryptoImpl::rijndael_buf_size;
    std::string padded = plain;
    // PKCS#5: 20 bytes with a 16-byte block gain 12 bytes of value 12; 32 bytes gain a whole block
    // of 16s, so a pad is always present.
    padded.append(block - plain.size() % block, static_cast<char>(block - plain.size() % block));
    unsigned char chain[block];
    QUtil::initializeWithRandomBytes(chain, block);
    // The output starts with the random vector, followed by the encrypted blocks.
    std::string out(reinterpret_cast<const char*>(chain), block);
    out.resize(block + padded.size());
    crypto->rijndael_init(true, keyData, key.size(), true, chain);
    for (std::size_t at = 0; at < padded.size(); at += block) {
      crypto->rijndael_process(reinterpret_cast<unsigned char*>(padded.data() + at),
                               reinterpret_cast<unsigned char*>(out.data() + block + at));
    }
    crypto->rijndael_finalize();
    return out;
  }

  bool active_ = false;
  int r_ = 0;
  int v_ = 0;
  QPDF::encryption_method_e streams_ = QPDF::e_none;
  QPDF::encryption_method_e strings_ = QPDF::e_none;
  std::string key_;
};

// Keeps only a view: the caller's bytes must outlive this object.
MasterBytes MasterBytes::InMemory(std::string_view bytes) {
  MasterBytes out;
  out.memory_ = bytes;
  out.size_ = bytes.size();
  return out;
}

MasterBytes MasterBytes::FromDescriptor(int fd, bool& ok) {
  MasterBytes out;
  out.fd_ = fd;
  struct stat info{};
  // A failed fstat or a non-regular file gives ok false and size 0; the descriptor is still owned
  // and closed on destruction.
  ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  out.size_ = ok ? static_cast<std::size_t>(info.st_size) : 0;
  return out;
}

MasterBytes::MasterBytes(MasterBytes&& other) noexcept
    : memory_(other.memory_), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

MasterBytes& MasterBytes::operator=(MasterBytes&& other) noexcept {
  if (this != &other) {
    // Its own descriptor is closed first, or it would leak when replaced.
    if (fd_ >= 0) {
      ::close(fd_);
    }
    memory_ = other.memory_;
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

MasterBytes::~MasterBytes() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::string MasterBytes::Read(std::size_t offset, std::size_t length) const {
  // An offset at or past the end gives empty; a longer length is clipped to the end.
  if (offset >= size_) {
    return {};
  }
  length = std::min(length, size_ - offset);
  if (fd_ < 0) {
    return std::string(memory_.substr(offset, length));
  }
  std::string out(length, '\0');
  const ssize_t got = ::pread(fd_, out.data(), length, static_cast<off_t>(offset));
  // A pread error gives empty, and a short read shrinks the result.
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

std::string MasterBytes::CopyTo(std::FILE* out) const {
  if (fd_ < 0) {
    return std::fwrite(memory_.data(), 1, memory_.size(), out) == memory_.size() ? std::string() : std::strerror(errno);
  }
  // Reads 1 MiB chunks with pread at absolute offsets, so the descriptor's file position does not
  // matter.
  std::vector<char> chunk(1 << 20);
  for (std::size_t at = 0; at < size_;) {
    const ssize_t got = ::pread(fd_, chunk.data(), std::min(chunk.size(), size_ - at), static_cast<off_t>(at));
    // Zero bytes before size_ is reached means the file lost bytes since the open.
    if (got == 0) {
      return "its file became shorter after it was opened";
    }
    if (got < 0) {
      return std::strerror(errno);
    }
    if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got)) {
      return std::strerror(errno);
    }
    at += static_cast<std::size_t>(got);
  }
  return {};
}

IncrementalUpdate::IncrementalUpdate(MasterBytes bytes) : bytes_(std::move(bytes)) {}
IncrementalUpdate::~IncrementalUpdate() = default;

std::unique_ptr<IncrementalUpdate> IncrementalUpdate::ForMaster(QPDF& pdf, MasterBytes bytes) {
  std::unique_ptr<IncrementalUpdate> update(new IncrementalUpdate(std::move(bytes)));
  const MasterBytes& master = update->bytes_;
  // 1029 bytes, so a "%PDF-" that begins at offset 1024 still fits whole.
  const std::string head = master.Read(0, 1024 + 5);
  const auto header = head.find("%PDF-");
  if (header == std::string::npos) {
    return nullptr;
  }
  // Offsets in the file count from the header, so any bytes before it shift every absolute read by
  // this much.
  update->headerAt_ = header;

  // The last 2048 bytes, or the whole file when it is shorter; rfind takes the last startxref.
  const std::size_t tailLength = std::min<std::size_t>(master.size(), 2048);
  const std::string tail = master.Read(master.size() - tailLength, tailLength);
  auto at = tail.rfind("startxref");
  if (at == std::string::npos) {
    return nullptr;
  }
  // Skips the 9 letters of "startxref".
  at += 9;
  update->lastSection_ = NumberAt(tail, at);
  if (update->lastSection_ < 0) {
    return nullptr;
  }
  const std::string section = master.Read(header + static_cast<std::size_t>(update->lastSection_), 64);
  std::size_t start = 0;
  while (start < section.size() && IsPdfSpace(section[start])) {
    ++start;
  }
  // Anything but the "xref" keyword is taken for a cross-reference stream, checked further below.
  update->streamSection_ = section.compare(start, 4, "xref") != 0;

  auto trailer = pdf.getTrailer();
  if (!trailer.getKey("/Root").isDictionary() || !trailer.getKey("/Size").isInteger()) {
    return nullptr;
  }
  update->size_ = trailer.getKey("/Size").getIntValue();

  const auto xref = pdf.getXRefTable();
  // lastObject_ takes the highest number among all entries. A type 1 entry must open "N G obj" at
  // its offset, and a type 2 entry's object stream must itself be a type 1 entry.
  for (const auto& [og, entry] : xref) {
    update->lastObject_ = std::max(update->lastObject_, og.getObj());
    if (entry.getType() == 1) {
      const auto offset = static_cast<std::size_t>(entry.getOffset());
      if (!OpensObject(master.Read(header + offset, 48), og)) {
        return nullptr;
      }
    } else if (entry.getType() == 2) {
      const auto stream = xref.find(QPDFObjGen(entry.getObjStreamNumber(), 0));
      if (stream == xref.end() || stream->second.getType() != 1) {
        return nullptr;
      }
    }
  }
  if (update->streamSection_) {
    // A stream section must open "N G obj" with N at least 1 at startxref.
    std::size_t number = start;
    const long long id = NumberAt(section, number);
    const long long gen = NumberAt(section, number);
    if (id <= 0 || gen < 0 || !OpensObject(section.substr(start), QPDFObjGen(static_cast<int>(id), static_cast<int>(gen)))) {
      return nullptr;
    }
  }
  update->cipher_ = std::make_unique<Cipher>();
  if (!update->cipher_->Setup(pdf)) {
    return nullptr;
  }
  return update;
}

// The object as PDF syntax; strings encrypted with the key of `owner`, the object it belongs to.
std::string IncrementalUpdate::Unparse(QPDFObjectHandle object, QPDFObjGen owner, bool top) const {
  // Without encryption qpdf's text is used. unparseResolved writes a top object's own contents,
  // while nested indirect objects stay references.
  if (!cipher_->active()) {
    return top ? object.unparseResolved() : object.unparse();
  }
  // top is true only for the object being written, so its contents are written instead of a
  // reference to itself.
  if (!top && object.isIndirect()) {
    return Reference(object.getObjGen());
  }
  if (object.isString()) {
    // Strings take the key of the object that holds them, written in hex so binary stays intact.
    return "<" + Hex(cipher_->String(owner, object.getStringValue())) + ">";
  }
  if (object.isArray()) {
    std::string out = "[";
    for (auto& item : object.getArrayAsVector()) {
      out += Unparse(item, owner, false) + " ";
    }
    return out + "]";
  }
  if (object.isDictionary()) {
    return UnparseDictionary(object.getDictAsMap(), owner);
  }
  return object.unparse();
}

std::string IncrementalUpdate::UnparseDictionary(std::map<std::string, QPDFObjectHandle> items,
                                                 QPDFObjGen owner) const {
  std::string out = "<<";
  for (auto& [key, value] : items) {
    // Null values are left out; keys come in std::map order.
    if (!value.isNull()) {
      out += QPDFObjectHandle::newName(key).unparse() + " " + Unparse(value, owner, false) + " ";
    }
  }
  return out + ">>";
}

// The changed objects, and those made since the open that they reach: what the fill made but
// dropped again (an appearance drawn twice) is left out.
std::set<QPDFObjGen> IncrementalUpdate::Reached(QPDF& pdf, const std::set<QPDFObjGen>& changed) const {
  std::set<QPDFObjGen> reached;
  std::vector<QPDFObjectHandle> pending;
  // Seeds with every changed object, whether from the master or new.
  for (const auto& og : changed) {
    if (reached.insert(og).second) {
      pending.push_back(pdf.getObject(og));
    }
  }
  while (!pending.empty()) {
    auto node = pending.back();
    pending.pop_back();
    auto visit = [&](QPDFObjectHandle& item) {
      if (item.isIndirect()) {
        // Follows indirect objects only when made since the open, so unchanged master objects are
        // never rewritten. With lastObject_ 100, a changed field whose /AP names new stream 120
        // brings 120 in.
        if (!InMaster(item.getObjGen()) && reached.insert(item.getObjGen()).second) {
          pending.push_back(item);
        }
      } else if (item.isDictionary() || item.isArray()) {
        pending.push_back(item);
      }
    };
    // A stream's dictionary is walked, never its data.
    if (node.isStream()) {
      node = node.getDict();
    }
    if (node.isDictionary()) {
      for (auto& item : node.getDictAsMap()) {
        visit(item.second);
      }
    } else if (node.isArray()) {
      for (auto& item : node.getArrayAsVector()) {
        visit(item);
      }
    }
  }
  return reached;
}

// "N G obj ... endobj" of one object, encrypted as the master is.
std::string IncrementalUpdate::ObjectText(QPDF& pdf, QPDFObjGen og) const {
  auto object = pdf.getObject(og);
  std::string text = std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " obj\n";
  if (!object.isStream()) {
    return text + Unparse(object, og, true) + "\nendobj\n";
  }
  // The data first: a font subset's provider completes the dictionary as it gives the data.
  std::string data;
  Pl_String sink("update", nullptr, data);
  bool attempted = false;
  // qpdf_dl_none pipes the data as stored, so the existing /Filter still describes it.
  if (!object.pipeStreamData(&sink, &attempted, 0, qpdf_dl_none, true)) {
    throw std::runtime_error("the data of object " + og.unparse(' ') + " cannot be read");
  }
  auto dict = object.getDict().getDictAsMap();
  if (data.empty()) {
    // Empty data satisfies no filter.
    dict.erase("/Filter");
    dict.erase("/DecodeParms");
  }
  // AES adds a vector and padding, so /Length is set only after encryption.
  data = cipher_->Stream(og, data);
  dict["/Length"] = QPDFObjectHandle::newInteger(static_cast<long long>(data.size()));
  return text + UnparseDictionary(std::move(dict), og) + "\nstream\n" + data + "\nendstream\nendobj\n";
}

// The cross-reference section of the master's kind at `at`, its trailer and the file's end.
std::string IncrementalUpdate::Section(QPDF& pdf, Offsets offsets, std::size_t at) const {
  auto trailer = pdf.getTrailer();
  std::string keys;
  // Only these keys are carried into the new trailer.
  for (const char* key : {"/Root", "/Info", "/ID", "/Encrypt"}) {
    auto value = trailer.getKey(key);
    if (!value.isNull()) {
      // The trailer's own strings are never encrypted.
      keys += std::string(key) + " " + (value.isIndirect() ? Reference(value.getObjGen()) : value.unparseBinary()) + " ";
    }
  }
  // /Prev chains this section to the master's last one, so readers still find every master object.
  keys += "/Prev " + std::to_string(lastSection_);
  // Master /Size 101 with new object 120 written gives 121.
  const long long size = std::max<long long>(size_, offsets.back().first.getObj() + 1);
  std::string out;
  if (!streamSection_) {
    out += "xref\n";
    for (const auto& [first, end] : Runs(offsets)) {
      // Each subsection opens with "first count".
      out += std::to_string(offsets[first].first.getObj()) + " " + std::to_string(end - first) + "\n";
      for (std::size_t i = first; i < end; ++i) {
        char entry[32];
        // Every entry is exactly 20 bytes, as the table format requires.
        std::snprintf(entry, sizeof entry, "%010zu %05d n\r\n", offsets[i].second, offsets[i].first.getGen());
        out += entry;
      }
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " " + keys + " >>\n";
  } else {
    // The section's own stream takes the next number; it is never encrypted.
    const int self = static_cast<int>(size);
    // The stream's own entry, at `at` where it begins; it is the last and largest offset, so the
    // width below fits every entry.
    offsets.emplace_back(QPDFObjGen(self, 0), at);
    int width = 1;
    // The fewest bytes holding `at`: 70000 needs 3, since 70000 >> 24 is 0.
    while (width < 8 && (at >> (8 * width)) != 0) {
      ++width;
    }
    std::string index;
    for (const auto& [first, end] : Runs(offsets)) {
      index += std::to_string(offsets[first].first.getObj()) + " " + std::to_string(end - first) + " ";
    }
    std::string data;
    for (const auto& [og, offset] : offsets) {
      // Type 1, the offset big-endian in `width` bytes, then the generation in 2 bytes, matching
      // /W [1 width 2].
      data += '\x01';
      for (int b = width - 1; b >= 0; --b) {
        data += static_cast<char>((offset >> (8 * b)) & 0xFF);
      }
      data += static_cast<char>((og.getGen() >> 8) & 0xFF);
      data += static_cast<char>(og.getGen() & 0xFF);
    }
    out += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(self + 1) + " /W [1 " +
           std::to_string(width) + " 2] /Index [" + index + "] " + keys + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  // startxref points to the new section, counted from the header.
  return out + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
}

void IncrementalUpdate::Write(QPDF& pdf, const std::set<QPDFObjGen>& changed, std::FILE* out) const {
  // The master's bytes go first and unchanged, so every old offset and any signature over them
  // still holds.
  if (const auto error = bytes_.CopyTo(out); !error.empty()) {
    throw std::runtime_error("the master's bytes cannot be copied: " + error);
  }
  const auto written = Reached(pdf, changed);
  // Nothing reached leaves the copy byte for byte the master.
  if (written.empty()) {
    return;
  }
  std::string update;
  const std::string last = bytes_.Read(bytes_.size() - 1, 1);
  // The first new object starts on its own line.
  if (last != "\n" && last != "\r") {
    update += '\n';
  }
  // Offsets count from the header, as the master's do.
  auto position = [&] { return bytes_.size() + update.size() - headerAt_; };
  Offsets offsets;
  // The set iterates by ascending object number, which Runs requires.
  for (const auto& og : written) {
    offsets.emplace_back(og, position());
    update += ObjectText(pdf, og);
  }
  update += Section(pdf, std::move(offsets), position());
  if (std::fwrite(update.data(), 1, update.size(), out) != update.size()) {
    throw std::runtime_error(std::strerror(errno));
  }
}

} // namespace quorin::pdfview
