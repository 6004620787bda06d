// The hall frame and the login window of zenvo-tool's sign-in commands in one: every event of
// the sign-in and the catalogue becomes a line on standard output.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/PlatformProxy.h"
#include "catalog/RoomlessPlazaSink.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {

inline void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

inline std::string Utf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

// The hall frame and the login window in one: every event becomes a line.
class ConsolePlaza : public CRoomlessPlazaSink, public ILogonProxySink {
 public:
  bool failed = false;
  bool finished = false;

  // ILogonProxySink
  void OnLogonLink(int errorCode) override {
    Line("link " + std::to_string(errorCode));
    if (errorCode != 0) failed = true;
  }
  void OnLogonShut(std::uint8_t reason) override {
    Line("shut " + std::to_string(reason));
    failed = true;
  }
  void OnLogonSuccess(const tagGlobalUserData& user) override {
    Line("success userId=" + std::to_string(user.userId) + " gameId=" + std::to_string(user.gameId) +
         " nickname=" + Utf8(FixedText(user.nickname)) + " score=" + std::to_string(user.score) +
         " insure=" + std::to_string(user.insureScore) + " memberOrder=" + std::to_string(user.memberOrder));
  }
  void OnLogonFailure(const LogonFailureReply& failure) override {
    Line("failure " + std::to_string(failure.resultCode) + " " + Utf8(failure.message));
    failed = true;
  }
  void OnLogonFinish(const tagLogonFinish&) override {
    Line("finished");
    finished = true;
  }
  void OnUpdateCheckResult(const std::uint8_t*, std::size_t) override {}
  void OnLogonTimeout(LogonDeadline deadline) override {
    Line(deadline == LogonDeadline::SignIn ? "timeout sign-in" : "timeout catalogue");
    failed = true;
  }

  // IServerListDataSink
  void OnCatalogFinished() override {
    const CServerListData* data = CServerListData::Instance();
    if (data == nullptr) return;
    Line("catalogue types=" + std::to_string(data->GetGameTypeCount()) + " kinds=" +
         std::to_string(data->GetGameKindCount()) + " nodes=" + std::to_string(data->GetGameNodeCount()) +
         " pages=" + std::to_string(data->GetGamePageCount()) +
         " servers=" + std::to_string(data->GetGameServerCount()));
  }
  void OnKindRoomsFinished(std::uint16_t) override {}
  void OnOnlineCountsUpdated() override {
    const CServerListData* data = CServerListData::Instance();
    Line("online-counts " + std::to_string(data != nullptr ? data->GetGameServerCount() : 0));
  }
  void OnCatalogItemInserted(CGameListItem*) override {}
  void OnCatalogItemUpdated(CGameListItem*) override {}
  void OnCatalogItemDeleted(CGameListItem*) override {}

  // IPlazaProxySink
  void OnShowHall() override {}
  void OnAllRoomsClosed() override {}
  int ConfirmWithParent(platform::WindowHandle, std::u16string_view) override { return 0; }
  int ConfirmBox(std::u16string_view) override { return 0; }
  void MessageWithParent(platform::WindowHandle, std::u16string_view text, std::uint32_t) override {
    Line("message " + Utf8(text));
  }
  void MessageBoxOp(std::u16string_view text, std::uint32_t) override { Line("message " + Utf8(text)); }
  void RefreshUserPanel() override {}
  void HideLoading() override {}
  void OpenDownload(std::u16string_view, std::u16string_view, std::uint16_t, std::uint16_t) override {}
  void ShowMainWindow(int) override {}
  void EnterRoom(CGameServerItem*) override {}
  tagLevelProgress* UpdateLevelProgress(tagLevelProgress* record) override { return record; }
  void LeaveRoomView() override {}
};

// The hall's process-wide objects for a command that signs in: the configuration of the program
// folder, the user record, the platform events and the global parameters.
struct ToolHall {
  CPlatformConfig config;
  CGlobalUserInfo user;
  CPlatformEvent events;
  CParameterGlobal parameters;
};

// Starts the application with `directory` as its program and current folder (and `product`'s
// settings, when given) and reads its configuration; null, said on standard error, when
// "Config.ini" cannot be read.
std::unique_ptr<ToolHall> OpenToolHall(const std::string& command, const std::string& directory,
                                       const std::string& product = {});

// Signs in through the hall controller and pumps messages until the logon finished, failed or
// `seconds` passed. 0 when signed in; otherwise what the command exits with (a refusal has
// been printed already, a time-out is said on standard error).
int SignInAndWait(const std::string& command, CPlatformProxy& proxy, ConsolePlaza& sink,
                  CPlatformConfig& config, const std::string& account, const std::string& password,
                  bool remember, bool automatic, long seconds);
// The same for any start of the logon mission (a registration signs in with the same replies):
// `start` returns false when no connection can be started.
int StartAndWait(const std::string& command, CPlatformProxy& proxy, ConsolePlaza& sink, CPlatformConfig& config,
                 long seconds, const std::function<bool(CMissionLogon&)>& start);

}  // namespace zenvo::tool
