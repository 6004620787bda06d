/*
 * Implements the room view: it binds to the frame's controls and turns room-session events into
 * drawing on the table tiles, the user list and the chat. It also turns the user's clicks into
 * requests on the current session. Each room event first checks its session against m_room through
 * IsCurrent, so events of other open sessions are dropped. In this file m_room is set only by
 * OnRoomTablesReady and cleared only by ForgetRoom, which also resets the highlight, the menu, the
 * password-set dialog, the user list and the tiles. Binary records arrive as a pointer and a size
 * and are copied into fixed structs. Bind must run before everything else, since most paths use
 * m_window and the bound sub-views.
 */
#include "windows/plaza/PlazaRoomView.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "catalog/PlatformProxy.h"
#include "catalog/ServerListData.h"
#include "platform/TextCodec.h"
#include "room/ClientUserItem.h"
#include "room/ServerItemProxy.h"
#include "shell/FixedText.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/ListUI.h"
#include "toolkit/Window.h"
#include "windows/plaza/PlazaDialogs.h"
#include "windows/plaza/RoomUserMenu.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// The search of the quick join: every kind of table, locked ones skipped, from table 0.
tagSearchTable QuickJoinSearch() {
  // Value-initialised, so every field not set below, including the result table and chair, starts
  // at zero.
  tagSearchTable search{};
  search.cbOneNull = 1;
  search.cbTwoNull = 1;
  search.cbAllNull = 1;
  search.cbNotAllNull = 1;
  search.cbFilterPass = 1;
  search.wStartTableID = 0;
  return search;
}

// The quick join scrolls the chosen chair this far below the top of the tables.
constexpr int kQuickJoinScrollOffset = 300;

template <typename Record>
bool ReadRecord(const void* data, std::uint16_t size, Record& record) {
  // A null pointer or a size shorter than the record returns false and leaves the record
  // untouched. A longer payload is accepted and its extra bytes are ignored: the 4-byte table
  // count and chair count with size 3 fail, but with size 6 the first 4 bytes are copied. memcpy
  // makes no alignment assumption about the byte buffer.
  if (data == nullptr || size < sizeof record) return false;
  std::memcpy(&record, data, sizeof record);
  return true;
}

}  // namespace

CPlazaRoomView::CPlazaRoomView() = default;

CPlazaRoomView::~CPlazaRoomView() {
  // The user menu's callback captures this (see OnMenu), so an open menu is closed before the view
  // goes.
  CMenuWnd::CloseOpen();
  CDuiFRMRoomPassSetDlg::CloseOpen();
}

// Controls fetched with Require must exist; those fetched with FindControl may be null and are
// checked wherever they are used. The prompt gets its owner here, so a password question has a
// parent even before any room is entered.
void CPlazaRoomView::Bind(CWindowBase& window, Hooks hooks) {
  m_window = &window;
  m_hooks = std::move(hooks);
  m_tables.Bind(window);
  m_users.Bind(window);
  m_chat.Bind(window);
  m_selectGame = window.Require<CTabLayoutUI>("TAB_SELECTGAME");
  m_listOrRooms = window.Require<CTabLayoutUI>("TAB_SELECTGAME_ONE");
  m_back = window.Require<CButtonUI>("BTN_BACK");
  m_nickname = window.Require<CControlUI>("LBL_NICKNAME");
  m_path = window.FindControl<CControlUI>("LBL_PATH");
  m_notices = window.FindControl<CControlUI>("VLAY_NOTICES");
  m_highlight = window.FindControl<CControlUI>("CTL_SEATHIGHLIGHT");
  if (m_highlight != nullptr) m_highlight->SetVisible(false);
  m_passwordPrompt.SetOwner(window.Handle());
}

bool CPlazaRoomView::IsCurrent(const CServerItemProxy* session) const {
  return m_room != nullptr && session == m_room;
}

void CPlazaRoomView::ShowMessage(std::u16string_view text, bool modal) {
  if (m_dialogs != nullptr && m_window != nullptr) m_dialogs->ShowMessageBox(m_window->Handle(), text, modal);
}

// --- Entering --------------------------------------------------------------------------------------

