#pragma once
// A filled copy as the master's bytes followed by one update: the objects the fill changed or made,
// a cross-reference section of the master's kind that points back to the master's last one, and a
// trailer. Nothing of the master is rewritten, so a signature over its bytes stays valid.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>

namespace quorin::pdfview {

// The bytes of the file a document was opened from, as they were at the open: held in memory, or
// read through a descriptor opened then, which still reaches them once the file is replaced.
class MasterBytes {
public:
  static MasterBytes InMemory(std::string_view bytes);
  // Takes the descriptor; false in `ok` when its size cannot be read.
  static MasterBytes FromDescriptor(int fd, bool& ok);
  MasterBytes(MasterBytes&& other) noexcept;
  MasterBytes& operator=(MasterBytes&& other) noexcept;
  ~MasterBytes();

  std::size_t size() const { return size_; }
  // Up to `length` bytes from `offset` (fewer at the end).
  std::string Read(std::size_t offset, std::size_t length) const;
  // All of them to `out`; empty, or what failed.
  std::string CopyTo(std::FILE* out) const;

private:
  MasterBytes() = default;
  std::string_view memory_;
  int fd_ = -1;
  std::size_t size_ = 0;
};

class IncrementalUpdate {
public:
  // Null when an update could not rest on the master: its last cross-reference section is not
  // where its end says, or an object of it does not stand where the cross-reference says (a
  // damaged file, whose copy is rewritten whole instead), or it is encrypted in a way no update
  // of it can follow.
  static std::unique_ptr<IncrementalUpdate> ForMaster(QPDF& pdf, MasterBytes bytes);

  // Writes the master's bytes and, when anything changed, the update: the objects in `changed`
  // and every object made since the open that they reach, encrypted as the master is. Throws
  // std::runtime_error saying what failed.
  void Write(QPDF& pdf, const std::set<QPDFObjGen>& changed, std::FILE* out) const;
  // Whether the object is one of the master's, not one made since the open.
  bool InMaster(QPDFObjGen og) const { return og.getObj() <= lastObject_; }

  ~IncrementalUpdate();
  IncrementalUpdate(const IncrementalUpdate&) = delete;
  IncrementalUpdate& operator=(const IncrementalUpdate&) = delete;

  // Each object the update holds, with where it starts.
  using Offsets = std::vector<std::pair<QPDFObjGen, std::size_t>>;

private:
  class Cipher;
  explicit IncrementalUpdate(MasterBytes bytes);
  std::set<QPDFObjGen> Reached(QPDF& pdf, const std::set<QPDFObjGen>& changed) const;
  std::string ObjectText(QPDF& pdf, QPDFObjGen og) const;
  std::string Section(QPDF& pdf, Offsets offsets, std::size_t at) const;
  std::string Unparse(QPDFObjectHandle object, QPDFObjGen owner, bool top) const;
  std::string UnparseDictionary(std::map<std::string, QPDFObjectHandle> items, QPDFObjGen owner) const;

  MasterBytes bytes_;
  std::unique_ptr<Cipher> cipher_;
  std::size_t headerAt_ = 0;      // the file's offsets count from its %PDF- header
  long long lastSection_ = 0;     // the master's startxref
  bool streamSection_ = false;    // its last section is a cross-reference stream
  int lastObject_ = 0;            // the highest object number the master uses
  long long size_ = 0;            // the master's /Size
};

} // namespace quorin::pdfview
