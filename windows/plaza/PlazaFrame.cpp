/*
 * Implements the hall's main window. InitWindow binds the helper views (user panel, catalogue,
 * account windows, room view, stream room), wiring callbacks into them, and looks up the required
 * controls before any of them is used. Notify and OnClick route toolkit notifications: the stream
 * room and room view get the first say on clicks, then the frame dispatches the rest by control
 * name. HandleMessage gives the stream room every window message first, then handles close, system
 * commands, resizing, platform events, one timer and gift requests. Room, hall-controller,
 * catalogue and user-info callbacks mostly forward to the room view, catalogue, user panel or the
 * dialogs held in m_dialogs, which the room view and stream room share.
 */
#include "windows/plaza/PlazaFrame.h"

#include <algorithm>
#include <cstring>

#include "catalog/PlatformProxy.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformEvent.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/RichEdit.h"
#include "toolkit/TreeViewUI.h"
#include "toolkit/WebBrowser.h"
#include "windows/dialogs/BrowserLinks.h"
#include "windows/download/OpenDownload.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// Shown non-modally when BTN_BXG is clicked while TAB_SELECTGAME is on page 1; it is converted
// from UTF-8 when used.
constexpr char kSafeBoxInRoom[] = "游戏房间内无法对保险柜进行操作，请先退出房间！";
// Resolved against the skin by ResolvePath; if it can't be resolved the browser stays on
// about:blank.
constexpr char kHallPage[] = "web/hall/hallLR.html";
// The user column's width at the design width kPlazaFrameWidth; FollowWindowSize scales it, e.g. a
// 1280-pixel client gives 1280 * 230 / 1024 = 287 after integer division.
constexpr int kRightColumnWidth = 230;
// Given to HLAY_MENU each time the window's maximised state changes.
constexpr int kMenuMinWidth = 600;
// Room title widths without and with BTN_LOCKROOM; the lock button gets the 72 extra pixels.
constexpr int kRoomTitleWidth = 145;
constexpr int kRoomTitleWidthWithLock = 217;
// The longest message a room's failure record may carry (characters).
constexpr std::size_t kMaxFailureText = 1024;

// The text of a room's failure record: UTF-16 after its 4-byte code, up to the first zero.
std::u16string FailureText(const void* record, std::uint16_t size) {
  // Without a record, or with no bytes beyond the 4-byte code, the text is empty and
  // OnRoomRequestFailure shows no box.
  if (record == nullptr || size <= 4) return {};
  // Whole UTF-16 units only, capped at kMaxFailureText: size 10 gives (10 - 4) / 2 = 3 units; an
  // odd size 9 gives 2, and its last byte is ignored.
  const std::size_t units = std::min<std::size_t>((size - 4) / sizeof(char16_t), kMaxFailureText);
  std::u16string text(units, u'\0');
  // memcpy copies bytes, so the record need not be aligned for char16_t.
  std::memcpy(text.data(), static_cast<const std::uint8_t*>(record) + 4, units * sizeof(char16_t));
  // Cuts at the first zero unit; if there is none, find returns npos and the min keeps the whole
  // copy.
  text.resize(std::min(text.find(u'\0'), text.size()));
  return text;
}

}  // namespace

// Registers as the user-info sink and hands the default dialogs to both room helpers, so all three
// share one dialog object even if SetDialogs is never called.
CDuiPlazaFrame::CDuiPlazaFrame() {
  m_userInfo.SetSink(this);
  m_roomView.SetDialogs(m_dialogs);
  m_streamRoom.SetDialogs(m_dialogs);
}

// The sink is detached first so no reply reaches a frame being destroyed. Unregistering is tried
// only for a created window, matching the registration at the end of InitWindow.
CDuiPlazaFrame::~CDuiPlazaFrame() {
  m_userInfo.SetSink(nullptr);
  if (CPlatformEvent* events = CPlatformEvent::Instance(); events != nullptr && Handle() != 0) {
    events->UnRegisterEventWnd(Handle());
  }
}

