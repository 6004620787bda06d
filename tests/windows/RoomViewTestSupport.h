// Helpers of the room view's tests: the hall frame behind the hall controller, entering rooms of
// the scripted game server of the room tests (tests/room/RoomTestSupport.h) through the frame's
// own buttons, and reading what the frame shows (tiles, chairs, user rows, coloured lines).
#pragma once

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "catalog/ServerListData.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "tests/room/RoomTestSupport.h"
#include "tests/windows/PlazaFrameTestSupport.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/ListUI.h"
#include "toolkit/RichEdit.h"
#include "toolkit/TreeViewUI.h"
#include "windows/plaza/PlazaFrame.h"

namespace zenvo::test {

// A second game and room of the catalogue, using the game installed by the room stage.
constexpr std::uint16_t kCardKindId = 201;
constexpr std::uint16_t kCardServerId = 8;
constexpr std::uint16_t kHundredServerId = 16;
constexpr std::uint16_t kStreamKindId = 7001;
constexpr std::uint16_t kStreamServerId = 15;

// A user enter with a member order and a face.
inline std::vector<std::uint8_t> Player(std::uint32_t userId, std::u16string_view nickname,
                                        std::uint16_t table, std::uint16_t chair, std::uint8_t status,
                                        std::int64_t score, std::uint8_t memberOrder = 0,
                                        std::uint16_t face = 0) {
  std::vector<std::uint8_t> bytes = UserEnter(userId, nickname, table, chair, status, score);
  UserEnterRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  record.cbMemberOrder = memberOrder;
  record.wFaceID = face;
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

inline std::vector<std::uint8_t> SystemMessage(std::uint16_t flags, std::u16string_view text) {
  std::vector<std::uint8_t> bytes = Bytes(SystemMessageHead{flags, static_cast<std::uint16_t>(text.size())});
  const std::vector<std::uint8_t> t = TextBytes(text, false);
  Append(bytes, t.data(), t.size());
  return bytes;
}

inline std::vector<std::uint8_t> ChatLine(std::uint32_t sender, std::u16string_view text) {
  std::vector<std::uint8_t> bytes = Bytes(ChatHead{static_cast<std::uint16_t>(text.size()), 0, sender, 0});
  const std::vector<std::uint8_t> t = TextBytes(text, false);
  Append(bytes, t.data(), t.size());
  return bytes;
}

// One piece of a rich edit: its text and colour (#RRGGBB).
using ColouredText = std::pair<std::string, std::string>;

inline std::vector<ColouredText> ColouredPieces(const toolkit::CRichEditUI& box) {
  std::vector<ColouredText> pieces;
  const QTextDocument* document = box.GetTextBrowser()->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || fragment.text().isEmpty()) continue;
      pieces.emplace_back(fragment.text().toStdString(),
                          fragment.charFormat().foreground().color().name().toUpper().toStdString());
    }
  }
  return pieces;
}

class RoomViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseSourceSkins(); }

  void SetUp() override {
    CServerListData& catalogue = m_stage.proxy->GetServerListData();
    const GameTypeRecord cardGames = TypeRecord(2, 2, u"牌类游戏");
    catalogue.InsertGameType(&cardGames);
    GameKindRecord cards{};
    cards.kindId = kCardKindId;
    cards.typeId = 2;
    SetFixedText(cards.name, u"斗地主");
    SetFixedText(cards.processName, u"ZenvoChess.exe");
    catalogue.InsertGameKind(&cards);
    GameKindRecord stream = cards;
    stream.kindId = kStreamKindId;
    SetFixedText(stream.name, u"视频斗地主");
    catalogue.InsertGameKind(&stream);
    for (auto [serverId, kindId, name] : {std::tuple{kCardServerId, kCardKindId, u"斗地主新手场"},
                                          std::tuple{kHundredServerId, kCardKindId, u"斗地主百人场"},
                                          std::tuple{kStreamServerId, kStreamKindId, u"视频斗地主"}}) {
      GameServerRecord room{};
      room.kindId = kindId;
      room.serverId = serverId;
      room.serverType = 1;
      SetPackedText<sizeof room.serverName>(room.serverName, name);
      catalogue.InsertGameServer(&room);
    }
    // The rooms of the stage show their enter button.
    catalogue.FindGameServer(kRoomServerId)->GetRecord().serverType = 1;

    m_frame.SetDialogs(&m_dialogs);
    m_frame.GetCatalogView().SetKindRoomsRequester([](std::uint16_t) {});
    ASSERT_TRUE(m_frame.CreateFrame()) << m_frame.LastError();
    m_frame.FindControl<toolkit::CLabelUI>("LBL_NICKNAME")->SetText("张三");
    m_stage.proxy->SetPlazaSink(m_frame.GetPlazaSink());
  }

  void TearDown() override {
    platform::UseVirtualTime(false);
    // The sessions go before the frame they report to.
    m_stage.proxy.reset();
  }

  // The room's enter button in the room tree of its game, as the user finds it.
  toolkit::CButtonUI* EnterButton(std::uint16_t kindId, std::uint16_t serverId) {
    CServerListData& catalogue = m_stage.proxy->GetServerListData();
    m_frame.GetCatalogView().OpenKind(catalogue.FindGameKind(kindId));
    toolkit::CContainerUI::LayOutPending();  // room rows get their controls when laid out in view
    toolkit::CTreeNodeUI* node = m_frame.GetCatalogView().RoomNode(catalogue.FindGameServer(serverId));
    if (node == nullptr) return nullptr;
    auto* element = dynamic_cast<toolkit::CContainerUI*>(node->GetItemAt(0));
    return element != nullptr ? dynamic_cast<toolkit::CButtonUI*>(element->FindSubControl("bt_enterroom"))
                              : nullptr;
  }

  // Enters a room with the frame's enter button; the room is in service when it returns.
  CServerItemProxy* Enter(const RoomScript& script, std::uint16_t kindId = kCardKindId,
                          std::uint16_t serverId = kCardServerId) {
    m_stage.onLogon = [this, script](devserver::PacketConnection& c) { m_stage.Serve(c, script); };
    toolkit::CButtonUI* enter = EnterButton(kindId, serverId);
    EXPECT_NE(enter, nullptr);
    if (enter == nullptr || !enter->Activate()) return nullptr;
    const bool ready = platform::PumpUntil(
        [&] {
          CServerItemProxy* room = m_frame.GetCurrentRoom();
          return room != nullptr && room->GetSessionState() == kRoomStateService &&
                 m_stage.proxy->FindRoom(serverId) == room;
        },
        5000);
    EXPECT_TRUE(ready);
    // Let the table states and the rule request settle.
    platform::PumpUntil([] { return false; }, 100);
    return ready ? m_frame.GetCurrentRoom() : nullptr;
  }

  windows::CRoomTableTiles& Tables() { return m_frame.GetRoomView().GetTables(); }
  toolkit::CListUI* UserList() const { return m_frame.FindControl<toolkit::CListUI>("RoomUserList"); }
  toolkit::CRichEditUI* Messages() const {
    return m_frame.FindControl<toolkit::CRichEditUI>("REDIT_ROOMMSG");
  }
  int SelectedPage(std::string_view tab) const {
    return m_frame.FindControl<toolkit::CTabLayoutUI>(tab)->GetCurSel();
  }
  bool Visible(std::string_view name) const {
    return m_frame.FindControl<toolkit::CControlUI>(name)->IsVisible();
  }
  void Click(std::string_view name) {
    auto* button = m_frame.FindControl<toolkit::CButtonUI>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->Activate()) << name;
  }
  // The chair's face picture ("" when empty) and name.
  std::string Face(std::uint16_t table, std::uint16_t chair) {
    toolkit::CControlUI* button = Tables().ChairButton(table, chair);
    return button != nullptr ? button->GetBkImage() : "<no chair>";
  }
  std::string Name(std::uint16_t table, std::uint16_t chair) {
    toolkit::CControlUI* label = Tables().NameLabel(table, chair);
    return label != nullptr ? label->GetText() : "<no chair>";
  }
  std::vector<std::string> Calls(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : m_dialogs.calls) {
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }

  RoomStage m_stage;
  AnsweringDialogs m_dialogs;
  windows::CDuiPlazaFrame m_frame;
};

}  // namespace zenvo::test
