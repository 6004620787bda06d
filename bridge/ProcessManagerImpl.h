// The hall's process manager: starts the room's game-client program with the handle of its
// channel window, binds the channel to that child, takes the client's registration, watches
// the client and closes it, and sends the typed records of the channel's message set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ChannelRecords.h"
#include "bridge/ProcessControl.h"
#include "bridge/ProcessManager.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"

namespace zenvo {

class CProcessManager final : public IProcessManager, public IProcessControlSink {
 public:
  // The watchdog: 100 s for a client to register, then a look every 10 s.
  static constexpr std::uint32_t kWatchdogTimer = 100;
  static constexpr std::uint32_t kRegisterWatchMs = 100000;
  static constexpr std::uint32_t kLinkedWatchMs = 10000;
  // How long a client has to end after the close request.
  static constexpr int kCloseWaitMs = 1000;

  CProcessManager();
  // Closes the client without notification, then releases the channel.
  ~CProcessManager();
  CProcessManager(const CProcessManager&) = delete;
  CProcessManager& operator=(const CProcessManager&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  bool SetManagerSink(IUnknownEx* sink) override;
  bool IsClientLinked() const override;
  bool StartGameClient(std::string_view programName) override;
  bool CloseGameClient(bool notify) override;
  bool DropGameClient(bool notify) override;
  bool SendToClient(std::uint16_t mainId, std::uint16_t subId) override;
  bool SendToClient(std::uint16_t mainId, std::uint16_t subId, const void* data,
                    std::uint16_t dataSize) override;
  bool SendServerInfo(const tagClientServerInfo& info) override;
  bool SendUserEnter(const IClientUserItem& user) override;
  bool SendUserScore(std::uint32_t userId, const ScoreBlock& score) override;
  bool SendUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                      std::uint8_t status) override;
  bool SendUserRelation(std::uint32_t userId, std::uint8_t relation) override;
  bool SendUserFace(std::uint32_t userId, std::uint32_t customId, const CustomFaceData& face) override;
  bool SendLevelList(const IGameLevelParser& levels) override;
  bool SendColumnList(const ColumnItem* columns, std::uint8_t count) override;
  bool SendPropertyList(const PropertyItem* properties, std::uint8_t count) override;

  // Only packets from windows of the started child are heard.
  bool OnControlData(std::uint16_t mainId, std::uint16_t subId, const void* data, std::uint16_t dataSize,
                     platform::WindowHandle sender) override;

  // The channel window handed to the client (0 before the first start request).
  platform::WindowHandle GetControlWindow() const;
  // The registered client window; 0 when none.
  platform::WindowHandle GetClientWindow() const { return m_clientWindow; }
  // The client process id; 0 when no client process is held.
  int GetClientProcessId() const;

 private:
  platform::LResult OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnWatchdog();
  // The typed sends: only with a channel and a registered client window.
  bool SendRecord(std::uint16_t mainId, std::uint16_t subId, const void* data, std::size_t dataSize);
  void ForgetClient();

  platform::MessageWindow m_window;  // carries the watchdog
  std::unique_ptr<platform::Process> m_process;
  IProcessManagerSink* m_sink = nullptr;
  platform::WindowHandle m_clientWindow = 0;
  CProcessControlHelper m_control;
  // Cleared when the manager goes, so a sink that destroys it inside a callback is noticed.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A program name the bridge starts: a plain file name inside the program directory (not
// empty, at most 64 characters, no folder separators, no "..", no control characters).
bool IsPlainProgramName(std::string_view name);
// The argument that hands the client the channel window: "/Transmittal:<signed decimal>".
std::string TransmittalArgument(platform::WindowHandle window);

// The records of the typed sends.
std::vector<std::uint8_t> BuildClientServerRecord(const tagClientServerInfo& info);
// The fixed part and the extensions that fit, in their order.
std::vector<std::uint8_t> BuildClientUserRecord(const IClientUserItem& user);
// The count byte (at most 64) and the first levels of the table.
std::vector<std::uint8_t> BuildLevelList(const IGameLevelParser& levels);
std::vector<std::uint8_t> BuildColumnList(const ColumnItem* columns, std::uint8_t count);
std::vector<std::uint8_t> BuildPropertyList(const PropertyItem* properties, std::uint8_t count);

}  // namespace zenvo
