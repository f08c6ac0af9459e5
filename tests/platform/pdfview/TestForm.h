#pragma once
// A small form made with qpdf from a few objects, for the cases the sample form does not hold:
// pages (turned or not) and fields given as dictionary text, with Helvetica and ZapfDingbats in the
// form's resources.
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/pdfview/EmptyStreams.h"

namespace quorin::pdfview::testing {

class TestForm {
public:
  TestForm() {
    pdf_.emptyPDF();
    acroForm_ = pdf_.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Fields [] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
        "/Helvetica /Encoding /WinAnsiEncoding >> /ZaDb << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >> "
        ">> >> >>"));
    pdf_.getRoot().replaceKey("/AcroForm", acroForm_);
  }

  QPDF& pdf() { return pdf_; }
  QPDFObjectHandle acroForm() { return acroForm_; }

  // A US-letter page turned by `rotate` degrees, with `content` as its page content.
  QPDFObjectHandle AddPage(int rotate = 0, const std::string& content = "") {
    auto page = pdf_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    if (rotate != 0) {
      page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
    }
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf_, content));
    QPDFPageDocumentHelper(pdf_).addPage(QPDFPageObjectHelper(page), false);
    return pdf_.getAllPages().back();
  }

  // A top-level field; `dictionary` holds its entries. With a /Rect it is its own widget on `page`.
  QPDFObjectHandle AddField(QPDFObjectHandle page, const std::string& dictionary) {
    auto field = Annotation(page, dictionary);
    acroForm_.getKey("/Fields").appendItem(field);
    return field;
  }

  // A widget of `parent` on `page`.
  QPDFObjectHandle AddWidget(QPDFObjectHandle page, QPDFObjectHandle parent, const std::string& dictionary) {
    auto widget = Annotation(page, dictionary);
    widget.replaceKey("/Parent", parent);
    if (!parent.getKey("/Kids").isArray()) {
      parent.replaceKey("/Kids", QPDFObjectHandle::newArray());
    }
    parent.getKey("/Kids").appendItem(widget);
    return widget;
  }

  void Write(const std::string& path) {
    UnfilterEmptyStreams(AllStreams(pdf_));
    QPDFWriter writer(pdf_, path.c_str());
    writer.setStaticID(true);
    writer.write();
  }

private:
  QPDFObjectHandle Annotation(QPDFObjectHandle page, const std::string& dictionary) {
    auto object = pdf_.makeIndirectObject(QPDFObjectHandle::parse(dictionary));
    if (object.hasKey("/Rect")) {
      object.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
      object.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
      object.replaceKey("/F", QPDFObjectHandle::newInteger(4));
      object.replaceKey("/P", page);
      if (!page.getKey("/Annots").isArray()) {
        page.replaceKey("/Annots", QPDFObjectHandle::newArray());
      }
      page.getKey("/Annots").appendItem(object);
    }
    return object;
  }

  QPDF pdf_;
  QPDFObjectHandle acroForm_;
};

} // namespace quorin::pdfview::testing
