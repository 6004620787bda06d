/*
 * Byte-level helpers for the service packets. Amounts are copied out with memcpy, so the packed
 * payload is never read through a misaligned pointer. Texts are decoded as little-endian UTF-16,
 * one unit at a time. Text blocks are written as a tagDataDescribe head followed by the
 * zero-terminated text.
 */
#include "services/ServiceRecords.h"

#include <cstring>

namespace zenvo {

std::int64_t ReadAmountAt(const void* data, std::size_t offset) {
  std::int64_t value = 0;
  std::memcpy(&value, static_cast<const std::uint8_t*>(data) + offset, sizeof value);
  return value;
}

std::u16string ReadTextAt(const void* data, std::size_t size, std::size_t offset) {
  std::u16string text;
  if (data == nullptr || offset >= size) return text;
  const auto* bytes = static_cast<const std::uint8_t*>(data) + offset;
  // With size 11 and offset 4, seven bytes remain, so three units are read and the odd byte is
  // dropped.
  const std::size_t units = (size - offset) / sizeof(char16_t);
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (unit == u'\0') break;
    text.push_back(unit);
  }
  return text;
}

bool AppendTextBlock(std::vector<std::uint8_t>& packet, std::uint16_t type, std::u16string_view text,
                     std::size_t limit) {
  // Anything after an embedded zero is dropped before the size is worked out; u"Tom" gives (3 + 1)
  // * 2 = 8 data bytes after the head.
  text = text.substr(0, std::min(text.find(u'\0'), text.size()));
  if (text.empty()) return true;
  const std::size_t dataSize = (text.size() + 1) * sizeof(char16_t);
  if (dataSize > 0xFFFF || packet.size() + sizeof(tagDataDescribe) + dataSize > limit) return false;
  const tagDataDescribe head{static_cast<std::uint16_t>(dataSize), type};
  const auto* headBytes = reinterpret_cast<const std::uint8_t*>(&head);
  packet.insert(packet.end(), headBytes, headBytes + sizeof head);
  for (const char16_t unit : text) {
    packet.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    packet.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  packet.push_back(0);
  packet.push_back(0);
  return true;
}

}  // namespace zenvo
