/*
 * Keeps secrets in the desktop secret service through libsecret when UsesSecretService allows it,
 * and otherwise as text in the settings store. Writes that reach the service remove the settings
 * copy. Reads fall back to the settings store when the service has no usable answer. Service items
 * are identified by the lower-cased key path and the value name.
 */
#include "platform/SecretStore.h"

#include <libsecret/secret.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/SettingsStore.h"

namespace zenvo::platform {
namespace {

constexpr char kKeyAttribute[] = "key";
constexpr char kNameAttribute[] = "name";
// The most a kept secret holds, in bytes (a scrambled password of 128 characters is 1,024).
constexpr std::size_t kSecretCapacity = 4096;

// The attribute list ends with a null-named entry. With SECRET_SCHEMA_NONE, items are also matched
// by the schema name.
const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.zenvo.GameCentre.Setting",
                                      SECRET_SCHEMA_NONE,
                                      {{kKeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {kNameAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Key paths are case-insensitive in the settings store: the service sees them in lower case.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Frees the error when there is one, so callers can test and discard it in a single call.
bool Failed(GError* error) {
  if (error == nullptr) return false;
  g_error_free(error);
  return true;
}

// Order matters: "0" disables, and a missing bus disables even with "1". "1" then forces use, and
// otherwise the service is used only when ZENVO_SETTINGS_DB is unset or empty.
bool Wanted() {
  const char* choice = std::getenv("ZENVO_SECRET_SERVICE");
  if (choice && std::string_view(choice) == "0") return false;
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;  // no session bus: nothing to ask
  if (choice && std::string_view(choice) == "1") return true;
  const char* moved = std::getenv("ZENVO_SETTINGS_DB");
  return !moved || !*moved;
}

// One lookup of a name that is never written: an answer, even "none", means the service is
// there; a missing bus or service is an error at once.
bool ServiceAnswers() {
  GError* error = nullptr;
  gchar* found =
      secret_password_lookup_sync(Schema(), nullptr, &error, kKeyAttribute, "", kNameAttribute, "", nullptr);
  if (found) secret_password_free(found);
  return !Failed(error);
}

}  // namespace

bool SecretStore::UsesSecretService() {
  static std::once_flag once;
  static bool uses = false;
  // Decided once per process and thread-safe. The result stays fixed even if the service appears
  // or goes away later.
  std::call_once(once, [] { uses = Wanted() && ServiceAnswers(); });
  return uses;
}

bool SecretStore::Write(std::string_view keyPath, std::string_view name, std::string_view secret) {
  SettingsStore& settings = SettingsStore::Instance();
  // Nothing is written for a key path the settings store does not have.
  if (!settings.KeyExists(keyPath)) return false;
  if (UsesSecretService()) {
    if (secret.empty()) {
      // An empty secret clears the service entry and leaves an empty text value in the settings
      // store.
      Delete(keyPath, name);
      return settings.WriteText(keyPath, name, "");
    }
    const std::string key = Folded(keyPath), value(name), text(secret);
    const std::string label = "Zenvo游戏中心 " + value;
    GError* error = nullptr;
    const bool stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   text.c_str(), nullptr, &error, kKeyAttribute, key.c_str(),
                                                   kNameAttribute, value.c_str(), nullptr) &&
                        !Failed(error);
    if (stored) {
      // After a successful store, the plain copy in the settings store is removed.
      settings.DeleteValue(keyPath, name);
      return true;
    }
    // The service refused (a locked keyring the player would not open): keep it as before.
  }
  // Reached when the service is not used or refused the store.
  return settings.WriteText(keyPath, name, secret);
}

std::optional<std::string> SecretStore::Read(std::string_view keyPath, std::string_view name) {
  if (UsesSecretService()) {
    const std::string key = Folded(keyPath), value(name);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, kKeyAttribute, key.c_str(),
                                               kNameAttribute, value.c_str(), nullptr);
    // A lookup error is discarded, and the settings store is read instead.
    Failed(error);
    if (found) {
      // Another process's answer: a secret larger than any we keep is not taken.
      const std::size_t size = ::strnlen(found, kSecretCapacity + 1);
      std::optional<std::string> secret;
      if (size <= kSecretCapacity) secret.emplace(found, size);
      secret_password_free(found);
      if (secret) return secret;
    }
  }
  return SettingsStore::Instance().ReadText(keyPath, name);
}

bool SecretStore::Delete(std::string_view keyPath, std::string_view name) {
  bool deleted = false;
  if (UsesSecretService()) {
    const std::string key = Folded(keyPath), value(name);
    GError* error = nullptr;
    deleted = secret_password_clear_sync(Schema(), nullptr, &error, kKeyAttribute, key.c_str(),
                                         kNameAttribute, value.c_str(), nullptr);
    Failed(error);
  }
  // Both stores are cleared. The result is true if either one removed something.
  return SettingsStore::Instance().DeleteValue(keyPath, name) || deleted;
}

void SecretStore::DeleteBelow(std::string_view keyPath) {
  if (!UsesSecretService()) return;
  const std::string prefix = Folded(keyPath);
  GError* error = nullptr;
  // Lists every item of this schema, without an attribute filter, and picks matches by hand below.
  GList* items = secret_password_search_sync(Schema(), SECRET_SEARCH_ALL, nullptr, &error, nullptr);
  Failed(error);
  for (GList* item = items; item != nullptr; item = item->next) {
    GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(item->data));
    const auto* key = static_cast<const gchar*>(g_hash_table_lookup(attributes, kKeyAttribute));
    const auto* name = static_cast<const gchar*>(g_hash_table_lookup(attributes, kNameAttribute));
    const std::string_view found = key ? key : "";
    const bool below =
        found == prefix || (found.size() > prefix.size() && found.compare(0, prefix.size(), prefix) == 0 &&
                            found[prefix.size()] == '\\');
    if (below && name != nullptr) {
      GError* clearError = nullptr;
      secret_password_clear_sync(Schema(), nullptr, &clearError, kKeyAttribute, key, kNameAttribute, name,
                                 nullptr);
      Failed(clearError);
    }
    // Releases the attribute table for this item. The list and its items are released after the
    // loop.
    g_hash_table_unref(attributes);
  }
  g_list_free_full(items, g_object_unref);
}

}  // namespace zenvo::platform
