// The game-process bridge as the room session sees it: start the room's game-client program,
// feed it the room and the users at the table, relay game traffic both ways, close it. The
// session talks to IProcessManager (a real CProcessManager in the hall, a recording one in
// tests) and hears back through IProcessManagerSink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "room/ClientUserItem.h"
#include "room/GameLevelParser.h"
#include "room/RoomRecords.h"
#include "transport/UnknownEx.h"

namespace zenvo {

// What the server record (3, 102) tells a game client about its room and seat.
struct tagClientServerInfo {
  std::uint16_t wTableID = kInvalidTable;
  std::uint16_t wChairID = kInvalidChair;
  std::uint32_t dwUserID = 0;
  std::uint32_t dwUserRight = 0;
  std::uint32_t dwMasterRight = 0;
  std::uint16_t wKindID = 0;
  std::uint16_t wServerID = 0;
  std::uint16_t wServerType = 0;
  std::uint32_t dwServerRule = 0;
  std::u16string serverName;
};

class IProcessManagerSink : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0x61EC395E, 0xCB90, 0x4965, {0xB5, 0x81, 0x5B, 0x22, 0x49, 0x8A, 0xDD, 0x6E}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  // The watchdog found the client gone.
  virtual bool OnGameClientLost() = 0;
  // The client ended with this exit code.
  virtual bool OnGameClientClosed(std::uint32_t exitCode) = 0;
  // The client registered (false), or a start request found it running and linked (true).
  virtual bool OnGameClientReady(bool wasRunning) = 0;
  // A client packet the manager does not handle itself.
  virtual bool OnGameClientData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                std::uint16_t dataSize) = 0;

 protected:
  ~IProcessManagerSink() = default;
};

class IProcessManager : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0xF5A2E8A6, 0xDB72, 0x4A54, {0xA0, 0xB9, 0xF1, 0x6F, 0x82, 0xB9, 0xA8, 0x53}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  // Queries IProcessManagerSink from `sink`; null clears.
  virtual bool SetManagerSink(IUnknownEx* sink) = 0;
  // A client process is held and its registered window is alive.
  virtual bool IsClientLinked() const = 0;
  // Starts the program (a plain file name inside the program directory) unless it runs.
  virtual bool StartGameClient(std::string_view programName) = 0;
  virtual bool CloseGameClient(bool notify) = 0;
  virtual bool DropGameClient(bool notify) = 0;
  virtual bool SendToClient(std::uint16_t mainId, std::uint16_t subId) = 0;
  virtual bool SendToClient(std::uint16_t mainId, std::uint16_t subId, const void* data,
                            std::uint16_t dataSize) = 0;
  virtual bool SendServerInfo(const tagClientServerInfo& info) = 0;
  virtual bool SendUserEnter(const IClientUserItem& user) = 0;
  virtual bool SendUserScore(std::uint32_t userId, const ScoreBlock& score) = 0;
  virtual bool SendUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                              std::uint8_t status) = 0;
  virtual bool SendUserRelation(std::uint32_t userId, std::uint8_t relation) = 0;
  virtual bool SendUserFace(std::uint32_t userId, std::uint32_t customId, const CustomFaceData& face) = 0;
  virtual bool SendLevelList(const IGameLevelParser& levels) = 0;
  virtual bool SendColumnList(const ColumnItem* columns, std::uint8_t count) = 0;
  virtual bool SendPropertyList(const PropertyItem* properties, std::uint8_t count) = 0;

 protected:
  ~IProcessManager() = default;
};

// Deletes a process manager through Release.
struct ProcessManagerDeleter {
  void operator()(IProcessManager* manager) const {
    if (manager != nullptr) manager->Release();
  }
};
using ProcessManagerPtr = std::unique_ptr<IProcessManager, ProcessManagerDeleter>;

}  // namespace zenvo

namespace zenvo {

// A process manager of the hall (bridge/ProcessManagerImpl.h).
ProcessManagerPtr CreateProcessManager();

}  // namespace zenvo
