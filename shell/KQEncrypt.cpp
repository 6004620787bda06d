#include "shell/KQEncrypt.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/MachineIdentity.h"
#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "shell/Md5Stream.h"

namespace zenvo {
namespace {

using Md5Bytes = std::array<std::uint8_t, 16>;

// Texts are zero-terminated: whatever follows a zero unit is not part of the text.
std::u16string_view UpToZero(std::u16string_view text) {
  const auto end = text.find(u'\0');
  return end == std::u16string_view::npos ? text : text.substr(0, end);
}

std::optional<Md5Bytes> Md5Of(std::string_view bytes) {
  Md5Bytes digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
      size != digest.size())
    return std::nullopt;
  return digest;
}

template <typename Text>
Text HexOf(const Md5Bytes& digest, bool upper) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = upper ? kUpper : kLower;
  Text text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text.push_back(static_cast<typename Text::value_type>(digits[byte >> 4]));
    text.push_back(static_cast<typename Text::value_type>(digits[byte & 0x0F]));
  }
  return text;
}

std::u16string DigestOfAnsi(std::string_view ansi) {
  // MD5 over bytes in memory cannot fail short of an exhausted process; the digest of
  // nothing is still 32 characters so that callers always get a well-formed field.
  const auto digest = Md5Of(ansi);
  return HexOf<std::u16string>(digest.value_or(Md5Bytes{}), true);
}

void AppendHex4(std::u16string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    out.push_back(static_cast<char16_t>(kDigits[(value >> shift) & 0x0F]));
}

std::optional<std::uint16_t> ParseHex4(std::u16string_view text) {
  std::uint16_t value = 0;
  for (char16_t c : text) {
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      return std::nullopt;
    }
    value = static_cast<std::uint16_t>((value << 4) | digit);
  }
  return value;
}

// rand() mod 0xFFFF of the C runtime the scrambling was made for.
std::uint16_t RandomKey() {
  return static_cast<std::uint16_t>(platform::Random15() % 0xFFFF);
}

std::size_t RoundUpToGroup(std::size_t length) {
  return (length + CKQEncrypt::kCellsPerGroup - 1) / CKQEncrypt::kCellsPerGroup * CKQEncrypt::kCellsPerGroup;
}

// Writes a 32-bit number little-endian over bytes [offset, offset + 4) of a UTF-16 buffer.
template <std::size_t N>
void PutLittleEndian(std::array<char16_t, N>& units, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t byte = offset + i;
    const auto part = static_cast<std::uint16_t>((value >> (8 * i)) & 0xFF);
    char16_t& unit = units[byte / 2];
    unit = static_cast<char16_t>(byte % 2 == 0 ? (unit & 0xFF00) | part : (unit & 0x00FF) | (part << 8));
  }
}

}  // namespace

bool CKQEncrypt::PasswordDigest(std::u16string_view text, std::u16string& digest) {
  digest = DigestOfAnsi(platform::Utf16ToAnsi(UpToZero(text)));
  return true;
}

std::u16string CKQEncrypt::PasswordDigest(std::u16string_view text) {
  std::u16string digest;
  PasswordDigest(text, digest);
  return digest;
}

bool CKQEncrypt::Scramble(std::u16string_view text, std::u16string& output, std::size_t capacity) {
  text = UpToZero(text);
  const std::size_t length = text.size();
  // The first cell carries the length in 16 bits; a longer text could never be unscrambled.
  if (length > 0xFFFF) return false;

  std::array<std::uint16_t, kCellsPerGroup> keys{};
  keys[0] = static_cast<std::uint16_t>(length);
  for (std::size_t i = 1; i < keys.size(); ++i) keys[i] = RandomKey();

  const std::size_t cells = RoundUpToGroup(length);
  if (capacity < cells * kCellLength + 1) return false;

  std::u16string result;
  result.reserve(cells * kCellLength);
  for (std::size_t j = 0; j < cells; ++j) {
    const std::uint16_t key = keys[j % kCellsPerGroup];
    const std::uint16_t value = j < length ? static_cast<std::uint16_t>(text[j] ^ key)
                                           : static_cast<std::uint16_t>(key ^ RandomKey());
    AppendHex4(result, key);
    AppendHex4(result, value);
  }
  output = std::move(result);
  return true;
}

bool CKQEncrypt::Unscramble(std::u16string_view text, std::u16string& output, std::size_t capacity) {
  output.clear();
  text = UpToZero(text);
  if (text.size() < kMinScrambledLength) return false;
  const auto length = ParseHex4(text.substr(0, 4));
  if (!length) return false;
  if (text.size() != RoundUpToGroup(*length) * kCellLength) return false;
  if (capacity < static_cast<std::size_t>(*length) + 1) return false;

  std::u16string result;
  result.reserve(*length);
  for (std::size_t i = 0; i < *length; ++i) {
    const auto key = ParseHex4(text.substr(i * kCellLength, 4));
    const auto value = ParseHex4(text.substr(i * kCellLength + 4, 4));
    if (!key || !value) return false;
    result.push_back(static_cast<char16_t>(*key ^ *value));
  }
  // A forged text may yield a zero unit; as a zero-terminated text it ends there.
  output = std::u16string(UpToZero(result));
  return true;
}

bool CKQEncrypt::MachineSerial(std::u16string& serial) {
  // The adapter's address as text stands in a zero-filled buffer of 13 UTF-16 units; volume
  // serials are written raw over its first twelve bytes.
  std::array<char16_t, 13> units{};
  const auto address = platform::FirstAdapterAddress();
  if (address) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < address->size(); ++i) {
      units[2 * i] = static_cast<char16_t>(kDigits[(*address)[i] >> 4]);
      units[2 * i + 1] = static_cast<char16_t>(kDigits[(*address)[i] & 0x0F]);
    }
  }
  struct Mix {
    char drive;
    std::size_t offset;
  };
  static constexpr Mix kWithAddress[] = {{'C', 4}, {'D', 8}};
  static constexpr Mix kWithoutAddress[] = {{'C', 0}, {'D', 4}, {'E', 8}};
  auto mix = [&](const auto& drives) {
    for (const Mix& m : drives) {
      if (const auto volume = platform::VolumeSerial(m.drive)) PutLittleEndian(units, m.offset, *volume);
    }
  };
  if (address) {
    mix(kWithAddress);
  } else {
    mix(kWithoutAddress);
  }

  // How the mixed units reach the digest, so that the same computer always gives the same
  // serial: the text is the first twelve units without their trailing zero units, so an
  // empty collection digests the empty text. A zero unit inside it (half of a volume serial)
  // goes in as a zero byte instead of cutting the text short, which would throw away what
  // follows it. Every other unit is converted to the ANSI code page on its own; one that the
  // code page cannot hold (a surrogate half, an unmapped character) becomes '?', as in any
  // converted text.
  std::size_t count = 12;
  while (count > 0 && units[count - 1] == u'\0') --count;
  std::string ansi;
  for (std::size_t i = 0; i < count; ++i) {
    if (units[i] == u'\0') {
      ansi.push_back('\0');
    } else {
      ansi += platform::Utf16ToAnsi(std::u16string_view(&units[i], 1));
    }
  }
  serial = DigestOfAnsi(ansi);
  return true;
}

std::u16string CKQEncrypt::MachineSerial() {
  std::u16string serial;
  MachineSerial(serial);
  return serial;
}

std::string CKQEncrypt::FileDigest(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  CMd5Stream digest;
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (!digest.Update(chunk.data(), read)) return {};
    if (read < chunk.size()) break;
  }
  if (std::ferror(file.get())) return {};
  return digest.Finish();
}

}  // namespace zenvo
