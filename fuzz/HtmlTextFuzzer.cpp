// The toolkit's HTML-like text markup of labels and rich texts, and its colours.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "toolkit/HtmlText.h"

using namespace zenvo;
using namespace zenvo::toolkit;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const HtmlDocument document = ParseHtmlText(source);
  for (const HtmlRun& run : document.runs) {
    Require(run.parts >= 1 && run.parts <= kHtmlMaxParts && run.part >= 0 && run.part < run.parts,
            "picture parts within bounds");
    Require(run.space >= 0 && run.space <= kHtmlMaxSpace, "space within bounds");
  }
  // The plain text is what the document shows, and never longer than the source.
  const std::string plain = HtmlToPlainText(source);
  Require(plain == HtmlToPlainText(document), "plain text of the source and of its document agree");
  Require(plain.size() <= std::min(size, kHtmlMaxSource), "plain text no longer than the source");
  std::uint32_t argb = 0;
  (void)ParseHtmlColor(source, argb);
  return 0;
}