bool CDuiPlazaFrame::CreateFrame(platform::WindowHandle owner) {
  // Position 0,0 at the frame's design size; the result is Create's.
  return Create(owner, kPlazaFrameTitle, kPlazaFrameStyle, 0, 0, 0, kPlazaFrameWidth, kPlazaFrameHeight);
}

std::string CDuiPlazaFrame::GetSkinFile() {
  return kPlazaFrameSkin;
}

void CDuiPlazaFrame::InitWindow() {
  m_userPanel.Bind(*this);
  m_catalog.Bind(*this);
  m_accountWindows.Bind(*this, this, &m_dialogs);
  // Room view callbacks: show or hide the lock button, re-query the user info, and pass a chosen
  // server to the stream room.
  m_roomView.Bind(*this, {[this](bool show) { ShowLockRoomButton(show); }, [this] { m_userInfo.Query(); },
                          [this](CGameServerItem* server) { m_streamRoom.EnterRoom(server); }});
  m_streamRoom.Bind(*this, m_roomView,
                    {[this](const char* name) {
                       // The stream room clicks a frame control by name; the synthetic click runs
                       // through Notify and OnClick like a real one, and an unknown name does
                       // nothing.
                       if (auto* button = FindControl<CControlUI>(name)) GetManager().SendNotify(button, kNotifyClick);
                     },
                     [this] { OpenLink(CPlazaWebLinks::ShopAddress()); }, [this] { RefreshUserPanel(); }});
  // Each name Require can't find is collected in MissingControls; the check below stops setup
  // before any of these pointers is used.
  m_selectGame = Require<CTabLayoutUI>("TAB_SELECTGAME");
  m_right = Require<CContainerUI>("VLAY_RIGHT");
  m_changeSkin = Require<CButtonUI>("BTN_CHANGESKIN");
  m_max = Require<CButtonUI>("BT_MAX");
  m_restore = Require<CButtonUI>("BT_RESTORE");
  m_menu = Require<CContainerUI>("HLAY_MENU");
  m_signin = Require<CButtonUI>("BTN_Signin");
  m_roomTitle = Require<CContainerUI>("TitleHorizontalLayout");
  m_lockRoom = Require<CButtonUI>("BTN_LOCKROOM");
  auto* back = Require<CContainerUI>("VLAY_BACK");
  auto* roomMessages = Require<CRichEditUI>("REDIT_ROOMMSG");
  auto* userList = Require<CListUI>("RoomUserList");
  auto* web = Require<CWebBrowserUI>("WEB_HALL");
  // These three are looked up only so their absence is caught; the results aren't kept.
  Require<CEditUI>("TXT_CHATTOANYONE");
  Require<CListUI>("LIST_MATCH");
  Require<CTileLayoutUI>("TILELAY_ROOMITEMS");
  // With any required control absent, setup ends here: no URL detection, no hall page, no
  // background and no platform-event registration.
  if (!MissingControls().empty()) return;

  // REDIT_SYSTEMMSG is optional, so it is looked up without Require.
  if (auto* notices = FindControl<CRichEditUI>("REDIT_SYSTEMMSG")) notices->SetAutoUrlDetect(true);
  roomMessages->SetAutoUrlDetect(true);
  // The frame answers the user list's text requests through GetItemText.
  userList->SetTextCallback(this);
  m_catalog.Reset();

  // A blank page is loaded first, so the browser shows something even when the hall page path
  // can't be resolved.
  web->Navigate("about:blank");
  if (auto page = GetManager().ResolvePath(kHallPage)) web->Navigate(*page);

  m_background.Bind(back, GetManager().GetSkinFolder());
  // Passes false, unlike the BTN_CHANGESKIN click, which passes true.
  m_background.Apply(false);
  // Starts as not maximised, so the first FollowWindowSize on a maximised window swaps BT_MAX and
  // BT_RESTORE.
  m_wasMaximized = false;

  // From here, platform events arrive as kWmPlatformEvent messages handled in OnPlatformEvent.
  if (CPlatformEvent* events = CPlatformEvent::Instance()) events->RegisterEventWnd(Handle());
}

// --- Notifications and messages ------------------------------------------------------------------

