/*
 * Finds the streams of a document and, for each whose raw data is empty, drops any filter and
 * turns off filtering on write. AllStreams gathers the input; UnfilterEmptyStreams reports only
 * the streams whose data was replaced.
 */
#include "platform/pdfview/EmptyStreams.h"

#include <qpdf/QPDF.hh>

namespace quorin::pdfview {

std::vector<QPDFObjectHandle> UnfilterEmptyStreams(const std::vector<QPDFObjectHandle>& streams) {
  std::vector<QPDFObjectHandle> changed;
  for (auto stream : streams) {
    // The size is that of the raw, still encoded data; objects that are not streams are skipped.
    if (!stream.isStream() || stream.getRawStreamData()->getSize() != 0) {
      continue;
    }
    auto dict = stream.getDict();
    if (dict.hasKey("/Filter") || dict.hasKey("/DecodeParms")) {
      stream.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      changed.push_back(stream);
    }
    // Also applied to empty streams that carried no filter, which are not reported as changed.
    stream.setFilterOnWrite(false);
  }
  return changed;
}

std::vector<QPDFObjectHandle> AllStreams(QPDF& pdf) {
  std::vector<QPDFObjectHandle> streams;
  for (auto& object : pdf.getAllObjects()) {
    if (object.isStream()) {
      streams.push_back(object);
    }
  }
  return streams;
}

} // namespace quorin::pdfview
