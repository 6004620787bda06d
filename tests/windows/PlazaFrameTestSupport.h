// Helpers of the hall frame's tests: the skin folder of the source tree, dialogs that answer
// without a modal loop, a login window stand-in, catalogue records and control look-ups.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/CatalogRecords.h"
#include "devserver/ClientConfig.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Manager.h"
#include "toolkit/WebBrowser.h"
#include "toolkit/Window.h"
#include "windows/plaza/LoginWindowAccess.h"
#include "windows/plaza/PlazaDialogs.h"

namespace zenvo::test {

// Windows of these tests take their skins from the source tree and start no web engine.
inline void UseSourceSkins() {
  toolkit::CManagerUI::SetResourceRoot(SourceDirectory());
  toolkit::CManagerUI::SetDefaultSkinFolder(SourceDirectory() + "/skin");
  toolkit::CWebBrowserUI::SetEngineEnabled(false);
}

// A program directory whose "Config.ini" names web pages below `webBase`, with a token.
inline std::string PlazaProgramDirectory(std::uint16_t loginPort, const std::string& token = "PBKEY-7") {
  static int count = 0;
  const std::string dir = ScratchDirectory() + "/plaza-program" + std::to_string(++count);
  std::filesystem::create_directories(dir);
  devserver::ClientConfigOptions options;
  options.loginPort = loginPort;
  options.webBase = "http://127.0.0.1:6580";
  EXPECT_TRUE(devserver::WriteClientConfig(dir, options));
  std::ofstream(dir + "/pbkey.dat") << token;
  platform::SetProgramDirectory(dir);
  return dir;
}

// Dialogs that write down what they were asked and answer as told.
class AnsweringDialogs : public windows::IPlazaDialogs {
 public:
  std::vector<std::string> calls;
  int quitAnswer = -1;
  int confirmAnswer = 1;

  void ShowLoading(platform::WindowHandle, std::u16string_view text) override {
    calls.push_back("loading " + platform::Utf16ToUtf8(text));
  }
  void HideLoading() override { calls.push_back("hide-loading"); }
  int ShowMessageBox(platform::WindowHandle, std::u16string_view text, bool modal) override {
    calls.push_back(std::string(modal ? "modal " : "message ") + platform::Utf16ToUtf8(text));
    return 0;
  }
  int ShowConfirm(platform::WindowHandle, std::u16string_view text) override {
    calls.push_back("confirm " + platform::Utf16ToUtf8(text));
    return confirmAnswer;
  }
  int ShowQuitDialog(platform::WindowHandle) override {
    calls.push_back("quit");
    return quitAnswer;
  }
};

class LoginWindowStandIn : public windows::ILoginWindowAccess {
 public:
  bool signedIn = false;
  int shown = -1;  // last ShowLoginWindow argument; -1 never asked
  bool IsSignedIn() const override { return signedIn; }
  void ShowLoginWindow(bool show) override { shown = show ? 1 : 0; }
};

inline GameTypeRecord TypeRecord(std::uint16_t typeId, std::uint16_t sortId, std::u16string_view name) {
  GameTypeRecord r{};
  r.typeId = typeId;
  r.sortId = sortId;
  SetPackedText<sizeof r.name>(r.name, name);
  return r;
}

inline GameKindRecord KindRecord(std::uint16_t kindId, std::uint16_t typeId, std::uint16_t sortId,
                                 std::u16string_view name) {
  GameKindRecord r{};
  r.kindId = kindId;
  r.typeId = typeId;
  r.sortId = sortId;
  SetPackedText<sizeof r.name>(r.name, name);
  SetPackedText<sizeof r.processName>(r.processName, u"ZenvoTest.exe");
  return r;
}

struct RoomSpec {
  std::uint16_t serverId;
  std::uint16_t kindId;
  std::uint16_t sortId;
  std::u16string name;
  std::uint16_t serverType = 1;
  std::uint32_t online = 0;
  std::uint32_t full = 100;
  std::int64_t minSitScore = 0;
};

inline GameServerRecord RoomRecord(const RoomSpec& room) {
  GameServerRecord r{};
  r.serverId = room.serverId;
  r.kindId = room.kindId;
  r.sortId = room.sortId;
  r.serverType = room.serverType;
  r.onlineCount = room.online;
  r.fullCount = room.full;
  r.minSitScore = room.minSitScore;
  SetPackedText<sizeof r.serverName>(r.serverName, room.name);
  return r;
}

// The text of a named control, or "<missing NAME>".
inline std::string TextOf(const toolkit::CWindowBase& window, std::string_view name) {
  const toolkit::CControlUI* control = window.FindControl<toolkit::CControlUI>(name);
  return control != nullptr ? control->GetText() : "<missing " + std::string(name) + ">";
}

}  // namespace zenvo::test