void CDuiPlazaFrame::Notify(TNotifyUI& msg) {
  // The user menu closes when the user turns to the frame.
  if (msg.sType == kNotifyClick || msg.sType == kNotifyItemClick || msg.sType == kNotifyMenu) {
    // Runs before the dispatch below, so even a menu notification that reopens the user menu
    // closes the old one first.
    m_roomView.CloseUserMenu();
  }
  if (msg.sType == kNotifyReturn) {
    // On the game list Return does nothing; in a room it sends the chat line (room view).
    if (m_selectGame != nullptr && m_selectGame->GetCurSel() == 0) return;
    // A Return the room view doesn't take falls through to CWindowBase::Notify.
    if (m_roomView.OnReturn(msg)) return;
  } else if (msg.sType == kNotifyMenu) {
    if (m_roomView.OnMenu(msg)) return;
  } else if (msg.sType == kNotifyItemActivate) {
    // A double click on a room of the room tree enters it (rooms without an enter button too).
    if (auto* node = dynamic_cast<CTreeNodeUI*>(msg.pSender);
        node != nullptr && node->GetParentNode() != nullptr &&
        node->GetTreeView() == FindControl<CTreeViewUI>("TREE_GAMEROOMS")) {
      // Only child nodes of TREE_GAMEROOMS (nodes with a parent) enter a room; RoomOfTag turns the
      // node's tag back into its server. Top-level nodes fall through to the base.
      m_roomView.EnterRoom(CPlazaRoomView::RoomOfTag(node->GetTag()));
      return;
    }
  } else if (msg.sType == kNotifyGift) {
    // The user menu's gift: the receiver's id and nickname; his game id from the room.
    const auto userId = static_cast<std::uint32_t>(msg.wParam);
    // lParam carries a pointer to the nickname and may be null, which gives an empty name. gameId
    // stays 0 when there is no current room, no user manager or no such user.
    const auto* nickname = reinterpret_cast<const std::u16string*>(msg.lParam);
    std::uint32_t gameId = 0;
    if (CServerItemProxy* room = GetCurrentRoom(); room != nullptr && room->GetUserManager() != nullptr) {
      if (const IClientUserItem* user = room->GetUserManager()->FindUserById(userId)) gameId = user->GetGameId();
    }
    m_accountWindows.OpenGift(userId, nickname != nullptr ? *nickname : std::u16string(), gameId);
    return;
  } else if (msg.sType == kNotifySelectChanged) {
    if (auto* option = dynamic_cast<COptionUI*>(msg.pSender);
        option != nullptr && option->GetGroup() == kGameTypesGroup) {
      // Only options in kGameTypesGroup change the catalogue; every selection still falls through
      // to the base Notify.
      OnGameTypeChanged(option);
    }
  } else if (msg.sType == kNotifyClick) {
    // Clicks are fully handled here and never reach CWindowBase::Notify.
    OnClick(msg);
    return;
  }
  CWindowBase::Notify(msg);
}

