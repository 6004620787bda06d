// The login server's logon replies: success with its extension blocks, failure, finish and
// sign-in state, and the failure record handed on after a refused registration.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "services/LogonRecords.h"

using namespace zenvo;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  if (auto success = ParseLogonSuccess(bytes)) {
    Require(size >= sizeof(tagLogonSuccess), "success needs its fixed part");
    Require(success->extensions.signature.size() <= 32, "signature within its field");
  }
  const LogonExtensions extensions = ParseExtensionBlocks(bytes);
  Require(extensions.signature.size() <= 32, "signature within its field");
  std::size_t walked = 0;
  WalkExtensionBlocks(bytes, [&](std::uint16_t, std::span<const std::uint8_t> block) {
    Require(block.data() >= data && block.data() + block.size() <= data + size, "block inside the data");
    walked += block.size() + 4;
  });
  Require(walked <= size, "blocks fit the data");

  if (auto failure = ParseLogonFailure(bytes)) {
    Require(failure->message.size() <= (size - 4) / 2, "failure text within the payload");
    // The record handed on reads back as the code and the text up to its first zero.
    const auto record = RegisterFailureRecord(*failure);
    const LogonFailureReply back = ReadRegisterFailure(record.data());
    std::u16string expected = failure->message.substr(0, kRegisterFailureChars);
    expected = expected.substr(0, expected.find(u'\0'));
    Require(back.resultCode == failure->resultCode && back.message == expected, "failure record round trip");
  }

  std::vector<std::uint8_t> finishBytes(bytes.begin(), bytes.end());
  finishBytes.resize(sizeof(tagLogonFinish));
  auto finish = ParseLogonFinish(finishBytes);
  Require(finish.has_value(), "a whole finish record parses");
  (void)MakeLogonSummary(*finish);
  Require(ParseLogonFinish(bytes).has_value() == (size == sizeof(tagLogonFinish)), "finish is exact");

  if (auto state = ParseSignInState(bytes)) Require(state->size() <= 100, "sign-in text within its field");
  return 0;
}