CGameServerItem* CPlazaRoomView::RoomOfTag(std::uintptr_t tag) {
  const CServerListData* catalogue = CServerListData::Instance();
  if (tag == 0 || catalogue == nullptr) return nullptr;
  // Only a room the catalogue holds counts; a tag is never trusted as a pointer by itself.
  std::uint32_t position = 0;
  // The walk relies on EnumGameServer updating position. It ends on a null item or when position
  // comes back to 0, and only pointer values are compared, so a stale tag yields null.
  while (CGameServerItem* room = catalogue->EnumGameServer(position)) {
    if (reinterpret_cast<std::uintptr_t>(room) == tag) return room;
    if (position == 0) break;
  }
  return nullptr;
}

void CPlazaRoomView::EnterRoom(CGameServerItem* server) {
  if (server == nullptr) {
    ShowMessage(room_view_text::kRoomNotFound, true);
    return;
  }
  // Only kinds strictly above kStreamKindFloor go this way, so kind 7000 itself is entered as a
  // packet room. Without a hook, the notice is non-modal.
  if (server->GetRecord().kindId > kStreamKindFloor) {
    if (m_hooks.enterStreamRoom) {
      m_hooks.enterStreamRoom(server);
    } else {
      ShowMessage(room_view_text::kStreamRoomLater, false);
    }
    return;
  }
  std::u16string loading(room_view_text::kEntering);
  // kEntering holds exactly one "%s", which is replaced by the room's name before the loading box
  // opens.
  loading.replace(loading.find(u"%s"), 2, GameServerName(server->GetRecord()));
  const platform::WindowHandle owner = m_window != nullptr ? m_window->Handle() : 0;
  if (m_dialogs != nullptr) m_dialogs->ShowLoading(owner, loading);
  CPlatformProxy* controller = CPlatformProxy::Instance();
  // With no controller or no session, the loading box is hidden and nothing else is shown.
  CServerItemProxy* session = controller != nullptr ? controller->EnterPacketRoom(server) : nullptr;
  if (session == nullptr) {
    if (m_dialogs != nullptr) m_dialogs->HideLoading();
    return;
  }
  // The session gets this view's prompt, owned by the frame window, for the locked tables it
  // meets.
  m_passwordPrompt.SetOwner(owner);
  session->SetPasswordPrompt(&m_passwordPrompt);
}

// --- Room events -------------------------------------------------------------------------------------

void CPlazaRoomView::OnSystemMessage(CServerItemProxy* session, const void* record, std::uint16_t size,
                                     bool showAsBox) {
  if (!IsCurrent(session)) return;
  const std::u16string text = SystemMessageText(record, size);
  // An empty text, including one from a record that cannot be read, shows nothing.
  if (text.empty()) return;
  if (showAsBox) {
    ShowMessage(text, true);
  } else {
    m_chat.ShowSystemMessage(SystemMessageFlags(record, size), text);
  }
}

void CPlazaRoomView::OnUserChat(CServerItemProxy* session, IClientUserItem* user, std::u16string_view text) {
  if (!IsCurrent(session)) return;
  // A null user shows the line without a sender name.
  if (user != nullptr) {
    const std::u16string name = user->GetNickName();
    m_chat.ShowChat(&name, text);
  } else {
    m_chat.ShowChat(nullptr, text);
  }
}

void CPlazaRoomView::OnSpeaker(CServerItemProxy* session, std::u16string_view sender,
                               std::u16string_view text, std::uint32_t colour, bool big) {
  if (!IsCurrent(session)) return;
  m_chat.ShowSpeaker(sender, text, colour, big);
}

