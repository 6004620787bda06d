// A plaza sink for programs that sign in and read the catalogue but never enter a room
// (command-line tools, tests): every room event is ignored, the rest is left to the subclass.
#pragma once

#include "catalog/PlazaProxySink.h"

namespace zenvo {

// Gives all 25 room events of IServerProxySink an empty body, so a subclass only has to implement
// the hall operations of IPlazaProxySink and the catalogue listener's callbacks before it can be
// instantiated. None of these bodies reads or keeps the session pointers, users, texts or payloads
// passed in, so a subclass holds no room state at all. The reserved slots, the close and the
// session-gone events are ignored like the rest: unlike the hall frame, nothing leaves a room or
// forgets a session here. The destructor is protected, so outside a subclass an object can only be
// destroyed through IServerListDataSink, whose destructor is public and virtual.
class CRoomlessPlazaSink : public IPlazaProxySink {
 public:
  void OnSystemMessage(CServerItemProxy*, const void*, std::uint16_t, bool) override {}
  void OnUserChat(CServerItemProxy*, IClientUserItem*, std::u16string_view) override {}
  void OnSmallSpeaker(CServerItemProxy*, std::u16string_view, std::u16string_view, std::uint32_t) override {}
  void OnBigSpeaker(CServerItemProxy*, std::u16string_view, std::u16string_view, std::uint32_t) override {}
  void OnRoomLogonFinished(CServerItemProxy*) override {}
  void OnRoomLinkDone(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomRequestFailure(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomColumnList(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomTablesReady(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomConfigFinished(CServerItemProxy*) override {}
  void OnUserSeatUpdate(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomUserScore(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomUserStatus(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomReserved() override {}
  void OnRoomUserActive(CServerItemProxy*, IClientUserItem*) override {}
  void OnUserLeft(CServerItemProxy*, IClientUserItem*) override {}
  void OnRoomReserved2() override {}
  void OnRoomUserRelation(CServerItemProxy*, IClientUserItem*, std::uint8_t) override {}
  void OnUserStatusChange(CServerItemProxy*, IClientUserItem*, std::uint16_t, std::uint16_t, std::uint8_t) override {}
  void OnRoomUserScoreChange(CServerItemProxy*, IClientUserItem*, const ScoreBlock&) override {}
  void OnTableStatusBatch(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnTableStatus(CServerItemProxy*, const void*, std::uint16_t) override {}
  void OnRoomLinked(CServerItemProxy*, int) override {}
  void OnRoomClosed(CServerItemProxy*, std::uint8_t, std::u16string_view) override {}
  void OnRoomSessionGone(CServerItemProxy*) override {}

 protected:
  ~CRoomlessPlazaSink() = default;
};

}  // namespace zenvo