void CDuiPlazaFrame::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  // A click claimed by the stream room or room view skips the name dispatch, so their buttons take
  // precedence over same-named frame buttons.
  if (m_streamRoom.OnClick(msg) || m_roomView.OnClick(msg)) return;
  const std::string& name = sender->GetName();
  if (name == "BT_CLOSE") {
    AskQuit();
  } else if (name == "BT_MIN") {
    // The window buttons send system commands to this window, so they take the same HandleMessage
    // and OnSysCommand path as the system menu.
    SendMessage(kWmSysCommand, kScMinimize);
  } else if (name == "BT_MAX") {
    SendMessage(kWmSysCommand, kScMaximize);
  } else if (name == "BT_RESTORE") {
    SendMessage(kWmSysCommand, kScRestore);
  } else if (name == "BTN_FUZHI") {
    CopyUserId();
  } else if (name == "BTN_FRESH") {
    m_userInfo.Query();
  } else if (name == "BTN_BACK") {
    m_catalog.BackToTiles();
  } else if (name == "BTN_RETURN_GLIST" || name == "BTN_RETURN") {
    // BTN_RETURN passes true and BTN_RETURN_GLIST false; the catalogue goes back to the tiles only
    // when the room view reports it returned.
    if (m_roomView.ReturnToGameList(name == "BTN_RETURN")) m_catalog.BackToTiles();
  } else if (name == "BTN_GAMEITEM") {
    // The button's tag carries its CGameListItem pointer.
    m_catalog.OpenKind(reinterpret_cast<CGameListItem*>(sender->GetTag()));
  } else if (name == "BTN_YXGW") {
    OpenLink(CPlazaWebLinks::SiteAddress());
  } else if (name == "BTN_PAY") {
    OpenLink(CPlazaWebLinks::PageAddress("pay"));
  } else if (name == "BTN_KHZX") {
    OpenLink(CPlazaWebLinks::PageAddress("service"));
  } else if (name == "BTN_SHANGCHENG") {
    OpenLink(CPlazaWebLinks::ShopAddress());
  } else if (name == "BTN_WISH") {
    OpenLink(CPlazaWebLinks::UserPageAddress("wish"));
  } else if (name == "BTN_AWARD") {
    OpenLink(CPlazaWebLinks::UserPageAddress("award"));
  } else if (name == "BTN_NewActive") {
    OpenLink(CPlazaWebLinks::UserPageAddress("active"));
  } else if (name == "BTN_CHANGESKIN") {
    m_background.Apply(true);
  } else if (name == "BTN_BXG") {
    // Page 1 of TAB_SELECTGAME refuses the bank box with a message instead.
    if (m_selectGame->GetCurSel() == 1) {
      m_dialogs->ShowMessageBox(Handle(), platform::Utf8ToUtf16(kSafeBoxInRoom), false);
    } else {
      m_accountWindows.OpenBankBox();
    }
  } else if (name == "BTN_BD" || name == "BTN_JB") {
    // True for BTN_BD, false for BTN_JB.
    m_accountWindows.RunBinding(name == "BTN_BD");
  } else if (name == "BTN_DUIHUAN") {
    m_accountWindows.RunExchange();
  } else if (name == "BTN_USERFACE" || name == "BTN_USERCENTER") {
    m_accountWindows.OpenUserCenter();
  } else if (name == "BTN_Signin") {
    m_accountWindows.OpenSignin();
  } else if (name == "BTN_LEAVEL_SHOW") {
    m_accountWindows.OpenVipOverview();
  }
}

void CDuiPlazaFrame::OpenLink(const std::string& address) {
  // A page that is not configured opens nothing; a browser that cannot be started is said.
  if (!address.empty() && !m_webLinks.Open(address)) {
    // Shown non-modally; an empty address never reaches this.
    m_dialogs->ShowMessageBox(Handle(), BrowserFailureText(address), false);
  }
}

bool CDuiPlazaFrame::AskQuit() {
  // -1 means stay and leaves everything untouched. Any other answer tears down the stream room
  // before leaving the hall.
  if (m_dialogs->ShowQuitDialog(Handle()) == -1) return false;
  m_streamRoom.Teardown();
  if (CPlatformProxy* proxy = CPlatformProxy::Instance()) proxy->ExitHall();
  // True even when no platform proxy exists.
  return true;
}

platform::LResult CDuiPlazaFrame::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                                platform::LParam lParam, bool& handled) {
  handled = false;
  // The stream room sees every message first; one it consumes is handled with result 0.
  if (m_streamRoom.HandleMessage(message, wParam)) {
    handled = true;
    return 0;
  }
  switch (message) {
    case platform::kWmClose:
      // Closing always goes through the quit dialog; staying swallows the close.
      handled = !AskQuit();
      return 0;
    case kWmSysCommand:
      handled = true;
      OnSysCommand(static_cast<std::uint32_t>(wParam));
      return 0;
    case platform::kWmSize:
      // A window manager resizes the window after the command (and the player may drag its
      // border): the column widths follow every new size.
      if (wParam != platform::kSizeMinimized) FollowWindowSize();
      return 0;
    case kWmPlatformEvent:
      handled = true;
      OnPlatformEvent(wParam);
      return 0;
    case platform::kWmTimer:
      // Other timers go on to CWindowBase.
      if (wParam != kSeatHighlightTimer) break;
      handled = true;
      m_roomView.OnTimer(static_cast<std::uint32_t>(wParam));
      return 0;
    case kWmRoomGift:
      handled = true;
      // wParam identifies the gift request for the room view.
      m_roomView.OnGiftRequest(wParam);
      return 0;
    default:
      break;
  }
  return CWindowBase::HandleMessage(message, wParam, lParam, handled);
}

