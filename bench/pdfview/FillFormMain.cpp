// bench_pdfview_fill IN OUT: the "Save To Form" request's calls on the viewer control in one
// process (create, property, open, the 45 + 50 line fill script, save, close); exit 0 on success.
#include <cstdio>

#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"
#include "platform/pdfview/FillScript.h"
#include "platform/pdfview/PdfViewControl.h"

using namespace quorin;
using namespace quorin::com;

// Returns 2 for a wrong argument count and 1 when the control cannot be created or any call fails;
// 0 only when the script ran and the copy was saved.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_pdfview_fill IN OUT\n");
    return 2;
  }
  // Lives until main returns, spanning every call made on the control below.
  pdfview::ViewerControlRegistration registration;
  pdfview::IPDFview* viewer = nullptr;
  if (CoCreateInstance(pdfview::CLSID_PDFview, nullptr, CLSCTX_INPROC_SERVER, pdfview::IID_IPDFview,
                       reinterpret_cast<void**>(&viewer)) != S_OK) {
    return 1;
  }
  // The VT_I4 zero given as the value of Documents.UseStreamsDirectly.
  VARIANT zero;
  VariantInit(&zero);
  zero.vt = VT_I4;
  zero.lVal = 0;
  BSTR property = BstrFromAnsi("Documents.UseStreamsDirectly");
  BSTR in = BstrFromAnsi(argv[1]);
  BSTR out = BstrFromAnsi(argv[2]);
  BSTR password = BstrFromAnsi("");
  // Built from the same sample pairs as the benchmark's bare fill.
  BSTR script = BstrFromAnsi(pdfview::testing::FillScript(pdfview::testing::SamplePairs()));
  BSTR result = nullptr;
  std::int32_t id = 0;
  int status = 1;
  // CloseDocument runs whenever the open succeeded, so a failed script or save still closes the
  // document, discarding its changes.
  if (viewer->SetProperty(property, zero, 0) == S_OK && viewer->OpenDocument(in, password, &id, 0) == S_OK) {
    if (viewer->RunJavaScript(script, &result, id, 0) == S_OK &&
        viewer->SaveDocument(id, out, pdfview::kSaveOptionCopy, pdfview::kSaveFlagReplace) == S_OK) {
      status = 0;
    }
    viewer->CloseDocument(id, pdfview::kCloseFlagDiscard);
  }
  // result is freed with the other strings whether or not RunJavaScript set it.
  for (BSTR b : {property, in, out, password, script, result}) {
    SysFreeString(b);
  }
  viewer->Release();
  return status;
}
