// Stand-ins for the bridge tests: a user and a level table with freely chosen contents, and
// sinks that record what the process control and the process manager tell them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/ChannelRecords.h"
#include "bridge/ProcessControl.h"
#include "bridge/ProcessManager.h"
#include "room/ClientUserItem.h"
#include "room/GameLevelParser.h"

namespace zenvo::test {

// A user whose every value is a public field.
class FakeUser final : public IClientUserItem {
 public:
  // Release does nothing, so the test's own object lifetime is the only one that counts.
  void Release() override {}
  // Gives this object only when QueryMatches accepts the guid and version for IClientUserItem; any
  // other query gets null.
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    return QueryMatches<IClientUserItem>(guid, version) ? static_cast<IClientUserItem*>(this) : nullptr;
  }

  std::uint32_t GetListWeight() const override { return 0; }
  // No user record is ever given, so code under test sees every user without one.
  const UserRecord* GetUserRecord() const override { return nullptr; }
  // Clearing faceLoaded lets a test model a user without a custom face.
  const CustomFaceData* GetCustomFace() const override { return faceLoaded ? &face : nullptr; }
  // The writable four-byte extra array, so code under test can change it in place.
  std::uint8_t* GetExtraBlock() override { return extra; }
  std::uint16_t GetFaceId() const override { return faceId; }
  std::uint32_t GetCustomId() const override { return customId; }
  std::uint8_t GetGender() const override { return gender; }
  std::uint32_t GetUserId() const override { return userId; }
  std::uint32_t GetGameId() const override { return gameId; }
  std::uint32_t GetGroupId() const override { return groupId; }
  std::u16string GetNickName() const override { return nickName; }
  std::u16string GetGroupName() const override { return groupName; }
  std::u16string GetSignature() const override { return signature; }
  // The score getters below read the matching fields of score, so a test sets them there.
  std::uint32_t GetUserMedal() const override { return score.dwUserMedal; }
  std::uint32_t GetExperience() const override { return score.dwExperience; }
  std::int32_t GetLoveliness() const override { return score.lLoveLiness; }
  std::uint8_t GetMemberOrder() const override { return memberOrder; }
  std::uint8_t GetMasterOrder() const override { return masterOrder; }
  std::uint16_t GetTableId() const override { return tableId; }
  std::uint16_t GetChairId() const override { return chairId; }
  std::uint8_t GetUserStatus() const override { return status; }
  std::int64_t GetUserScore() const override { return score.lScore; }
  std::int64_t GetUserGrade() const override { return score.lGrade; }
  std::int64_t GetUserInsure() const override { return score.lInsure; }
  std::int64_t GetUserMoney() const override { return score.lMoney; }
  std::uint32_t GetWinCount() const override { return score.dwWinCount; }
  std::uint32_t GetLostCount() const override { return score.dwLostCount; }
  std::uint32_t GetDrawCount() const override { return score.dwDrawCount; }
  std::uint32_t GetFleeCount() const override { return score.dwFleeCount; }
  // Totals and rates are fixed at zero and are not derived from the win, lost, draw and flee
  // counts.
  std::uint32_t GetTotalCount() const override { return 0; }
  float GetWinRate() const override { return 0; }
  float GetLostRate() const override { return 0; }
  float GetDrawRate() const override { return 0; }
  float GetFleeRate() const override { return 0; }
  std::uint8_t GetRelation() const override { return relation; }
  void SetRelation(std::uint8_t value) override { relation = value; }
  std::u16string GetNoteText() const override { return noteText; }
  void SetNoteText(const char16_t* text) override { noteText = text; }
  // The match marker and score snapshot setters discard their values, and the getters always give
  // 0.
  std::uint32_t GetMatchMarker() const override { return 0; }
  void SetMatchMarker(std::uint32_t) override {}
  std::int64_t GetScoreSnapshot() const override { return 0; }
  void SetScoreSnapshot(std::int64_t) override {}
  void SetUserRecord(const UserRecord&) override {}
  // These two setters write into score, so a later GetUserScore or GetUserMoney returns the new
  // value.
  void SetUserScore(std::int64_t value) override { score.lScore = value; }
  void SetUserMoney(std::int64_t value) override { score.lMoney = value; }

  std::uint8_t relation = kRelationNone;
  std::uint32_t gameId = 0, userId = 0, groupId = 0, customId = 0;
  // A new user sits at no table and chair and has no status until a test sets them.
  std::uint16_t faceId = 0, tableId = kInvalidTable, chairId = kInvalidChair;
  std::uint8_t gender = 0, memberOrder = 0, masterOrder = 0, status = kUserStatusNone;
  ScoreBlock score{};
  std::u16string nickName, groupName, signature, noteText;
  bool faceLoaded = true;
  CustomFaceData face{};
  std::uint8_t extra[4] = {};
};

