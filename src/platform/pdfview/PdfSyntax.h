#pragma once
// What the control reads of a PDF file's bytes by itself, before or beside qpdf.

namespace quorin::pdfview {

// PDF's white-space characters.
inline bool IsPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

} // namespace quorin::pdfview
