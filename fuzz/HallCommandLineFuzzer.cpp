// The JSON command line on which the launcher hands an account to the hall: reading any text,
// and the build/read round trip of an account, a password (through its private hand-over) and
// the flags.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"

using namespace zenvo;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The bytes as a received command line.
  if (auto line = ParseHallCommandLine(text)) (void)TakeHandOverPassword(*line);

  // The bytes as what is handed over: flags, then account, password and update folder split at
  // line feeds.
  if (size < 1) return 0;
  const bool remember = data[0] & 1;
  const bool automatic = data[0] & 2;
  std::string_view rest = text.substr(1);
  auto take = [&rest] {
    const std::size_t end = rest.find('\n');
    const std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return piece;
  };
  const std::u16string account = platform::Utf8ToUtf16(take());
  const std::u16string password = platform::Utf8ToUtf16(take());
  const std::string_view folder = take();
  const std::string built = BuildHallCommandLine(account, password, remember, automatic, folder);
  if (built.empty()) return 0;
  Require(built.size() < kHallCommandLineCapacity && built.front() == ' ' && built.back() == '\n',
          "command line shape");
  auto back = ParseHallCommandLine(built);
  Require(back.has_value(), "a built command line reads back");
  Require(back->remember == remember && back->automatic == automatic, "flags survive");
  const std::string accountText = platform::Utf16ToUtf8(account);
  Require(back->account.has_value() && back->account->size() <= 63 &&
              accountText.compare(0, back->account->size(), *back->account) == 0,
          "the account reads back, cut to its field");
  if (accountText.size() <= 63) Require(*back->account == accountText, "a short account reads back whole");
  Require(back->updateFolder == folder, "update folder survives");
  // Taken in every case, so that no hand-over is left behind.
  const std::u16string handedOver = TakeHandOverPassword(*back);
  if (password.size() <= kHandOverPasswordLength) Require(handedOver == password, "password survives");
  return 0;
}
