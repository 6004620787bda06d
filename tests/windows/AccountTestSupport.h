// Helpers of the account windows' tests: a program directory with the hall's skins pointing at
// a stand-in login server that answers the account-service commands as each test scripts them,
// the signed-in user, the dialogs that answer without modal loops, and typing into edits.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver/ClientConfig.h"
#include "devserver/PacketServer.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "services/LogonRecords.h"
#include "services/ServiceRecords.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tests/support/TestEnvironment.h"
#include "tests/windows/PlazaFrameTestSupport.h"
#include "toolkit/Edit.h"
#include "toolkit/Manager.h"
#include "toolkit/WebBrowser.h"
#include "toolkit/Window.h"

namespace zenvo::test {

// What the stand-in login server heard: sub command and payload of main command 3.
struct HeardCommand {
  std::uint16_t sub;
  std::vector<std::uint8_t> payload;
};

// The stand-in login server of the account services. `answers[sub]` answers a command of main
// command 3; a command without an answer is only written down.
class AccountServer {
 public:
  using Answer = std::function<void(devserver::PacketConnection&, std::span<const std::uint8_t>)>;

  AccountServer() {
    m_server = std::make_unique<devserver::PacketServer>(devserver::PacketServerOptions{.keepAliveMs = 0});
    auto handler = std::make_shared<devserver::FunctionHandler>();
    handler->command = [this](devserver::PacketConnection& c, PacketCommand cmd,
                              std::span<const std::uint8_t> p) {
      if (cmd.mainCommand != kMainUserService) return false;
      heard.push_back({cmd.subCommand, std::vector<std::uint8_t>(p.begin(), p.end())});
      if (auto it = answers.find(cmd.subCommand); it != answers.end()) it->second(c, p);
      return true;
    };
    m_server->AddHandler(handler);
    EXPECT_TRUE(m_server->Listen());
  }
  std::uint16_t Port() const { return m_server->Port(); }

  int Count(std::uint16_t sub) const {
    int n = 0;
    for (const auto& h : heard) n += h.sub == sub;
    return n;
  }
  const HeardCommand* Last(std::uint16_t sub) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
      if (it->sub == sub) return &*it;
    return nullptr;
  }
  bool WaitFor(std::uint16_t sub, int count = 1) const {
    return platform::PumpUntil([&] { return Count(sub) >= count; }, 5000);
  }

  std::map<std::uint16_t, Answer> answers;
  std::vector<HeardCommand> heard;

 private:
  std::unique_ptr<devserver::PacketServer> m_server;
};

// Replies as the login server writes them.
inline std::vector<std::uint8_t> AmountsRecord(std::int64_t score, std::int64_t insure, std::int64_t panel,
                                               std::int64_t display) {
  std::vector<std::uint8_t> r(kAmountsInfoMinSize, 0);
  std::memcpy(r.data() + 6, &score, 8);
  std::memcpy(r.data() + 14, &insure, 8);
  std::memcpy(r.data() + 30, &panel, 8);
  std::memcpy(r.data() + 38, &display, 8);
  return r;
}
inline std::vector<std::uint8_t> CodeAndText(std::uint32_t code, std::u16string_view text,
                                             std::size_t at = 4) {
  std::vector<std::uint8_t> r(at + (text.size() + 1) * 2, 0);
  std::memcpy(r.data(), &code, 4);
  std::memcpy(r.data() + at, text.data(), text.size() * 2);
  return r;
}
inline std::vector<std::uint8_t> SuccessRecord(std::int64_t score, std::int64_t insure, std::int64_t panel,
                                               std::int64_t display, std::u16string_view text) {
  std::vector<std::uint8_t> r(kInsureSuccessTextOffset + (text.size() + 1) * 2, 0);
  std::memcpy(r.data() + 4, &score, 8);
  std::memcpy(r.data() + 12, &insure, 8);
  std::memcpy(r.data() + 20, &panel, 8);
  std::memcpy(r.data() + 28, &display, 8);
  std::memcpy(r.data() + kInsureSuccessTextOffset, text.data(), text.size() * 2);
  return r;
}
inline std::vector<std::uint8_t> TargetRecord(std::uint32_t id, std::u16string_view nickname) {
  std::vector<std::uint8_t> r(kTransferTargetMinSize, 0);
  std::memcpy(r.data(), &id, 4);
  SetPackedText<64>(r.data() + 4, nickname);
  return r;
}
inline void Reply(devserver::PacketConnection& c, std::uint16_t sub,
                  const std::vector<std::uint8_t>& payload) {
  c.SendPacket(kMainUserService, sub, payload);
}

