// The stream link's framing: cutting received bytes into messages, and framing them again.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "transport/StreamFraming.h"

using namespace zenvo;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  std::vector<std::uint8_t> reframed;
  std::size_t consumed = 0;
  // Messages are cut off the front until the cutter reports anything but a whole message; an
  // incomplete tail just ends the loop.
  for (;;) {
    StreamMessageView message;
    const StreamCut cut = CutStreamMessage(rest, message);
    if (cut != StreamCut::kMessage) {
      // A refusal must match the head's declared length: above the message limit, or shorter than
      // the head itself.
      if (cut == StreamCut::kTooLarge) Require(message.head.totalLength > kStreamMaxMessage, "too large");
      if (cut == StreamCut::kBroken) Require(message.head.totalLength < kStreamHeadSize, "broken");
      break;
    }
    const std::size_t total = message.head.totalLength;
    Require(total >= kStreamHeadSize && total <= kStreamMaxMessage && total <= rest.size(), "cut in bounds");
    Require(message.payload.size() == total - kStreamHeadSize, "payload length");
    // The payload must be a view into the input right after the head, not a copy.
    Require(message.payload.data() == rest.data() + kStreamHeadSize, "payload follows the head");
    Require(AppendStreamMessage(reframed, message.head.value, message.head.type, message.payload.data(),
                                message.payload.size()),
            "a cut message frames again");
    // Only whole messages count, so the bytes of an incomplete tail stay out of the final
    // comparison.
    consumed += total;
    rest = rest.subspan(total);
  }
  // Framing the cut messages again gives back the bytes they were cut from.
  Require(reframed.size() == consumed && (consumed == 0 || std::memcmp(reframed.data(), data, consumed) == 0),
          "reframed bytes are the received bytes");
  return 0;
}
