/*
 * Presents the platform settings store as registry-like keys. A CKQRegKey holds only a path under
 * "Software\<company>\<product>\<item>", and each read or write goes by that path to the
 * process-wide SettingsStore, or to the SecretStore for secret strings. The product name is shared
 * process-wide under a mutex. The first constructed key sets it from the program name unless
 * SetProductName ran before. Nothing is held open, so Close only forgets the path and a move
 * transfers it. Failed reads report a zero length or the default value and leave the text empty.
 */
#include "shell/KQRegKey.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Files.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"

namespace zenvo {
namespace {

// The product name shared by every key. `set` records whether the program-name default or
// SetProductName has already filled it.
struct ProductNameState {
  std::mutex mutex;
  std::u16string name;
  bool set = false;
};

ProductNameState& Product() {
  // A function-local static is created on first use, so it also exists for keys constructed during
  // static initialization.
  static ProductNameState product;
  return product;
}

std::u16string_view UpToZero(std::u16string_view text) {
  const auto end = text.find(u'\0');
  return end == std::u16string_view::npos ? text : text.substr(0, end);
}

std::u16string FitProductName(std::u16string_view name) {
  name = UpToZero(name);
  // At most kProductNameCapacity − 1 units are kept, because the zero counts toward the capacity.
  return std::u16string(name.substr(0, CKQRegKey::kProductNameCapacity - 1));
}

std::string Utf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(UpToZero(text));
}

// An empty name adds nothing, so "A" with u"" stays "A". Otherwise the parts are joined with a
// backslash, so "A" and u"B" give "A\B".
std::string Join(std::string_view parent, std::u16string_view name) {
  std::string path(parent);
  const std::string child = Utf8(name);
  if (!child.empty()) {
    if (!path.empty()) path += '\\';
    path += child;
  }
  return path;
}

platform::SettingsStore& Store() {
  return platform::SettingsStore::Instance();
}

// A text read into `text` when it fits `capacity` (with the terminating zero); its length.
std::size_t FitText(const std::optional<std::string>& stored, std::u16string& text, std::size_t capacity) {
  text.clear();
  if (!stored) return 0;
  std::u16string value = platform::Utf8ToUtf16(*stored);
  // A value that is too long is refused whole, not cut. With capacity 5, "abcd" fits, while
  // "abcde" reads as empty with length 0. An empty stored text also returns 0.
  if (value.size() + 1 > capacity) return 0;
  text = std::move(value);
  return text.size();
}

}  // namespace

CKQRegKey::CKQRegKey() {
  ProductNameState& product = Product();
  std::lock_guard lock(product.mutex);
  // Only the first key sets the default, and a name given by SetProductName is never overwritten.
  if (!product.set) {
    product.name = FitProductName(platform::Utf8ToUtf16(platform::ProgramName()));
    product.set = true;
  }
}

CKQRegKey::~CKQRegKey() {
  Close();
}

CKQRegKey::CKQRegKey(CKQRegKey&& other) noexcept : m_path(std::move(other.m_path)) {
  // The source is left closed, so its later calls and destructor see no key.
  other.m_path.clear();
}

CKQRegKey& CKQRegKey::operator=(CKQRegKey&& other) noexcept {
  if (this != &other) {
    m_path = std::move(other.m_path);
    other.m_path.clear();
  }
  return *this;
}

void CKQRegKey::SetProductName(std::u16string_view name) {
  ProductNameState& product = Product();
  std::lock_guard lock(product.mutex);
  product.name = FitProductName(name);
  product.set = true;
}

std::u16string CKQRegKey::ProductName() {
  ProductNameState& product = Product();
  std::lock_guard lock(product.mutex);
  return product.name;
}

bool CKQRegKey::OpenPath(std::string path, bool create) {
  // The key is closed first, so a failed open leaves it closed rather than at its previous path.
  Close();
  auto& store = Store();
  // An existing key opens. A missing key opens only when `create` is set and creation succeeds.
  if (!store.KeyExists(path) && !(create && store.CreateKey(path))) return false;
  m_path = std::move(path);
  return true;
}

bool CKQRegKey::OpenItem(std::u16string_view item, bool create) {
  return OpenProductItem(ProductName(), item, create);
}

bool CKQRegKey::OpenProductItem(std::u16string_view product, std::u16string_view item, bool create) {
  // For example, product "P" and item "I" give Software\<company key>\P\I. Empty parts are skipped
  // by Join.
  std::string path = "Software\\" + Utf8(kCompanyKey);
  path = Join(path, product);
  path = Join(path, item);
  return OpenPath(std::move(path), create);
}

// Makes a key for a path already known to exist, without touching the store.
CKQRegKey CKQRegKey::Opened(std::string path) {
  CKQRegKey key;
  key.m_path = std::move(path);
  return key;
}

