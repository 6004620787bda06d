// A game client for the bridge tests, built on the game kit. Started by the hall's process
// manager ("bridge_peer /Transmittal:<n>"), it behaves as ZENVO_BRIDGE_PEER_MODE says:
//   echo (default)  registers; reports what it received; relays game packets back unchanged
//   silent          opens its window but never registers
//   ignore-close    as echo, but stays when the hall asks it to close
//   crash           as echo, but dies at once on game packet (200, 99)
//   leave           as echo, but announces its close and ends after the configuration
// Reports go to the hall as game packets of main 200: sub 1 the configuration summary (after
// (3, 104)), sub 2 the working folder (on each activation), sub 4 the updates received so far
// (asked for with game packet (200, 4)). Exit codes: 7 closed by request, 9 hall gone.
//
// Started as "bridge_peer foreign <window> <sender>" it instead sends channel packets to
// <window> naming <sender> as their sender (0: a window of its own) and exits with the number
// of them that were accepted.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "games/kit/GameChannel.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"

using namespace zenvo;
using namespace zenvo::games;

namespace {

constexpr std::uint16_t kReportMain = 200;

std::string Utf8(const std::u16string& text) {
  return platform::Utf16ToUtf8(text);
}

class PeerGame final : public IGameChannelSink {
 public:
  explicit PeerGame(std::string mode) : m_mode(std::move(mode)) {}

  CGameChannel& Channel() { return m_channel; }

  void OnConfigFinished() override {
    std::string summary;
    const auto& levels = m_channel.Levels();
    summary += "levels=" + std::to_string(levels.size());
    if (!levels.empty()) {
      summary += " first=" + std::to_string(levels.front().score) + ":" + Utf8(levels.front().name);
      summary += " last=" + std::to_string(levels.back().score) + ":" + Utf8(levels.back().name);
    }
    summary += "\ncolumns=" + std::to_string(m_channel.Columns().size());
    if (!m_channel.Columns().empty())
      summary += " column0=" + std::to_string(m_channel.Columns()[0].cbData[0]);
    summary += "\nproperties=" + std::to_string(m_channel.Properties().size());
    const auto& server = m_channel.ServerInfo();
    summary += "\nserver=" + std::to_string(server.tableId) + "," + std::to_string(server.chairId) + "," +
               std::to_string(server.userId) + "," + std::to_string(server.userRight) + "," +
               std::to_string(server.masterRight) + "," + std::to_string(server.kindId) + "," +
               std::to_string(server.serverId) + "," + std::to_string(server.serverType) + "," +
               std::to_string(server.serverRule) + "," + Utf8(server.serverName);
    for (const auto& user : m_channel.Users()) {
      summary += "\nuser=" + std::to_string(user.userId) + "," + std::to_string(user.gameId) + "," +
                 std::to_string(user.relation) + "," + std::to_string(user.tableId) + "," +
                 std::to_string(user.chairId) + "," + std::to_string(user.status) + "," +
                 std::to_string(user.score.lScore) + "," + std::to_string(user.score.lLoveLiness) + "," +
                 Utf8(user.nickName) + "," + Utf8(user.groupName) + "," + Utf8(user.signature) + "," +
                 Utf8(user.noteText) + "," + std::to_string(user.customFace.size());
    }
    Report(1, summary);
    if (m_mode == "leave") {
      m_channel.Close();
      platform::PostQuit(0);
    }
  }

  void OnActivate() override { Report(2, "cwd=" + platform::CurrentDirectory()); }

  void OnUserScore(const GameUser& user) override {
    m_updates += "score " + std::to_string(user.userId) + " " + std::to_string(user.score.lScore) + "\n";
  }
  void OnUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                    std::uint8_t status) override {
    m_updates += "status " + std::to_string(userId) + " " + std::to_string(tableId) + " " +
                 std::to_string(chairId) + " " + std::to_string(status) +
                 " users=" + std::to_string(m_channel.Users().size()) + "\n";
  }
  void OnUserRelation(std::uint32_t userId, std::uint8_t relation) override {
    m_updates += "relation " + std::to_string(userId) + " " + std::to_string(relation) + "\n";
  }
  void OnUserFace(std::uint32_t userId, std::uint32_t customId,
                  const std::vector<std::uint8_t>& face) override {
    m_updates += "face " + std::to_string(userId) + " " + std::to_string(customId) + " " +
                 std::to_string(face.size()) + " " + std::to_string(face.empty() ? 0 : face.back()) + "\n";
  }
  void OnRoomMessage(std::uint32_t value, const std::u16string& text) override {
    m_updates += "message " + std::to_string(value) + " " + Utf8(text) + "\n";
  }
  void OnHorn(const GameHorn& horn) override {
    m_updates += "horn " + std::to_string(horn.hornKind) + " " + Utf8(horn.senderName) + " " +
                 Utf8(horn.content) + "\n";
  }
  void OnUserRight(std::uint32_t right) override { m_updates += "right " + std::to_string(right) + "\n"; }

  bool OnGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data,
                    std::uint16_t dataSize) override {
    if (mainId == kReportMain && subId == 99 && m_mode == "crash") ::raise(SIGKILL);
    if (mainId == kReportMain && subId == 4) return Report(4, m_updates);
    return m_channel.SendGamePacket(mainId, subId, data, dataSize);
  }

  void OnChannelClosed(ChannelEnd why) override {
    if (why == ChannelEnd::kHallGone) {
      platform::PostQuit(9);
    } else if (m_mode != "ignore-close") {
      platform::PostQuit(7);
    }
  }

 private:
  bool Report(std::uint16_t subId, const std::string& text) {
    return m_channel.SendGamePacket(kReportMain, subId, text.data(), static_cast<std::uint16_t>(text.size()));
  }

  std::string m_mode;
  CGameChannel m_channel{*this};
  std::string m_updates;
};

// Sends a registration and a relay to `target` as deferred and as immediate packets.
int SendForeign(platform::WindowHandle target, platform::WindowHandle claimed) {
  platform::MessageWindow own({}, {}, [](std::uint32_t, platform::WParam, platform::LParam) { return 0; });
  const platform::WindowHandle sender = claimed != 0 ? claimed : own.Handle();
  int accepted = 0;
  auto send = [&](std::uint32_t kind, std::uint16_t mainId, std::uint16_t subId, std::uint16_t dataSize) {
    std::uint8_t packet[kChannelHeadSize + 16] = {};
    const ChannelPacketHead head{kChannelVersion, static_cast<std::uint16_t>(kChannelHeadSize + dataSize),
                                 mainId, subId};
    std::memcpy(packet, &head, sizeof head);
    std::memset(packet + sizeof head, 0x5A, dataSize);
    if (platform::SendCopyData(target, sender, kind, packet, head.wPacketSize) != 0) ++accepted;
  };
  for (std::uint32_t kind : {kTransferImmediate, kTransferDeferred}) {
    send(kind, channel_cmd::kMainControl, channel_cmd::kSubRegister, 0);
    send(kind, channel_cmd::kMainRelay, channel_cmd::kSubRelayToServer, 8);
  }
  return accepted;
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitApplication(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "foreign") == 0) {
    return SendForeign(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10));
  }
  const platform::WindowHandle hall = CGameChannel::FindTransmittal(argc, argv);
  if (hall == 0) return 2;
  const char* mode = std::getenv("ZENVO_BRIDGE_PEER_MODE");
  PeerGame game(mode != nullptr && *mode != '\0' ? mode : "echo");
  if (!game.Channel().Connect(hall, std::strcmp(mode != nullptr ? mode : "", "silent") != 0)) return 3;
  return platform::RunMessageLoop();
}
