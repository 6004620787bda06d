/*
 * Decodes the login server's packed replies into checked structures, and writes and reads back the
 * registration-failure record. Each parser tests the payload size first and only then copies bytes
 * with memcpy, so no field is read from a buffer that is too short. The success reply splits into
 * its fixed part and a chain of extension blocks: WalkExtensionBlocks walks the chain and
 * ParseExtensionBlocks reads it. Wire texts go through TextOf, which stops at the first zero unit
 * or at the caller's character limit. RegisterFailureRecord and ReadRegisterFailure share one
 * layout: a 32-bit code, then zero-terminated UTF-16 units.
 */
#include "services/LogonRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "shell/FixedText.h"

namespace zenvo {

namespace {

// A zero-terminated UTF-16 text in `bytes` (little-endian), at most `maxChars` characters; an odd
// trailing byte is not part of it.
std::u16string TextOf(std::span<const std::uint8_t> bytes, std::size_t maxChars) {
  std::u16string text;
  // Half the byte count, rounded down, then capped: 7 bytes and a cap of 32 give 3 characters.
  const std::size_t chars = std::min(bytes.size() / 2, maxChars);
  for (std::size_t i = 0; i < chars; ++i) {
    // Low byte first, so the bytes 0x41 0x00 give u'A' whatever the host's byte order.
    const char16_t c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (c == u'\0') break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

void WalkExtensionBlocks(
    std::span<const std::uint8_t> data,
    const std::function<void(std::uint16_t type, std::span<const std::uint8_t> block)>& visit) {
  std::size_t offset = 0;
  // Offset never passes data.size(), because each advance is checked first, so the unsigned
  // difference cannot wrap; fewer than 4 bytes left ends the walk.
  while (data.size() - offset >= sizeof(tagDataDescribe)) {
    tagDataDescribe head;
    std::memcpy(&head, data.data() + offset, sizeof head);
    offset += sizeof head;
    if (head.wDataDescribe == kBlockEnd) break;
    // With 10 bytes and a first head declaring 8: after the head, offset is 4 and 6 bytes remain,
    // 8 > 6, so nothing is visited.
    if (head.wDataSize > data.size() - offset) break;  // would run past the end
    visit(head.wDataDescribe, data.subspan(offset, head.wDataSize));
    offset += head.wDataSize;
  }
}

LogonExtensions ParseExtensionBlocks(std::span<const std::uint8_t> data) {
  LogonExtensions result;
  WalkExtensionBlocks(data, [&result](std::uint16_t type, std::span<const std::uint8_t> block) {
    // A member block of any other size is skipped; a later well-formed member block overwrites an
    // earlier one.
    if (type == kBlockMember && block.size() == kMemberBlockSize) {
      result.hasMember = true;
      result.memberOrder = block[0];
      result.memberRight = block[1];
      // Bytes 2 to 17 fill the 16-byte memberInfo: 2 + 16 = 18, the whole block.
      std::memcpy(result.memberInfo, block.data() + 2, sizeof result.memberInfo);
    } else if (type == kBlockSignature && block.size() <= kSignatureBlockMax) {
      result.hasSignature = true;
      // The limit is 64 bytes / 2 = 32 characters, and a shorter block ends earlier by the halving
      // in TextOf.
      result.signature = TextOf(block, kSignatureBlockMax / 2);
    }
  });
  return result;
}

std::optional<LogonSuccessReply> ParseLogonSuccess(std::span<const std::uint8_t> payload) {
  // Shorter payloads give nothing; bytes past the fixed part are taken as extension blocks.
  if (payload.size() < sizeof(tagLogonSuccess)) return std::nullopt;
  LogonSuccessReply reply;
  std::memcpy(&reply.fixed, payload.data(), sizeof reply.fixed);
  reply.extensions = ParseExtensionBlocks(payload.subspan(sizeof(tagLogonSuccess)));
  return reply;
}

std::optional<LogonFailureReply> ParseLogonFailure(std::span<const std::uint8_t> payload) {
  if (payload.size() < sizeof(tagLogonFailure)) return std::nullopt;
  LogonFailureReply reply;
  std::memcpy(&reply.resultCode, payload.data(), sizeof reply.resultCode);
  // The message starts after the 4-byte code; if no zero unit is sent, every whole unit up to the
  // end is taken.
  reply.message = TextOf(payload.subspan(sizeof(tagLogonFailure)), payload.size());
  return reply;
}

std::vector<std::uint8_t> RegisterFailureRecord(const LogonFailureReply& failure) {
  const std::size_t chars = std::min(failure.message.size(), kRegisterFailureChars);
  // The record starts zeroed, so the extra unit stays a terminator: "abc" gives 4 + 4 * 2 = 12
  // bytes.
  std::vector<std::uint8_t> record(sizeof(std::int32_t) + (chars + 1) * sizeof(char16_t), 0);
  std::memcpy(record.data(), &failure.resultCode, sizeof failure.resultCode);
  if (chars > 0) std::memcpy(record.data() + sizeof(std::int32_t), failure.message.data(), chars * sizeof(char16_t));
  return record;
}

LogonFailureReply ReadRegisterFailure(const void* record) {
  LogonFailureReply failure;
  // A null record reads as code 0 with an empty message.
  if (record == nullptr) return failure;
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  std::memcpy(&failure.resultCode, bytes, sizeof failure.resultCode);
  for (std::size_t i = 0; i < kRegisterFailureChars; ++i) {
    char16_t unit = 0;
    // Each unit is copied through memcpy, because its offset need not be aligned for char16_t.
    std::memcpy(&unit, bytes + sizeof(std::int32_t) + i * sizeof(char16_t), sizeof unit);
    if (unit == 0) break;
    failure.message.push_back(unit);
  }
  return failure;
}

std::optional<tagLogonFinish> ParseLogonFinish(std::span<const std::uint8_t> payload) {
  // Any size other than 583 bytes, longer or shorter, is refused.
  if (payload.size() != sizeof(tagLogonFinish)) return std::nullopt;
  tagLogonFinish finish;
  std::memcpy(&finish, payload.data(), sizeof finish);
  return finish;
}

std::optional<std::u16string> ParseSignInState(std::span<const std::uint8_t> payload) {
  // The first 8 bytes are skipped; the date text starts at byte 8 and is read up to its zero, at
  // most 100 characters.
  if (payload.size() < 8) return std::nullopt;
  return TextOf(payload.subspan(8), 100);
}

bool IsWholeLogonRecordList(std::size_t size) {
  // 0 passes as an empty list; 408 passes as two records; 300 fails.
  return size % kLogonRecordSize == 0;
}

tagLogonSummary MakeLogonSummary(const tagLogonFinish& finish) {
  tagLogonSummary summary{};
  // The 8-bit and 16-bit fields widen to the summary's 32-bit fields.
  summary.dwCarried = finish.cbCarried;
  summary.dwCarried2 = finish.wCarried;
  // The texts keep their bytes as sent; each still reads back terminated inside its width.
  std::memcpy(summary.szText1, finish.szText1, sizeof summary.szText1);
  std::memcpy(summary.szText2, finish.szText2, sizeof summary.szText2);
  std::memcpy(summary.szText3, finish.szText3, sizeof summary.szText3);
  std::memcpy(summary.szText4, finish.szText4, sizeof summary.szText4);
  std::memcpy(summary.szText5, finish.szText5, sizeof summary.szText5);
  std::memcpy(summary.szText6, finish.szText6, sizeof summary.szText6);
  std::memcpy(summary.szText7, finish.szText7, sizeof summary.szText7);
  return summary;
}

std::u16string SignInDateText(std::int64_t unixTime) {
  const std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm local{};
  // The conversion uses the local time zone, so the same instant can give different dates on
  // different machines.
  localtime_r(&t, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections; month and day are padded to
  // two digits.
  std::snprintf(text, sizeof text, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::u16string result;
  // The text holds only ASCII digits and hyphens, so each byte widens to one UTF-16 unit
  // unchanged.
  for (const char* p = text; *p != '\0'; ++p) result.push_back(static_cast<char16_t>(*p));
  return result;
}

}  // namespace zenvo