void CDuiPlazaFrame::OnSysCommand(std::uint32_t command) {
  // The low four bits are masked off, so a command carrying extra low bits still matches its case.
  switch (command & 0xFFF0u) {
    case kScMinimize:
      // Minimise returns without relayout; the kWmSize that follows is skipped for minimised
      // windows.
      Minimize();
      return;
    case kScMaximize:
      Maximize();
      // Maximise, restore and unknown commands relayout at once, besides the kWmSize that follows.
      break;
    case kScRestore:
      Restore();
      break;
    case kScClose:
      // Close goes through kWmClose, and so through the quit dialog.
      SendMessage(platform::kWmClose);
      return;
    default:
      break;
  }
  FollowWindowSize();
}

void CDuiPlazaFrame::FollowWindowSize() {
  const int width = GetClientRect().Width();
  m_right->SetFixedWidth(width * kRightColumnWidth / kPlazaFrameWidth);
  Rect pos = m_changeSkin->GetFloatPos();
  // BTN_CHANGESKIN sits 140 to 109 pixels from the right edge, 31 pixels wide, at the top.
  pos.left = width - 140;
  pos.top = 0;
  pos.right = width - 109;
  m_changeSkin->SetFloatPos(pos);
  const bool maximized = IsMaximized();
  // The buttons are swapped only when the maximised state changes.
  if (maximized != m_wasMaximized) {
    m_wasMaximized = maximized;
    m_max->SetVisible(!maximized);
    m_restore->SetVisible(maximized);
    m_menu->SetMinWidth(kMenuMinWidth);
  }
  // Marks the layout dirty so the new widths and positions are applied.
  GetManager().NeedUpdate();
}

void CDuiPlazaFrame::OnPlatformEvent(platform::WParam eventId) {
  // Event ids other than these two are ignored.
  if (eventId == kEventSignedInToday) {
    m_signin->ApplyAttributeList(kSignedInLook);
  } else if (eventId == kEventUserInfoChanged) {
    m_userPanel.ShowShort();
  }
}

void CDuiPlazaFrame::CopyUserId() {
  const auto* nickname = FindControl<CLabelUI>("LBL_NICKNAME");
  const auto* gameId = FindControl<CLabelUI>("LBL_USERID");
  if (nickname == nullptr || gameId == nullptr) return;
  // Copies "[nickname] game id", e.g. "[nick] 12345"; nothing is copied if either label is absent.
  SetClipboardText("[" + nickname->GetText() + "] " + gameId->GetText());
}

void CDuiPlazaFrame::OnGameTypeChanged(COptionUI* option) {
  m_catalog.OnTypeSelected(option);
}

void CDuiPlazaFrame::ShowLockRoomButton(bool show) {
  m_roomTitle->SetFixedWidth(show ? kRoomTitleWidthWithLock : kRoomTitleWidth);
  m_lockRoom->SetVisible(show);
}

std::string CDuiPlazaFrame::GetItemText(CControlUI* element, int index, int subItem) {
  return m_roomView.GetItemText(element, index, subItem);
}

// --- Room events: the room view shows these ---------------------------------------------------------

void CDuiPlazaFrame::OnSystemMessage(CServerItemProxy* session, const void* record, std::uint16_t size,
                                     bool showAsBox) {
  // The room event handlers below forward to the room view or stream room; the empty ones have no
  // work here.
  m_roomView.OnSystemMessage(session, record, size, showAsBox);
}

void CDuiPlazaFrame::OnUserChat(CServerItemProxy* session, IClientUserItem* user, std::u16string_view text) {
  m_roomView.OnUserChat(session, user, text);
}