void CPlazaRoomView::OnRoomTablesReady(CServerItemProxy* session, const void* record, std::uint16_t size) {
  // The record starts with the table count and the chairs per table.
  struct {
    std::uint16_t tables;
    std::uint16_t chairs;
  } counts{};
  if (session == nullptr || !ReadRecord(record, size, counts)) return;
  // This is computed before m_room is overwritten, so a session that sends its tables again keeps
  // its user list.
  const bool newRoom = session != m_room;
  m_room = session;
  m_passwordPrompt.SetOwner(m_window != nullptr ? m_window->Handle() : 0);
  session->SetPasswordPrompt(&m_passwordPrompt);
  // The menu and the highlight belong to the previous layout and are closed before the tiles are
  // rebuilt.
  CloseUserMenu();
  FinishSeatHighlight();

  const std::u16string path = session->GetKindName() + u" -> " + session->GetServerName();
  if (m_path != nullptr) m_path->SetText(platform::Utf16ToUtf8(path));
  // The UTF-8 path must equal kLockIconRoomPath byte for byte; the hook is told the result on
  // every tables-ready event.
  m_lockIconRoom = platform::Utf16ToUtf8(path) == kLockIconRoomPath;
  if (m_hooks.showLockRoomButton) m_hooks.showLockRoomButton(m_lockIconRoom);

  const std::u16string processName(FixedText(session->GetKindRecord().processName));
  // When Build fails, the chat shows the no-skin notice with flag 1 and the per-table loop below
  // does not run.
  const bool built = m_tables.Build(processName, counts.tables, counts.chairs, m_lockIconRoom);
  m_chat.Clear();
  if (!built) m_chat.ShowSystemMessage(1, room_view_text::kNoTableSkin);

  // What the room knows already (users who came before its tables) is shown at once.
  for (std::uint16_t table = 0; built && table < counts.tables && !m_tables.IsHundredRoom(); ++table) {
    RedrawTable(table);
    ShowTableStatus(table, session->IsTableLocked(table), session->IsTablePlaying(table));
  }
  if (newRoom) {
    m_users.Clear();
    if (IPlazaUserManager* users = session->GetUserManager()) {
      // Users are read by index until GetUserAt returns null.
      for (std::uint16_t i = 0; IClientUserItem* user = users->GetUserAt(i); ++i)
        m_users.Insert(*session, *user);
    }
  }
  ShowRoomPage(true);
}

void CPlazaRoomView::OnUserSeatUpdate(CServerItemProxy* session, const void* userRecord, std::uint16_t size) {
  UserRecord record{};
  // The user must already be known to the session's user manager; otherwise the update is dropped.
  if (!IsCurrent(session) || !ReadRecord(userRecord, size, record)) return;
  IPlazaUserManager* users = session->GetUserManager();
  IClientUserItem* user = users != nullptr ? users->FindUserById(record.dwUserID) : nullptr;
  if (user == nullptr) return;
  // A user looking on has no chair of his own: the player there keeps his.
  if (record.wTableID != kInvalidTable && record.cbUserStatus != kUserStatusLookOn &&
      m_tables.Tile(record.wTableID) != nullptr) {
    // The seat is drawn only for a real table with a tile and a user who is not looking on. The
    // user is inserted in the list either way.
    DrawSeat(record.wTableID, record.wChairID, user);
    m_tables.ShowPlaying(record.wTableID, true);
  }
  m_users.Insert(*session, *user);
}

void CPlazaRoomView::OnUserLeft(CServerItemProxy* session, IClientUserItem* user) {
  if (!IsCurrent(session) || user == nullptr) return;
  m_users.Remove(user->GetUserId());
  // His chair shows whoever the room has there now (nobody, as a rule).
  const std::uint16_t table = user->GetTableId();
  const std::uint16_t chair = user->GetChairId();
  if (table != kInvalidTable && chair != kInvalidChair)
    DrawSeat(table, chair, session->GetSeatUser(table, chair));
}

void CPlazaRoomView::OnUserStatusChange(CServerItemProxy* session, IClientUserItem* user,
                                        std::uint16_t previousTable, std::uint16_t previousChair) {
  if (!IsCurrent(session) || user == nullptr) return;
  const std::uint16_t table = user->GetTableId();
  const std::uint16_t chair = user->GetChairId();
  // A status change at the same seat draws nothing and only refreshes the user's list row.
  const bool moved = table != previousTable || chair != previousChair;
  // The old seat is redrawn from the model, so it shows whoever sits there now.
  if (previousTable != kInvalidTable && moved) {
    DrawSeat(previousTable, previousChair, session->GetSeatUser(previousTable, previousChair));
  }
  // The new seat is drawn only when it is real, the user is not looking on, and he moved.
  if (table != kInvalidTable && chair != kInvalidChair && user->GetUserStatus() != kUserStatusLookOn &&
      moved) {
    DrawSeat(table, chair, user);
  }
  m_users.Refresh(user->GetUserId());
}

void CPlazaRoomView::OnUserScoreChange(CServerItemProxy* session, IClientUserItem* user) {
  if (IsCurrent(session) && user != nullptr) m_users.Refresh(user->GetUserId());
}

