#pragma once
// Streams without data are written without a filter. qpdf's writer (11.3) compresses an empty
// stream to no bytes at all and labels them /FlateDecode; that is no compressed data, and stricter
// readers refuse such a stream, a page's content among them.
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace quorin::pdfview {

// Each stream of `streams` that holds no data is left unfiltered on write, and a filter it carries
// is dropped. Returns the streams whose dictionary changed.
std::vector<QPDFObjectHandle> UnfilterEmptyStreams(const std::vector<QPDFObjectHandle>& streams);

// Every stream of a document about to be written whole.
std::vector<QPDFObjectHandle> AllStreams(QPDF& pdf);

} // namespace quorin::pdfview
