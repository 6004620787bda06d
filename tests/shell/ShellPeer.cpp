// A second process for the shell tests: reads and writes the settings store through
// CKQRegKey as told on its command line and answers with its exit code (0 yes, 1 no).
#include <string>

#include "platform/TextCodec.h"
#include "shell/KQRegKey.h"

using zenvo::CKQRegKey;
using zenvo::platform::Utf8ToUtf16;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  // product-is NAME: the product name a first key gives this program.
  if (mode == "product-is" && argc == 3) {
    CKQRegKey key;
    return CKQRegKey::ProductName() == Utf8ToUtf16(argv[2]) ? 0 : 1;
  }
  // product-set NAME: a name set before the first key stays.
  if (mode == "product-set" && argc == 3) {
    CKQRegKey::SetProductName(Utf8ToUtf16(argv[2]));
    CKQRegKey key;
    return CKQRegKey::ProductName() == Utf8ToUtf16(argv[2]) ? 0 : 1;
  }
  CKQRegKey::SetProductName(u"Halvix");
  CKQRegKey key;
  // write ITEM NAME TEXT
  if (mode == "write" && argc == 5) {
    return key.OpenItem(Utf8ToUtf16(argv[2]), true) &&
                   key.WriteString(Utf8ToUtf16(argv[3]), Utf8ToUtf16(argv[4]))
               ? 0
               : 1;
  }
  // check ITEM NAME TEXT: the string value is TEXT.
  if (mode == "check" && argc == 5) {
    std::u16string text;
    if (!key.OpenItem(Utf8ToUtf16(argv[2]), false)) return 1;
    key.ReadString(Utf8ToUtf16(argv[3]), text, 1025);
    return text == Utf8ToUtf16(argv[4]) ? 0 : 1;
  }
  return 2;
}