void CPlazaRoomView::OnTableStatusBatch(CServerItemProxy* session, const void* payload, std::uint16_t size) {
  if (!IsCurrent(session) || payload == nullptr || size < 2) return;
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  std::uint16_t count = 0;
  std::memcpy(&count, bytes, sizeof count);
  // The payload is a 2-byte count followed by that many TableStatusItem records, and the size must
  // match exactly: count 3 needs 2 + 3 × sizeof(TableStatusItem). A too-large count just fails
  // this test, since size is 16 bits. Table ids are the item indices, starting at 0.
  if (size != 2u + sizeof(TableStatusItem) * count) return;
  for (std::uint16_t table = 0; table < count; ++table) {
    TableStatusItem item{};
    std::memcpy(&item, bytes + 2 + sizeof item * table, sizeof item);
    ShowTableStatus(table, item.cbTableLock == 1, item.cbPlayStatus == 1);
  }
}

void CPlazaRoomView::OnTableStatus(CServerItemProxy* session, const void* payload, std::uint16_t size) {
  TableStatusRecord status{};
  // Unlike ReadRecord alone, this requires the exact size, so a longer record is dropped.
  if (!IsCurrent(session) || size != sizeof status || !ReadRecord(payload, size, status)) return;
  ShowTableStatus(status.wTableID, status.cbTableLock == 1, status.cbPlayStatus == 1);
}

void CPlazaRoomView::ShowTableStatus(std::uint16_t table, bool locked, bool playing) {
  // The lock and play flags count as set only when the byte equals 1.
  m_tables.ShowPlaying(table, playing);
  m_tables.ShowLocked(table, locked);
}

void CPlazaRoomView::OnRoomClosed(CServerItemProxy* session, std::uint8_t reason, std::u16string_view text) {
  // A reason of 1 returns before anything else, leaving the loading box and the view as they are.
  if (reason == 1) return;
  if (m_dialogs != nullptr) m_dialogs->HideLoading();
  // Another open room closing leaves the room on show alone.
  if (m_room == nullptr || IsCurrent(session)) LeaveRoomView();
  if (!text.empty()) ShowMessage(text, false);
}

void CPlazaRoomView::OnRoomSessionGone(CServerItemProxy* session) {
  // The password-set dialog of this session is closed even when the session is not the one shown.
  if (CDuiFRMRoomPassSetDlg* dialog = CDuiFRMRoomPassSetDlg::Find();
      dialog != nullptr && dialog->GetRoom() == session) {
    CDuiFRMRoomPassSetDlg::CloseOpen();
  }
  if (!IsCurrent(session)) return;
  // A room that went away (signed out, closed by the hall) is not left on show.
  ForgetRoom();
  // The view switches back only if the room page is the one on show.
  if (m_selectGame != nullptr && m_selectGame->GetCurSel() == 1) ShowRoomPage(false);
}

void CPlazaRoomView::LeaveRoomView() {
  // Without a room, only the pages are switched: there is nothing to forget and no user-info
  // refresh.
  if (m_room == nullptr) {
    if (m_selectGame != nullptr) m_selectGame->SelectItem(0);
    if (m_notices != nullptr) m_notices->SetVisible(true);
    return;
  }
  ForgetRoom();
  if (m_listOrRooms != nullptr) m_listOrRooms->SelectItem(0);
  ShowRoomPage(false);
  if (m_hooks.queryUserInfo) m_hooks.queryUserInfo();
}

void CPlazaRoomView::OnRoomMessageShown(std::u16string_view text) {
  // The game server refused the seat that was shown at once: the chair shows the room again.
  if (m_room != nullptr && m_room->ConsumeRequestFailure(text)) RedrawTable(m_clickedTable);
}

void CPlazaRoomView::ForgetRoom() {
  // Only the view's state is reset; the session itself is not closed here.
  m_room = nullptr;
  m_lockIconRoom = false;
  m_clickedTable = kInvalidTable;
  FinishSeatHighlight();
  CloseUserMenu();
  CDuiFRMRoomPassSetDlg::CloseOpen();
  m_users.Clear();
  m_tables.Clear();
}

