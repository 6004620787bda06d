// What the hall controller and the room sessions tell the hall frame. The hall frame implements
// IPlazaProxySink; its first base carries the room events (operations 0–24), which the room
// sessions call, and its second base is the catalogue's listener.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/ServerListData.h"
#include "platform/Messages.h"

namespace zenvo {

class CServerItemProxy;   // a room session
class IClientUserItem;    // a user of a room
struct ScoreBlock;        // a user's score block
struct tagLevelProgress;  // the member level and progress the member window shows

// Room events, in slot order. Records are passed as the payloads the game server sent.
class IServerProxySink {
 public:
  // A system message: a chat line (showAsBox false) or a message box (true).
  virtual void OnSystemMessage(CServerItemProxy* session, const void* record, std::uint16_t size,
                               bool showAsBox) = 0;
  virtual void OnUserChat(CServerItemProxy* session, IClientUserItem* user, std::u16string_view text) = 0;
  virtual void OnSmallSpeaker(CServerItemProxy* session, std::u16string_view sender, std::u16string_view text,
                              std::uint32_t kind) = 0;
  virtual void OnBigSpeaker(CServerItemProxy* session, std::u16string_view sender, std::u16string_view text,
                            std::uint32_t kind) = 0;
  virtual void OnRoomLogonFinished(CServerItemProxy* session) = 0;
  virtual void OnRoomLinkDone(CServerItemProxy* session, const void* record, std::uint16_t size) = 0;
  virtual void OnRoomRequestFailure(CServerItemProxy* session, const void* record, std::uint16_t size) = 0;
  virtual void OnRoomColumnList(CServerItemProxy* session, const void* record, std::uint16_t size) = 0;
  virtual void OnRoomTablesReady(CServerItemProxy* session, const void* record, std::uint16_t size) = 0;
  virtual void OnRoomConfigFinished(CServerItemProxy* session) = 0;
  virtual void OnUserSeatUpdate(CServerItemProxy* session, const void* userRecord, std::uint16_t size) = 0;
  virtual void OnRoomUserScore(CServerItemProxy* session, const void* payload, std::uint16_t size) = 0;
  virtual void OnRoomUserStatus(CServerItemProxy* session, const void* payload, std::uint16_t size) = 0;
  virtual void OnRoomReserved() = 0;  // never called
  virtual void OnRoomUserActive(CServerItemProxy* session, IClientUserItem* user) = 0;
  virtual void OnUserLeft(CServerItemProxy* session, IClientUserItem* user) = 0;
  virtual void OnRoomReserved2() = 0;  // never called
  virtual void OnRoomUserRelation(CServerItemProxy* session, IClientUserItem* user,
                                  std::uint8_t previousRelation) = 0;
  virtual void OnUserStatusChange(CServerItemProxy* session, IClientUserItem* user,
                                  std::uint16_t previousTable, std::uint16_t previousChair,
                                  std::uint8_t previousStatus) = 0;
  virtual void OnRoomUserScoreChange(CServerItemProxy* session, IClientUserItem* user,
                                     const ScoreBlock& previousScore) = 0;
  virtual void OnTableStatusBatch(CServerItemProxy* session, const void* payload, std::uint16_t size) = 0;
  virtual void OnTableStatus(CServerItemProxy* session, const void* payload, std::uint16_t size) = 0;
  virtual void OnRoomLinked(CServerItemProxy* session, int errorCode) = 0;
  // The room connection ended; unless the reason is 1 the frame leaves the room and shows `text`.
  virtual void OnRoomClosed(CServerItemProxy* session, std::uint8_t reason, std::u16string_view text) = 0;
  // The session's window is being destroyed: forget the session.
  virtual void OnRoomSessionGone(CServerItemProxy* session) = 0;

 protected:
  ~IServerProxySink() = default;
};

// The hall frame as the hall controller sees it (operations 25–37 follow the room events).
class IPlazaProxySink : public IServerProxySink, public IServerListDataSink {
 public:
  // Platform event 1: the frame shows itself.
  virtual void OnShowHall() = 0;
  // Every room was closed after a sign-out.
  virtual void OnAllRoomsClosed() = 0;
  // Confirmations: 1 yes, 0 no.
  virtual int ConfirmWithParent(platform::WindowHandle owner, std::u16string_view text) = 0;
  virtual int ConfirmBox(std::u16string_view text) = 0;
  virtual void MessageWithParent(platform::WindowHandle owner, std::u16string_view text,
                                 std::uint32_t flags) = 0;
  virtual void MessageBoxOp(std::u16string_view text, std::uint32_t flags) = 0;
  // The signed-in user's data changed.
  virtual void RefreshUserPanel() = 0;
  // A login-server mission ended: close the loading window.
  virtual void HideLoading() = 0;
  // A room's game must be downloaded, updated or repaired.
  virtual void OpenDownload(std::u16string_view baseName, std::u16string_view processName,
                            std::uint16_t kindId, std::uint16_t serverId) = 0;
  // Message 0x800 reached the controller (flag 1).
  virtual void ShowMainWindow(int flag) = 0;
  // A game installation finished for a room the user wanted to enter.
  virtual void EnterRoom(CGameServerItem* server) = 0;
  // The user's member level and progress, computed into `record`, which is returned.
  virtual tagLevelProgress* UpdateLevelProgress(tagLevelProgress* record) = 0;
  // A room closed itself on a system message: back to the game list.
  virtual void LeaveRoomView() = 0;

 protected:
  ~IPlazaProxySink() override = default;
};

}  // namespace zenvo
