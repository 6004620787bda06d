// A key of the per-user settings store, below "Software\ZenvoGame\<product>\<item>": the
// client's remembered accounts, options and per-game limits. One object holds one open key
// (or none) and is closed when it goes; sub keys are opened as objects of their own.
//
// Names and texts are UTF-16. Buffer capacities count characters with the terminating zero,
// as the callers' fixed-width fields do: a value that does not fit reads as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zenvo {

class CKQRegKey {
 public:
  // The company key above every product.
  static constexpr std::u16string_view kCompanyKey = u"ZenvoGame";
  // The process-wide product name holds at most 63 characters and a terminating zero.
  static constexpr std::size_t kProductNameCapacity = 64;
  // Room for a scrambled string, written and read (1024 characters and a zero).
  static constexpr std::size_t kScrambledCapacity = 1025;

  // The first key constructed in a process names the product after the running program
  // ("Halvix" for the hall) unless SetProductName came first.
  CKQRegKey();
  ~CKQRegKey();
  CKQRegKey(CKQRegKey&& other) noexcept;
  CKQRegKey& operator=(CKQRegKey&& other) noexcept;
  CKQRegKey(const CKQRegKey&) = delete;
  CKQRegKey& operator=(const CKQRegKey&) = delete;

  static void SetProductName(std::u16string_view name);
  static std::u16string ProductName();

  // Closes any open key, then opens "Software\ZenvoGame\<product>\<item>" (the product key
  // itself for an empty item), creating it when it does not exist and `create` is set.
  bool OpenItem(std::u16string_view item, bool create);
  // The same below another product (a game's own name).
  bool OpenProductItem(std::u16string_view product, std::u16string_view item, bool create);

  // A sub key of the open key ("%ld" of a user id, or a path such as "Option\Golbal"); the
  // result is closed (false) when the key does not exist or nothing is open.
  CKQRegKey OpenSubKey(std::u16string_view name) const;
  // The same, creating the sub key when it does not exist.
  CKQRegKey CreateSubKey(std::u16string_view name) const;
  // The name of the index-th sub key, in creation order. False past the end, and for a name
  // that does not fit into `capacity` (which ends an enumeration as it would end there).
  bool EnumSubKey(std::size_t index, std::u16string& name, std::size_t capacity) const;

  // A missing value, or one of another type, reads as the default.
  std::uint32_t ReadDWORD(std::u16string_view name, std::uint32_t defaultValue) const;
  bool WriteDWORD(std::u16string_view name, std::uint32_t value);

  // Reads a string value into `text` and returns its length; 0 with an empty `text` when the
  // value is missing, of another type, or longer than `capacity` − 1 characters.
  std::size_t ReadString(std::u16string_view name, std::u16string& text, std::size_t capacity) const;
  // Writes `text` up to its first zero unit.
  bool WriteString(std::u16string_view name, std::u16string_view text);

  // Scrambles `text` (at most 128 characters fit into kScrambledCapacity) and writes the result.
  bool WriteScrambledString(std::u16string_view name, std::u16string_view text);
  // Reads up to kScrambledCapacity characters and unscrambles them into `text` (at most
  // `capacity` − 1 characters); returns the length, 0 with an empty `text` on any failure.
  std::size_t ReadScrambledString(std::u16string_view name, std::u16string& text, std::size_t capacity) const;

  // A secret string (the remembered password, its token): kept in the desktop's secret service
  // where there is one, else a string value like any other (platform/SecretStore.h). Read as
  // ReadString reads.
  bool WriteSecretString(std::u16string_view name, std::u16string_view text);
  std::size_t ReadSecretString(std::u16string_view name, std::u16string& text, std::size_t capacity) const;

  bool WriteBinary(std::u16string_view name, std::span<const std::uint8_t> bytes);
  // Copies the bytes into `buffer` and returns their count; 0 when the value is missing, of
  // another type or larger than `buffer`.
  std::size_t ReadBinary(std::u16string_view name, std::span<std::uint8_t> buffer) const;

  bool DeleteValue(std::u16string_view name);
  // Deletes the sub key `name` with all its sub keys, values and secrets, depth first.
  bool DeleteKey(std::u16string_view name);

  // Closing a key that is not open does nothing and succeeds.
  bool Close();
  bool IsOpen() const { return !m_path.empty(); }
  explicit operator bool() const { return IsOpen(); }
  // The store path of the open key (UTF-8), empty when none is open.
  const std::string& Path() const { return m_path; }

 private:
  static CKQRegKey Opened(std::string path);
  CKQRegKey SubKey(std::u16string_view name, bool create) const;
  bool OpenPath(std::string path, bool create);

  std::string m_path;
};

}  // namespace zenvo