void CPlazaRoomView::ShowRoomPage(bool show) {
  if (m_notices != nullptr) m_notices->SetVisible(!show);
  if (m_selectGame != nullptr) m_selectGame->SelectItem(show ? 1 : 0);
}

// --- Seats -----------------------------------------------------------------------------------------------

void CPlazaRoomView::DrawSeat(std::uint16_t table, std::uint16_t chair, const IClientUserItem* user) {
  // A null user clears the chair.
  if (user != nullptr) {
    m_tables.ShowSeat(table, chair, user->GetFaceId(), platform::Utf16ToUtf8(user->GetNickName()));
  } else {
    m_tables.ClearSeat(table, chair);
  }
}

void CPlazaRoomView::RedrawTable(std::uint16_t table) {
  // Out-of-range tables, which have no tile, draw nothing; the chair count comes from the tiles.
  if (m_room == nullptr || table == kInvalidTable || m_tables.Tile(table) == nullptr) return;
  for (std::uint16_t chair = 0; chair < m_tables.GetChairCount(); ++chair) {
    DrawSeat(table, chair, m_room->GetSeatUser(table, chair));
  }
}

void CPlazaRoomView::ClickSeat(std::uint16_t table, std::uint16_t chair) {
  if (m_room == nullptr) return;
  // The previous table is kept so its chair can be redrawn once the session drops the earlier
  // request.
  const std::uint16_t previous = m_clickedTable;
  m_clickedTable = table;
  std::u16string message;
  // The session may fill message, and it may ask for a table password before returning.
  const bool accepted = m_room->ClickSeat(table, chair, message);
  // A locked table asked for its password meanwhile: the room may have gone.
  if (m_room == nullptr) return;
  // The room shows a seat it asks for at once (and forgets the one asked for before).
  if (previous != table) RedrawTable(previous);
  RedrawTable(table);
  // A refusal is shown as a modal box only when it carries a text.
  if (!accepted && !message.empty()) ShowMessage(message, true);
}

void CPlazaRoomView::QuickJoin() {
  if (m_room == nullptr) return;
  tagSearchTable search = QuickJoinSearch();
  m_room->FindFreeSeat(search);
  const std::uint16_t table = search.wResultTableID;
  std::uint16_t chair = search.wResultChairID;
  // A result chair below kAnyChair is a specific free chair, which is highlighted unless the table
  // is invalid. Any other value becomes kAnyChair, and the click goes to the result table as it
  // stands.
  if (chair < kAnyChair) {
    if (table == kInvalidTable) return;
    PlaySeatHighlight(table, chair);
  } else {
    chair = kAnyChair;
  }
  ClickSeat(table, chair);
}

void CPlazaRoomView::PlaySeatHighlight(std::uint16_t table, std::uint16_t chair) {
  CControlUI* button = m_tables.ChairButton(table, chair);
  auto* tiles = m_window != nullptr ? m_window->FindControl<CContainerUI>("TILELAY_ROOMITEMS") : nullptr;
  if (button == nullptr || tiles == nullptr) return;
  // The chair scrolled into the view, then a frame shrinking onto it.
  const int contentTop =
      button->GetPos().top - tiles->GetPos().top - tiles->GetInset().top + tiles->GetScrollPos();
  tiles->SetScrollPos(std::max(0, contentTop - kQuickJoinScrollOffset));
  // The layout is updated so the button's position reflects the new scroll before the highlight
  // reads it.
  m_window->GetManager().UpdateLayout();
  if (m_highlight == nullptr) return;
  FinishSeatHighlight();
  m_highlightTable = table;
  m_highlightChair = chair;
  // The animation starts at the largest frame, step 20.
  m_highlightStep = kSeatHighlightSteps - 1;
  if (!ShowSeatHighlight()) FinishSeatHighlight();
}

