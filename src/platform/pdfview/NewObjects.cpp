#include "platform/pdfview/NewObjects.h"

#include <algorithm>
#include <memory>
#include <string>

#include <qpdf/BufferInputSource.hh>

namespace quorin::pdfview {

QPDFObjGen NewObjects::Next() {
  if (last_ < 0) {
    // After every number the master uses or declares free.
    auto size = pdf_.getTrailer().getKey("/Size");
    last_ = size.isInteger() ? static_cast<int>(std::clamp<long long>(size.getIntValue() - 1, 0, 1 << 30)) : 0;
    for (const auto& entry : pdf_.getXRefTable()) {
      last_ = std::max(last_, entry.first.getObj());
    }
  }
  // A number qpdf gave out itself meanwhile is taken.
  QPDFObjGen og(++last_, 0);
  while (!pdf_.getObject(og).isNull()) {
    og = QPDFObjGen(++last_, 0);
  }
  return og;
}

QPDFObjectHandle NewObjects::Stream() {
  if (spare_.empty()) {
    // qpdf makes a stream under a number of the caller's choice only when it updates a document
    // from its JSON form, and one update costs far more than the streams it makes: they are made
    // in batches that grow. Streams left over are referred to by nothing and never written.
    std::string objects;
    for (int i = 0; i < batch_; ++i) {
      spare_.push_back(Next());
      objects += R"(, "obj:)" + std::to_string(spare_.back().getObj()) + R"( 0 R": {"stream": {"dict": {}, "data": ""}})";
    }
    objects.erase(0, 2);
    pdf_.updateFromJSON(std::make_shared<BufferInputSource>(
        "new streams", R"({"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": false, )"
                       R"("calledgetallpages": false, "maxobjectid": )" + std::to_string(last_) + "}, {" + objects + "}]}"));
    std::reverse(spare_.begin(), spare_.end());
    batch_ = std::min(batch_ * 2, 256);
  }
  const auto og = spare_.back();
  spare_.pop_back();
  return pdf_.getObject(og);
}

QPDFObjectHandle NewObjects::Indirect(QPDFObjectHandle direct) {
  const auto og = Next();
  pdf_.replaceObject(og, direct);
  return pdf_.getObject(og);
}

} // namespace quorin::pdfview
