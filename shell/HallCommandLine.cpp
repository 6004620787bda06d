/*
 * Builds and reads the JSON command line that carries an account from the launcher to the hall.
 * BuildHallCommandLine stores the password as a platform hand-over secret and writes only its key.
 * It drops that secret again when the line would overflow. ParseHallCommandLine reads the fields
 * back leniently, and TakeHandOverPassword consumes the secret or unscrambles an older "p". Write
 * is the single serializer and enforces the capacity for every built line.
 */
#include "shell/HallCommandLine.h"

#include <json/json.h>

#include <memory>

#include "platform/HandOverSecret.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"

namespace zenvo {
namespace {

// The account is cut to this many UTF-8 bytes, on a character boundary, before it is written as
// "n".
constexpr std::size_t kAccountBytes = 63;

std::string Write(const Json::Value& object) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  // Json::Value keeps object members sorted: "a", "c", "k", "m", "n".
  std::string text = " " + Json::writeString(builder, object) + "\n";
  // The comparison is strict because the capacity counts a terminating zero. An overlong line
  // yields an empty string.
  return text.size() < kHallCommandLineCapacity ? text : std::string();
}

// Cuts UTF-8 text to at most `bytes` without splitting a character.
std::string CutUtf8(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // Starting at index `bytes`, the first byte that would be dropped, the cut steps back over
  // continuation bytes (10xxxxxx). For a three-byte character at 62–64 with bytes = 63, text[63]
  // is a continuation, so end backs to 62 and 62 bytes remain.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// At most kHandOverPasswordLength characters, never half a surrogate pair.
std::u16string CutPassword(std::u16string password) {
  if (password.size() <= kHandOverPasswordLength) return password;
  password.resize(kHandOverPasswordLength);
  // A high surrogate left last would lose its pair, so it is dropped, leaving 32 units.
  if (password.back() >= 0xD800 && password.back() <= 0xDBFF) password.pop_back();
  return password;
}

}  // namespace

std::string BuildHallCommandLine(std::u16string_view account, std::u16string_view password, bool remember,
                                 bool automatic, std::string_view updateFolder) {
  const std::string key = platform::PutHandOverSecret(platform::Utf16ToUtf8(password));
  // An empty key means the secret could not be stored, and no line is built.
  if (key.empty()) return {};
  Json::Value object(Json::objectValue);
  object["a"] = automatic;
  if (!updateFolder.empty()) object["c"] = std::string(updateFolder);
  object["k"] = key;
  object["m"] = remember;
  object["n"] = CutUtf8(platform::Utf16ToUtf8(account), kAccountBytes);
  std::string line = Write(object);
  // A line too long to use is discarded, so its secret is removed rather than left behind unread.
  if (line.empty()) platform::DropHandOverSecret(key);
  return line;
}

void DropHandOver(std::string_view commandLine) {
  // Only a line that parses and names a key has a secret to delete.
  if (const auto line = ParseHallCommandLine(commandLine); line && !line->secretKey.empty())
    platform::DropHandOverSecret(line->secretKey);
}

std::string BuildUpdateOnlyCommandLine(std::string_view updateFolder) {
  Json::Value object(Json::objectValue);
  object["c"] = std::string(updateFolder);
  return Write(object);
}

std::optional<HallCommandLine> ParseHallCommandLine(std::string_view text) {
  // Bytes beyond 511 are ignored, matching the limit that Write enforces.
  if (text.size() >= kHallCommandLineCapacity) text = text.substr(0, kHallCommandLineCapacity - 1);
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
    return std::nullopt;
  }
  HallCommandLine line;
  // A field of the wrong type is ignored rather than failing the parse. A non-string "n" leaves
  // account unset, which the hall reads as no account.
  if (root["c"].isString()) line.updateFolder = root["c"].asString();
  if (root["n"].isString()) line.account = root["n"].asString();
  if (root["k"].isString()) line.secretKey = root["k"].asString();
  if (root["p"].isString()) line.scrambledPassword = root["p"].asString();
  // Only a real JSON true counts. A missing or non-boolean value reads as false.
  line.remember = root["m"].isBool() && root["m"].asBool();
  line.automatic = root["a"].isBool() && root["a"].asBool();
  return line;
}

std::u16string TakeHandOverPassword(const HallCommandLine& line) {
  // With no "k", the older scrambled "p" is used. A missing "p" is empty and unscrambles to an
  // empty password.
  if (line.secretKey.empty()) return UnscrambleHandOverPassword(line.scrambledPassword);
  const auto secret = platform::TakeHandOverSecret(line.secretKey);
  // A key the platform does not accept gives an empty password, and "p" is not tried.
  return secret ? CutPassword(platform::Utf8ToUtf16(*secret)) : std::u16string();
}

std::u16string UnscrambleHandOverPassword(const std::string& scrambled) {
  std::u16string password;
  // The capacity includes the terminating zero, so at most 33 characters come out. A longer
  // scrambled password fails and stays empty.
  CKQEncrypt::Unscramble(platform::Utf8ToUtf16(scrambled), password, kHandOverPasswordLength + 1);
  return password;
}

}  // namespace zenvo