bool CPlazaRoomView::ShowSeatHighlight() {
  CControlUI* button = m_tables.ChairButton(m_highlightTable, m_highlightChair);
  CControlUI* parent = m_highlight != nullptr ? m_highlight->GetParent() : nullptr;
  // This also fails when there is no highlight control, so m_window is set whenever the code below
  // runs.
  if (button == nullptr || parent == nullptr || m_highlightStep < 0) return false;
  // Step 20 puts the frame 80 pixels beyond each side of the chair; step 0 fits the button
  // exactly. The rectangle is made relative to the highlight's parent.
  const int grow = kSeatHighlightShrink * m_highlightStep;
  const Rect chair = button->GetPos();
  const Rect origin = parent->GetPos();
  m_highlight->SetFloatPos(Rect{chair.left - grow - origin.left, chair.top - grow - origin.top,
                                chair.right + grow - origin.left, chair.bottom + grow - origin.top});
  m_highlight->SetVisible(true);
  parent->NeedParentUpdate();
  // Step 20 gives 40 - 40 = 0, clamped to 1 ms; step 0 holds for 40 ms.
  const int hold = kSeatHighlightHoldMs - 2 * m_highlightStep;
  // The timer is killed first, so each frame restarts it with its own hold.
  m_window->KillTimer(kSeatHighlightTimer);
  m_window->SetTimer(kSeatHighlightTimer, static_cast<std::uint32_t>(std::max(1, hold)));
  return true;
}

void CPlazaRoomView::FinishSeatHighlight() {
  m_highlightStep = -1;
  m_highlightTable = kInvalidTable;
  m_highlightChair = kInvalidChair;
  if (m_highlight != nullptr) m_highlight->SetVisible(false);
  // The timer is killed only while the window still exists.
  if (m_window != nullptr && m_window->IsWindow()) m_window->KillTimer(kSeatHighlightTimer);
}

void CPlazaRoomView::OnTimer(std::uint32_t timerId) {
  if (timerId != kSeatHighlightTimer) return;
  // After step 0 has been shown, the next tick makes the step -1, and ShowSeatHighlight then fails
  // and ends the animation.
  --m_highlightStep;
  if (!ShowSeatHighlight()) FinishSeatHighlight();
}

// --- Leaving -------------------------------------------------------------------------------------------

void CPlazaRoomView::LeaveRoom() {
  CPlatformProxy* controller = CPlatformProxy::Instance();
  // If CloseRoomAsk declines, or there is no controller, the room stays on show. The lock-room
  // button is hidden in every case.
  if (m_room == nullptr || (controller != nullptr && controller->CloseRoomAsk(m_room))) {
    ForgetRoom();
    if (m_listOrRooms != nullptr) m_listOrRooms->SelectItem(0);
    ShowRoomPage(false);
    if (m_hooks.queryUserInfo) m_hooks.queryUserInfo();
  }
  if (m_hooks.showLockRoomButton) m_hooks.showLockRoomButton(false);
}

bool CPlazaRoomView::ReturnToGameList(bool selectAllGames) {
  if (m_room != nullptr) {
    CPlatformProxy* controller = CPlatformProxy::Instance();
    // With a room, a missing controller or a declined close returns false and changes nothing.
    if (controller == nullptr || !controller->CloseRoomAsk(m_room)) return false;
  }
  ForgetRoom();
  if (m_back != nullptr) m_back->SetVisible(false);
  // Page 1 of TAB_SELECTGAME_ONE is the game tiles.
  if (m_listOrRooms != nullptr) m_listOrRooms->SelectItem(1);
  ShowRoomPage(false);
  if (selectAllGames && m_window != nullptr) {
    auto* types = m_window->FindControl<CContainerUI>("VLAY_GAMETYPES");
    // The first child of VLAY_GAMETYPES is selected only if it is a COptionUI.
    if (auto* all = types != nullptr ? dynamic_cast<COptionUI*>(types->GetItemAt(0)) : nullptr)
      all->Selected(true);
  }
  if (m_hooks.queryUserInfo) m_hooks.queryUserInfo();
  return true;
}

// --- Chat, the table lock, the user menu -----------------------------------------------------------

void CPlazaRoomView::SendChatLine() {
  if (m_room == nullptr) return;
  // The nickname comes from the label's UTF-8 text; TakeLine yields nothing when there is no line
  // to send.
  const std::string nickname = m_nickname != nullptr ? m_nickname->GetText() : std::string();
  // The user field carries the stream link's user tag, which a packet room never has.
  if (const std::optional<std::u16string> line = m_chat.TakeLine(nickname))
    m_room->SendChat(*line, kChatSendColour, 0);
}

void CPlazaRoomView::OpenTableLock() {
  if (m_room == nullptr || m_window == nullptr) return;
  OpenTableLockDialog(m_window->Handle(), m_room);
}