// A level table of any length that answers GetLevels as the real parser does: nothing when
// the buffer is smaller than the table.
class FakeLevels final : public IGameLevelParser {
 public:
  // Level i gets score i * 100 and the fixed name prefix plus a letter that cycles every 26
  // levels; for example, i = 27 gives score 2700 and letter 'B'.
  explicit FakeLevels(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      tagLevelDescribe level{};
      level.lLevelScore = static_cast<std::int32_t>(i * 100);
      SetPackedText<sizeof level.szLevelName>(level.szLevelName, u"级别" + std::u16string(1, u'A' + i % 26));
      levels.push_back(level);
    }
  }
  void Release() override {}
  // This fake answers no interface queries.
  void* QueryInterface(const Guid&, std::uint32_t) override { return nullptr; }
  std::u16string GetKindName() const override { return {}; }
  void SetKindName(std::u16string_view) override {}
  std::u16string GetUserLevelName(const IClientUserItem*) const override { return {}; }
  std::u16string GetLevelName(std::int64_t) const override { return {}; }
  std::uint16_t GetUserLevel(const IClientUserItem*) const override { return 0; }
  // With 3 levels, a capacity of 2 gives 0 and leaves out untouched, while a capacity of 5 copies
  // 3 entries and returns 3.
  std::uint16_t GetLevels(tagLevelDescribe* out, std::uint16_t capacity) const override {
    if (capacity < levels.size()) return 0;
    // An empty table copies nothing, so out is never touched and the empty vector's data pointer
    // is not used.
    if (!levels.empty()) std::memcpy(out, levels.data(), levels.size() * sizeof(tagLevelDescribe));
    return static_cast<std::uint16_t>(levels.size());
  }
  // Every setter and loader fails, so the table stays the one built in the constructor.
  bool SetLevels(const tagLevelDescribe*, std::uint16_t) override { return false; }
  bool LoadLevels(std::u16string_view, std::string_view, std::uint16_t) override { return false; }
  bool LoadLevelFile(const std::string&) override { return false; }
  bool LoadDefaultLevels() override { return false; }

  std::vector<tagLevelDescribe> levels;
};

// One packet a sink heard.
struct HeardPacket {
  std::uint16_t mainId = 0;
  std::uint16_t subId = 0;
  std::vector<std::uint8_t> data;
  platform::WindowHandle sender = 0;
  // Tells a null payload apart from a non-null one of size zero, since both leave data empty.
  bool hadData = false;  // the payload pointer was not null
};

// Copies size bytes only from a non-null pointer; a null pointer with a non-zero size yields empty
// data and hadData false.
inline HeardPacket Heard(std::uint16_t mainId, std::uint16_t subId, const void* data, std::uint16_t size,
                         platform::WindowHandle sender) {
  HeardPacket packet{mainId, subId, {}, sender, data != nullptr};
  if (data != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    packet.data.assign(bytes, bytes + size);
  }
  return packet;
}

class ControlSink final : public IProcessControlSink {
 public:
  void Release() override {}
  // Answers IProcessControlSink first, then IUnknownEx, with the matching base pointer for each.
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IProcessControlSink>(guid, version)) return static_cast<IProcessControlSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }
  // Records every packet, then returns answer, which a test sets to choose what the process
  // control is told.
  bool OnControlData(std::uint16_t mainId, std::uint16_t subId, const void* data, std::uint16_t size,
                     platform::WindowHandle sender) override {
    packets.push_back(Heard(mainId, subId, data, size, sender));
    return answer;
  }

  std::vector<HeardPacket> packets;
  bool answer = true;
};

class ManagerSink final : public IProcessManagerSink {
 public:
  void Release() override {}
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IProcessManagerSink>(guid, version)) return static_cast<IProcessManagerSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }
  // Each callback appends a fixed text to events ("lost", "closed <code>", "ready" or "ready
  // running") for Count to match.
  bool OnGameClientLost() override {
    events.push_back("lost");
    return true;
  }
  bool OnGameClientClosed(std::uint32_t exitCode) override {
    events.push_back("closed " + std::to_string(exitCode));
    return true;
  }
  bool OnGameClientReady(bool wasRunning) override {
    events.push_back(wasRunning ? "ready running" : "ready");
    // The hook runs after the event is recorded, and only when a test has set it.
    if (onReady) onReady(wasRunning);
    return true;
  }
  bool OnGameClientData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                        std::uint16_t size) override {
    // The manager's data callback has no sender, so 0 is stored.
    packets.push_back(Heard(mainId, subId, data, size, 0));
    return true;
  }

  // The game packets a client relayed (1, 1) with game ids main/sub, payload as text.
  std::vector<std::string> Relays(std::uint16_t gameMain, std::uint16_t gameSub) const {
    std::vector<std::string> found;
    for (const auto& packet : packets) {
      // Packets from other commands, or too short to hold a RelayHead, are skipped.
      if (packet.mainId != channel_cmd::kMainRelay || packet.subId != channel_cmd::kSubRelayToServer ||
          packet.data.size() < sizeof(RelayHead))
        continue;
      RelayHead head;
      // Copies the head into a local variable instead of reading it in place from the byte buffer.
      std::memcpy(&head, packet.data.data(), sizeof head);
      // A packet of sizeof(RelayHead) + 3 bytes whose head is main 200, sub 1 adds a 3-character
      // string to Relays(200, 1).
      if (head.wMainCmdID == gameMain && head.wSubCmdID == gameSub)
        found.emplace_back(packet.data.begin() + sizeof head, packet.data.end());
    }
    return found;
  }
  // Counts exact matches only, so Count("closed 0") ignores "closed 1".
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event ? 1 : 0;
    return n;
  }

  std::vector<std::string> events;
  std::vector<HeardPacket> packets;
  std::function<void(bool)> onReady;
};

}  // namespace zenvo::test