CKQRegKey CKQRegKey::SubKey(std::u16string_view name, bool create) const {
  // A closed parent yields a closed key, as does a missing sub-key when `create` is false.
  if (!IsOpen()) return CKQRegKey();
  std::string path = Join(m_path, name);
  auto& store = Store();
  if (!store.KeyExists(path) && !(create && store.CreateKey(path))) return CKQRegKey();
  return Opened(std::move(path));
}

CKQRegKey CKQRegKey::OpenSubKey(std::u16string_view name) const {
  return SubKey(name, false);
}

CKQRegKey CKQRegKey::CreateSubKey(std::u16string_view name) const {
  return SubKey(name, true);
}

bool CKQRegKey::EnumSubKey(std::size_t index, std::u16string& name, std::size_t capacity) const {
  if (!IsOpen()) return false;
  const auto found = Store().SubKeyName(m_path, index);
  if (!found) return false;
  std::u16string text = platform::Utf8ToUtf16(*found);
  // A name that does not fit `capacity` fails rather than being truncated. Past the last sub-key
  // the result is also false.
  if (text.size() + 1 > capacity) return false;
  name = std::move(text);
  return true;
}

std::uint32_t CKQRegKey::ReadDWORD(std::u16string_view name, std::uint32_t defaultValue) const {
  if (!IsOpen()) return defaultValue;
  // A closed key or a missing value gives defaultValue, so the result cannot tell a stored value
  // equal to the default from an absent one.
  return Store().ReadNumber(m_path, Utf8(name)).value_or(defaultValue);
}

bool CKQRegKey::WriteDWORD(std::u16string_view name, std::uint32_t value) {
  return IsOpen() && Store().WriteNumber(m_path, Utf8(name), value);
}

std::size_t CKQRegKey::ReadString(std::u16string_view name, std::u16string& text,
                                  std::size_t capacity) const {
  text.clear();
  return IsOpen() ? FitText(Store().ReadText(m_path, Utf8(name)), text, capacity) : 0;
}

bool CKQRegKey::WriteString(std::u16string_view name, std::u16string_view text) {
  return IsOpen() && Store().WriteText(m_path, Utf8(name), Utf8(text));
}

bool CKQRegKey::WriteScrambledString(std::u16string_view name, std::u16string_view text) {
  std::u16string scrambled;
  // A text whose scrambled form would not fit kScrambledCapacity is not written at all.
  if (!CKQEncrypt::Scramble(text, scrambled, kScrambledCapacity)) return false;
  return WriteString(name, scrambled);
}

std::size_t CKQRegKey::ReadScrambledString(std::u16string_view name, std::u16string& text,
                                           std::size_t capacity) const {
  text.clear();
  std::u16string scrambled;
  // A result of 0 also covers a stored text longer than kScrambledCapacity.
  if (ReadString(name, scrambled, kScrambledCapacity) == 0) return 0;
  // Unscramble's result is not checked: on failure it has cleared `text`, so the length returned
  // is 0.
  CKQEncrypt::Unscramble(scrambled, text, capacity);
  return text.size();
}

bool CKQRegKey::WriteSecretString(std::u16string_view name, std::u16string_view text) {
  // Secret strings go to the SecretStore under the same path and name, not to the settings store.
  return IsOpen() && platform::SecretStore::Write(m_path, Utf8(name), Utf8(text));
}

std::size_t CKQRegKey::ReadSecretString(std::u16string_view name, std::u16string& text,
                                        std::size_t capacity) const {
  text.clear();
  return IsOpen() ? FitText(platform::SecretStore::Read(m_path, Utf8(name)), text, capacity) : 0;
}

bool CKQRegKey::WriteBinary(std::u16string_view name, std::span<const std::uint8_t> bytes) {
  if (!IsOpen()) return false;
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return Store().WriteBytes(m_path, Utf8(name), data);
}

std::size_t CKQRegKey::ReadBinary(std::u16string_view name, std::span<std::uint8_t> buffer) const {
  if (!IsOpen()) return 0;
  const auto stored = Store().ReadBytes(m_path, Utf8(name));
  if (!stored || stored->size() > buffer.size()) return 0;
  // Stored bytes larger than the buffer give 0 and copy nothing. An empty stored value also gives
  // 0.
  std::copy(stored->begin(), stored->end(), reinterpret_cast<char*>(buffer.data()));
  return stored->size();
}

bool CKQRegKey::DeleteValue(std::u16string_view name) {
  return IsOpen() && Store().DeleteValue(m_path, Utf8(name));
}

bool CKQRegKey::DeleteKey(std::u16string_view name) {
  // A name without a part of its own would take the open key itself with it.
  if (!IsOpen() || UpToZero(name).find_first_not_of(u"\\/") == std::u16string_view::npos) return false;
  const std::string path = Join(m_path, name);
  // Secrets below the path are deleted first, so none outlive the key they belong to.
  platform::SecretStore::DeleteBelow(path);
  return Store().DeleteKey(path);
}

bool CKQRegKey::Close() {
  // No handle is held, so closing cannot fail.
  m_path.clear();
  return true;
}

}  // namespace zenvo