void CDuiPlazaFrame::OnSmallSpeaker(CServerItemProxy* session, std::u16string_view sender,
                                    std::u16string_view text, std::uint32_t colour) {
  m_roomView.OnSpeaker(session, sender, text, colour, false);
}

void CDuiPlazaFrame::OnBigSpeaker(CServerItemProxy* session, std::u16string_view sender,
                                  std::u16string_view text, std::uint32_t colour) {
  m_roomView.OnSpeaker(session, sender, text, colour, true);
}

void CDuiPlazaFrame::OnRoomLogonFinished(CServerItemProxy*) {}

void CDuiPlazaFrame::OnRoomLinkDone(CServerItemProxy*, const void*, std::uint16_t) {
  // A finished link only closes the loading window.
  m_dialogs->HideLoading();
}

void CDuiPlazaFrame::OnRoomRequestFailure(CServerItemProxy*, const void* record, std::uint16_t size) {
  m_dialogs->HideLoading();
  const std::u16string text = FailureText(record, size);
  // Hides loading first; a record without text closes the loading window silently.
  if (!text.empty()) m_dialogs->ShowMessageBox(Handle(), text, false);
}

void CDuiPlazaFrame::OnRoomColumnList(CServerItemProxy*, const void*, std::uint16_t) {}

void CDuiPlazaFrame::OnRoomTablesReady(CServerItemProxy* session, const void* record, std::uint16_t size) {
  m_roomView.OnRoomTablesReady(session, record, size);
}

void CDuiPlazaFrame::OnRoomConfigFinished(CServerItemProxy*) {}

void CDuiPlazaFrame::OnUserSeatUpdate(CServerItemProxy* session, const void* userRecord, std::uint16_t size) {
  m_roomView.OnUserSeatUpdate(session, userRecord, size);
}

void CDuiPlazaFrame::OnRoomUserScore(CServerItemProxy*, const void*, std::uint16_t) {}
void CDuiPlazaFrame::OnRoomUserStatus(CServerItemProxy*, const void*, std::uint16_t) {}
void CDuiPlazaFrame::OnRoomReserved() {}
void CDuiPlazaFrame::OnRoomUserActive(CServerItemProxy*, IClientUserItem*) {}

void CDuiPlazaFrame::OnUserLeft(CServerItemProxy* session, IClientUserItem* user) {
  m_roomView.OnUserLeft(session, user);
}

void CDuiPlazaFrame::OnRoomReserved2() {}
void CDuiPlazaFrame::OnRoomUserRelation(CServerItemProxy*, IClientUserItem*, std::uint8_t) {}

void CDuiPlazaFrame::OnUserStatusChange(CServerItemProxy* session, IClientUserItem* user,
                                        std::uint16_t previousTable, std::uint16_t previousChair,
                                        std::uint8_t) {
  m_roomView.OnUserStatusChange(session, user, previousTable, previousChair);
}

void CDuiPlazaFrame::OnRoomUserScoreChange(CServerItemProxy* session, IClientUserItem* user,
                                           const ScoreBlock&) {
  m_roomView.OnUserScoreChange(session, user);
}

void CDuiPlazaFrame::OnTableStatusBatch(CServerItemProxy* session, const void* payload, std::uint16_t size) {
  m_roomView.OnTableStatusBatch(session, payload, size);
}

void CDuiPlazaFrame::OnTableStatus(CServerItemProxy* session, const void* payload, std::uint16_t size) {
  m_roomView.OnTableStatus(session, payload, size);
}

void CDuiPlazaFrame::OnRoomLinked(CServerItemProxy*, int) {}

void CDuiPlazaFrame::OnRoomClosed(CServerItemProxy* session, std::uint8_t reason, std::u16string_view text) {
  m_roomView.OnRoomClosed(session, reason, text);
}

void CDuiPlazaFrame::OnRoomSessionGone(CServerItemProxy* session) {
  // The stream room learns of the gone session before the room view.
  m_streamRoom.OnRoomSessionGone(session);
  m_roomView.OnRoomSessionGone(session);
}

// --- The hall controller ---------------------------------------------------------------------------

