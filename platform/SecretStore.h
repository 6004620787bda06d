// The secrets the player asked us to keep (the remembered password and its token). Each
// belongs to a value of the settings store, named by its key path and value name. Where the
// desktop session offers a secret service (on its session bus) they are kept there and the
// settings store holds no copy; otherwise they are text values of the settings store (mode
// 0600) like any other. A settings store moved by $ZENVO_SETTINGS_DB (tests, the demo) keeps
// its secrets itself unless $ZENVO_SECRET_SERVICE=1; $ZENVO_SECRET_SERVICE=0 never asks the
// secret service. Reading falls back to the settings store, so a secret kept there earlier is
// still found. Without a session bus nothing is asked at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenvo::platform {

class SecretStore {
 public:
  // Whether this process keeps secrets in the secret service (decided once, on first use).
  static bool UsesSecretService();

  // Keeps `secret` for the value `name` of `keyPath` (which must exist in the settings store).
  // An empty secret is kept as an empty text value of the settings store.
  static bool Write(std::string_view keyPath, std::string_view name, std::string_view secret);
  // The secret, or nothing when none is kept (nor a text value of that name).
  static std::optional<std::string> Read(std::string_view keyPath, std::string_view name);
  // Forgets the secret wherever it is kept.
  static bool Delete(std::string_view keyPath, std::string_view name);
  // Forgets the secret-service secrets of `keyPath` and of every key below it; the settings
  // store's own values go when the key is deleted.
  static void DeleteBelow(std::string_view keyPath);
};

}  // namespace zenvo::platform
