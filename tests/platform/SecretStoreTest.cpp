// Where the remembered password and its token are kept: in the desktop's secret service when
// the session has one (a real gnome-keyring on a private session bus here), else in the 0600
// settings store. The platform peer does the keeping, in a process of its own for each case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;
using zenvo::test::ShellQuote;

namespace {

constexpr char kKey[] = "Software\\ZenvoGame\\Halvix\\UserInfo\\1001";
constexpr char kSecret[] = "0008006426E9269A密";

std::string Peer() {
  return ShellQuote(zenvo::test::TestBinDirectory() + "/platform_peer");
}

// Runs `script` with sh and gives its standard output as lines.
std::vector<std::string> RunLines(const std::string& script) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(("sh -c " + ShellQuote(script)).c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  ::pclose(pipe);
  return lines;
}

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Asked to use a secret service where there is no session bus, or one that nobody answers, the
// secret goes to the settings store, which only the user can read.
TEST(SecretStoreTest, WithoutASecretServiceTheSecretIsKeptInThePrivateSettingsStore) {
  const std::string dead = zenvo::test::FreshDirectory("nobus") + "/bus";
  for (const std::string& bus :
       {std::string("env -u DBUS_SESSION_BUS_ADDRESS"), "env DBUS_SESSION_BUS_ADDRESS=unix:path=" + dead}) {
    SCOPED_TRACE(bus);
    const std::string run = bus + " ZENVO_SECRET_SERVICE=1 " + Peer() + " secret ";
    EXPECT_EQ(RunLines(run + "write " + ShellQuote(kKey) + " UserPassword " + ShellQuote(kSecret) + " && " +
                       run + "read " + ShellQuote(kKey) + " UserPassword"),
              (std::vector<std::string>{"settings", "settings", kSecret}));
    SettingsStore store(SettingsStore::DefaultPath());
    EXPECT_EQ(store.ReadText(kKey, "UserPassword"), std::optional<std::string>(kSecret));
    struct stat st {};
    ASSERT_EQ(::stat(SettingsStore::DefaultPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(store.DeleteValue(kKey, "UserPassword"));
  }
}

// A real secret service: gnome-keyring on a session bus of the test's own. The secret is kept
// there and not in the settings store, is read back by another process, and forgetting the
// account's key takes it away.
TEST(SecretStoreTest, WithASecretServiceTheSettingsStoreHoldsNoCopy) {
  if (!Installed("dbus-run-session") || !Installed("gnome-keyring-daemon"))
    GTEST_SKIP() << "no dbus-run-session or gnome-keyring-daemon to run a secret service";
  const std::string home = zenvo::test::FreshDirectory("keyring");
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  const std::string key = ShellQuote(kKey);
  const std::string peer = "ZENVO_SECRET_SERVICE=1 " + Peer() + " secret ";
  const std::string script =
      "export HOME=" + ShellQuote(home) + " XDG_RUNTIME_DIR=" + ShellQuote(home) +
      " XDG_DATA_HOME=" + ShellQuote(home + "/data") +
      "; echo unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; " + peer +
      "write " + key + " UserPassword " + ShellQuote(kSecret) + "; " + peer + "settings " + key +
      " UserPassword; " + peer + "read " + key + " UserPassword; " + peer + "forget " +
      ShellQuote("Software\\ZenvoGame\\Halvix\\UserInfo") + "; " + peer + "read " + key + " UserPassword";
  const std::vector<std::string> lines = RunLines(
      "env -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- sh -c " + ShellQuote(script) + " 2>/dev/null");
  EXPECT_EQ(lines, (std::vector<std::string>{"service",           // written to the service
                                             "service", "-",      // no copy in the settings store
                                             "service", kSecret,  // read back by another process
                                             "service",           // the account forgotten
                                             "service", "-"}));
  SettingsStore store(SettingsStore::DefaultPath());
  EXPECT_EQ(store.ReadText(kKey, "UserPassword"), std::nullopt);
}
