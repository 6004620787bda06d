/*
 * Hall steps that do not draw: recording the install path, registering update items and turning
 * the launcher's command line into a start decision. The file also checks the hall's own item on a
 * worker thread and restarts the launcher at exit. ReadHallArguments takes the hand-over password
 * before anything else, so the secret is consumed even when the account turns out to be missing.
 */
#include "shell/HallStartup.h"

#include <cstdint>

#include "catalog/HallFlags.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"
#include "services/MissionLogon.h"
#include "shell/HallCommandLine.h"
#include "shell/KQRegKey.h"
#include "shell/LauncherStartup.h"
#include "shell/PlatformConfig.h"
#include "update/GlobalUnits.h"
#include "update/UpdateFolder.h"

namespace zenvo {

bool WriteInstallPath() {
  CKQRegKey key;
  // An empty item opens the product's own key, which is created when missing.
  return key.OpenItem(u"", true) &&
         key.WriteString(u"InstallPath", platform::Utf8ToUtf16(platform::ProgramDirectory()));
}

void RegisterHallUpdateItems(CGlobalUnits& units, const CPlatformConfig& config) {
  // FindItem registers an item; only "test" is also checked here, at once.
  units.CheckItem(units.FindItem(kTestItemName));
  units.FindItem(kPlazaItemName);
  for (const auto& game : config.GetGameNames()) units.FindItem(game);
}

HallStart ReadHallArguments(const std::vector<std::string>& arguments, tagHallSignIn& signIn) {
  signIn = tagHallSignIn{};
  // The signIn record is reset first, so every early return leaves it empty.
  if (arguments.empty()) return HallStart::ShowLogin;
  const auto line = ParseHallCommandLine(HandOverCommandLine(arguments));
  if (!line) return HallStart::ShowLogin;
  // Taken at once: the private hand-over is gone whatever comes next.
  std::u16string password = TakeHandOverPassword(*line);
  if (!line->updateFolder.empty()) {
    platform::SleepMs(kHandOverWaitMs);
    ApplyUpdateFolder(line->updateFolder);
  }
  // A missing or empty account ends the hall, but only after any update folder has been applied.
  if (!line->account || line->account->empty()) return HallStart::End;
  std::u16string account = platform::Utf8ToUtf16(*line->account);
  // For example, a 130-unit account is cut to 128 units, or to 127 when unit 127 is a high
  // surrogate.
  if (account.size() > kHandOverAccountLength) {
    account.resize(kHandOverAccountLength);
    // Never half a surrogate pair.
    if (account.back() >= 0xD800 && account.back() <= 0xDBFF) account.pop_back();
  }
  signIn.account = std::move(account);
  signIn.password = std::move(password);
  signIn.remember = line->remember;
  signIn.automatic = line->automatic;
  return HallStart::SignIn;
}

bool StartHallUpdateCheck(CGlobalUnits& units, std::function<void(bool updateNeeded)> done) {
  // The worker keeps only a pointer, so `units` must outlive the background check.
  CGlobalUnits* owner = &units;
  return units.StartWorker([owner, done = std::move(done)] {
    const bool needed = owner->CheckItem(owner->FindItem(kPlazaItemName)) == kCheckUpdate;
    if (done) done(needed);
  });
}

void NotifyUpdateCheckResult(ILogonProxySink* sink, bool updateNeeded) {
  if (!sink) return;
  // The login window receives one byte: 1 when an update is needed, else 0.
  const std::uint8_t record[1] = {static_cast<std::uint8_t>(updateNeeded ? 1 : 0)};
  sink->OnUpdateCheckResult(record, sizeof record);
}

bool RunHallExit() {
  // Nothing happens unless an account switch asked for the launcher to be restarted.
  if (!IsRestartLauncher()) return false;
  if (IsClearAutoLogon()) CMissionLogon::ClearAutoLogon();
  return platform::Process::Start(kLauncherExecutable, {}) != nullptr;
}

}  // namespace zenvo
