#pragma once
// The objects a fill adds to a document, numbered after the master's last one. qpdf's own
// makeIndirectObject and newStream read every object of the file before they number a new one,
// which for a long master costs more than the whole fill; these read nothing.
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace quorin::pdfview {

class NewObjects {
public:
  explicit NewObjects(QPDF& pdf) : pdf_(pdf) {}

  // An empty stream, for replaceStreamData.
  QPDFObjectHandle Stream();
  // `direct` as a new indirect object.
  QPDFObjectHandle Indirect(QPDFObjectHandle direct);

private:
  QPDFObjGen Next();

  QPDF& pdf_;
  int last_ = -1;   // the last number given out; -1 until the master's are known
  std::vector<QPDFObjGen> spare_;   // streams made and not given out yet, the next one last
  int batch_ = 16;
};

} // namespace quorin::pdfview