void CDuiPlazaFrame::OnShowHall() {
  CenterWindow();
  BringToFront();
  ShowWindow(true);
  // The full panel shows now, and the queried reply later switches it to the short form in
  // OnUserInfoReply.
  m_userPanel.ShowFull();
  m_userInfo.Query();
}

void CDuiPlazaFrame::OnAllRoomsClosed() {}

int CDuiPlazaFrame::ConfirmWithParent(platform::WindowHandle owner, std::u16string_view text) {
  return m_dialogs->ShowConfirm(owner, text);
}

int CDuiPlazaFrame::ConfirmBox(std::u16string_view text) {
  return m_dialogs->ShowConfirm(Handle(), text);
}

void CDuiPlazaFrame::MessageWithParent(platform::WindowHandle owner, std::u16string_view text,
                                       std::uint32_t flags) {
  // Any nonzero flags run the box modally.
  m_dialogs->ShowMessageBox(owner, text, flags != 0);
}

void CDuiPlazaFrame::MessageBoxOp(std::u16string_view text, std::uint32_t flags) {
  // The room view sees the text before the box opens.
  m_roomView.OnRoomMessageShown(text);
  m_dialogs->ShowMessageBox(Handle(), text, flags != 0);
}

void CDuiPlazaFrame::RefreshUserPanel() {
  m_userPanel.ShowShort();
}

void CDuiPlazaFrame::HideLoading() {
  m_dialogs->HideLoading();
}

void CDuiPlazaFrame::OpenDownload(std::u16string_view baseName, std::u16string_view processName,
                                  std::uint16_t kindId, std::uint16_t serverId) {
  windows::OpenDownload(Handle(), baseName, processName, kindId, serverId);
}

void CDuiPlazaFrame::ShowMainWindow(int flag) {
  const bool show = flag != 0;
  // Asks the login window when one is set, otherwise a nonzero user id in the global user info.
  // E.g. flag 1, no login window and user id 42 shows and raises the frame.
  const bool signedIn = m_login != nullptr ? m_login->IsSignedIn()
                                           : (CGlobalUserInfo::Instance() != nullptr &&
                                              CGlobalUserInfo::Instance()->userId != 0);
  if (signedIn) {
    ShowWindow(show);
    if (show) BringToFront();
  } else if (m_login != nullptr) {
    // Not signed in: the login window is shown or hidden instead. Without a login window nothing
    // happens.
    m_login->ShowLoginWindow(show);
  }
}

void CDuiPlazaFrame::EnterRoom(CGameServerItem* server) {
  m_roomView.EnterRoom(server);
}

tagLevelProgress* CDuiPlazaFrame::UpdateLevelProgress(tagLevelProgress* record) {
  const tagLevelProgress progress = m_userPanel.ShowLevel();
  // The panel is updated even with a null record; the caller's pointer, null or not, is returned.
  if (record != nullptr) *record = progress;
  return record;
}

void CDuiPlazaFrame::LeaveRoomView() {
  m_roomView.LeaveRoomView();
}

// --- The catalogue ---------------------------------------------------------------------------------

void CDuiPlazaFrame::OnCatalogFinished() {}
void CDuiPlazaFrame::OnKindRoomsFinished(std::uint16_t) {}

void CDuiPlazaFrame::OnOnlineCountsUpdated() {
  m_catalog.OnOnlineCountsUpdated();
}

void CDuiPlazaFrame::OnCatalogItemInserted(CGameListItem* item) {
  m_catalog.OnItemInserted(item);
}

void CDuiPlazaFrame::OnCatalogItemUpdated(CGameListItem* item) {
  m_catalog.OnItemUpdated(item);
}

void CDuiPlazaFrame::OnCatalogItemDeleted(CGameListItem* item) {
  m_catalog.OnItemDeleted(item);
}

// --- The user-info request ---------------------------------------------------------------------------

void CDuiPlazaFrame::OnUserInfoLink(int) {}
void CDuiPlazaFrame::OnUserInfoShut(std::uint8_t) {}

void CDuiPlazaFrame::OnUserInfoReply(const void*, std::uint16_t) {
  // The reply's payload isn't read; the panel redraws its short form.
  m_userPanel.ShowShort();
}

}  // namespace zenvo::windows
