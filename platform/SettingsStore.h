// The per-user settings store (the "registry"): keys and sub-keys named by paths with "\"
// between the parts (case-insensitive), holding typed values: 32-bit numbers, texts (UTF-8)
// and bytes. Reading a value as another type counts as missing. Every write is atomic and
// durable; the launcher and the hall may use the store at the same time.
//
// The store is an SQLite database at $ZENVO_SETTINGS_DB, else $XDG_CONFIG_HOME/zenvo/registry.db
// (~/.config when unset), created with mode 0600 in a 0700 folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvo::platform {

enum class ValueType : int { Number = 1, Text = 2, Bytes = 3 };

struct SettingsValue {
  std::string name;
  ValueType type;
  std::uint32_t number = 0;
  std::string data;  // the text (UTF-8) or the bytes
};

class SettingsStore {
 public:
  // The process's store at the default location (opened on first use).
  static SettingsStore& Instance();
  static std::string DefaultPath();

  explicit SettingsStore(std::string path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  bool IsOpen();
  const std::string& Path() const { return m_path; }

  bool KeyExists(std::string_view path);
  // Creates the key and every missing parent.
  bool CreateKey(std::string_view path);
  // Deletes the key, its values and all its sub-keys, depth first. False when it did not exist.
  bool DeleteKey(std::string_view path);
  // The name of the index-th direct sub-key (in creation order), or nothing past the end.
  std::optional<std::string> SubKeyName(std::string_view path, std::size_t index);
  std::vector<std::string> SubKeys(std::string_view path);

  // Writes fail (false) when the key does not exist.
  bool WriteNumber(std::string_view path, std::string_view name, std::uint32_t value);
  bool WriteText(std::string_view path, std::string_view name, std::string_view utf8);
  bool WriteBytes(std::string_view path, std::string_view name, std::string_view bytes);
  std::optional<std::uint32_t> ReadNumber(std::string_view path, std::string_view name);
  std::optional<std::string> ReadText(std::string_view path, std::string_view name);
  std::optional<std::string> ReadBytes(std::string_view path, std::string_view name);
  bool DeleteValue(std::string_view path, std::string_view name);
  std::vector<SettingsValue> Values(std::string_view path);

 private:
  struct Impl;
  bool Open();
  std::optional<std::int64_t> FindKey(std::string_view path);
  bool WriteValue(std::string_view path, std::string_view name, ValueType type, std::int64_t number,
                  std::string_view data);
  std::optional<SettingsValue> ReadValue(std::string_view path, std::string_view name, ValueType type);

  std::string m_path;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace zenvo::platform