// The program directory of a hall install (the hall's skins copied beside the configuration)
// pointing at `port`. `faces` limits the face pictures copied (empty: all).
inline std::string AccountProgramDirectory(std::uint16_t port, const std::vector<int>& faces = {}) {
  namespace fs = std::filesystem;
  static int count = 0;
  const std::string dir = ScratchDirectory() + "/account-program" + std::to_string(++count);
  fs::create_directories(dir);
  fs::copy(SourceDirectory() + "/skin", dir + "/skin", fs::copy_options::recursive);
  if (!faces.empty()) {
    fs::remove_all(dir + "/skin/face");
    fs::create_directories(dir + "/skin/face");
    for (const int n : faces) {
      const std::string name = "/skin/face/" + std::to_string(n) + ".png";
      fs::copy_file(SourceDirectory() + name, dir + name);
    }
  }
  devserver::ClientConfigOptions options;
  options.loginPort = port;
  options.webBase = "http://127.0.0.1:6580";
  EXPECT_TRUE(devserver::WriteClientConfig(dir, options));
  platform::SetProgramDirectory(dir);
  toolkit::CManagerUI::SetResourceRoot(dir);
  toolkit::CManagerUI::SetDefaultSkinFolder(dir + "/skin");
  toolkit::CWebBrowserUI::SetEngineEnabled(false);
  return dir;
}

// The process-wide objects the windows reach, a signed-in user and the stand-in server.
class AccountWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AccountProgramDirectory(server.Port(), Faces());
    ASSERT_TRUE(config.Load());
    user.userId = 7;
    user.gameId = 800007;
    SetFixedText(user.account, u"alice");
    SetFixedText(user.nickname, u"爱丽丝");
    SetFixedText(user.passwordDigest, u"0123456789ABCDEF0123456789ABCDEF");
    user.score = 5000;
    user.insureScore = 3000;
    user.panelScore = 800;
    user.displayScore = 12;
  }
  virtual std::vector<int> Faces() const { return {}; }

  // Types `text` into the edit as the player would (each key a "textchanged").
  static void Type(toolkit::CWindowBase& window, std::string_view edit, const QString& text) {
    auto* control = window.FindControl<toolkit::CEditUI>(edit);
    ASSERT_NE(control, nullptr) << edit;
    control->SetText(std::string());
    control->SetFocus();
    QTest::keyClicks(control->GetLineEdit(), text);
  }
  static void Click(toolkit::CWindowBase& window, std::string_view name) {
    auto* control = window.FindControl<toolkit::CControlUI>(name);
    ASSERT_NE(control, nullptr) << name;
    window.GetManager().SendNotify(control, toolkit::kNotifyClick);
  }
  bool Said(const std::string& call) const {
    for (const auto& c : dialogs.calls)
      if (c == call) return true;
    return false;
  }
  bool WaitSaid(const std::string& call) const {
    return platform::PumpUntil([&] { return Said(call); }, 5000);
  }

  AccountServer server;
  CPlatformConfig config;
  CGlobalUserInfo user;
  CPlatformEvent events;
  AnsweringDialogs dialogs;
};

}  // namespace zenvo::test