bool CPlazaRoomView::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return false;
  const std::string& name = sender->GetName();
  if (name == "BTN_GOROOM" || name == "bt_enterroom" || name == "RoomSetBT") {
    EnterRoom(RoomOfTag(sender->GetTag()));
  } else if (name == kChairButtonName) {
    const CControlUI* tile = sender->GetParent();
    if (tile != nullptr) {
      // The tile's tag is the table index and the chair button's tag is the chair index, both cut
      // to 16 bits.
      ClickSeat(static_cast<std::uint16_t>(tile->GetTag()), static_cast<std::uint16_t>(sender->GetTag()));
    }
  } else if (name == "BTN_KSJR") {
    QuickJoin();
  } else if (name == "BTN_TUICHU") {
    LeaveRoom();
  } else if (name == "BTN_LOCKROOM") {
    OpenTableLock();
  } else if (name == "BTN_SENDMESSAGETOANYBODY") {
    SendChatLine();
  } else {
    // Unknown names return false, so the frame handles them itself.
    return false;
  }
  return true;
}

bool CPlazaRoomView::OnReturn(TNotifyUI& msg) {
  // Return is taken when it comes from the chat input or while the input has focus.
  if (msg.pSender != m_chat.Input() && !m_chat.InputHasFocus()) return false;
  SendChatLine();
  return true;
}

bool CPlazaRoomView::OnMenu(TNotifyUI& msg) {
  CListUI* list = m_users.List();
  if (list == nullptr || msg.pSender == nullptr) return false;
  if (msg.pSender != list) {
    // A right click on a row picks that row.
    if (!m_users.SelectRow(msg.pSender)) return false;
  }
  const std::uint32_t userId = m_users.SelectedUserId();
  IPlazaUserManager* users = m_room != nullptr ? m_room->GetUserManager() : nullptr;
  const IClientUserItem* user = users != nullptr && userId != 0 ? users->FindUserById(userId) : nullptr;
  // The event counts as handled even when no menu opens, for example when user id 0 is selected or
  // the user is gone.
  if (user == nullptr || m_window == nullptr) return true;
  // The menu gets its own copy of the user record, which does not depend on the room's user item
  // while it is open.
  auto copy = std::make_unique<CClientUserItem>();
  copy->SetUserRecord(*user->GetUserRecord());
  const IGameLevelParser* levels = m_room->GetLevelParser();
  const std::uint16_t level = levels != nullptr ? levels->GetUserLevel(user) : 0;
  CloseUserMenu();
  const platform::WindowHandle frame = m_window->Handle();
  auto* menu =
      new CMenuWnd(std::move(copy), level, [this, frame](std::uint32_t id, const std::u16string& nickname) {
        m_giftNickname = nickname;
        platform::PostMessage(frame, kWmRoomGift, id, 0);
      });
  const Rect window = m_window->GetWindowRect();
  // wParam and lParam are offsets inside the window and are added to its screen rectangle. A menu
  // whose popup fails is deleted here.
  if (!menu->Popup(frame, window.left + static_cast<int>(msg.wParam),
                   window.top + static_cast<int>(msg.lParam), window)) {
    delete menu;
  }
  return true;
}

void CPlazaRoomView::CloseUserMenu() {
  CMenuWnd::CloseOpen();
}

void CPlazaRoomView::OnGiftRequest(platform::WParam userId) {
  if (m_window == nullptr || m_window->GetRoot() == nullptr) return;
  // lParam carries the address of m_giftNickname, which the menu callback filled before posting.
  m_window->GetManager().SendNotify(m_window->GetRoot(), kNotifyGift, static_cast<std::intptr_t>(userId),
                                    reinterpret_cast<std::intptr_t>(&m_giftNickname));
}

std::string CPlazaRoomView::GetItemText(CControlUI* element, int, int subItem) {
  // The row's tag holds the user id; an unknown user or no room gives an empty cell.
  if (m_room == nullptr || element == nullptr) return {};
  IPlazaUserManager* users = m_room->GetUserManager();
  const IClientUserItem* user =
      users != nullptr ? users->FindUserById(static_cast<std::uint32_t>(element->GetTag())) : nullptr;
  return user != nullptr ? UserListText(*user, m_room->GetLevelParser(), subItem) : std::string();
}

}  // namespace zenvo::windows
