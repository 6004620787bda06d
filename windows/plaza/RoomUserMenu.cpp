/*
 * Shows a user's card as a popup menu over a separate shadow window. One static slot holds the
 * menu on show. InitWindow fills it, and the destructor and OnFinalMessage empty it only while it
 * still points at that menu, so Find and CloseOpen never reach another one. Popup creates the
 * shadow and then the menu, gives both the same rectangle (the skin's initial size kept inside the
 * bounds), shows them and fills the card. Notify closes the menu after a select, an Escape or any
 * click, and OnFinalMessage deletes it, so a menu must be allocated with new.
 */
#include "windows/plaza/RoomUserMenu.h"

#include <algorithm>

#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "windows/plaza/PlazaUserPanel.h"
#include "windows/plaza/RoomControls.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// The longest nickname the card keeps (for the gift), in characters.
constexpr std::size_t kMaxCardName = 260;

// The menu on show (there is at most one).
CMenuWnd*& OpenMenu() {
  // A function-local static, so the slot exists before any menu does and every menu shares it.
  static CMenuWnd* open = nullptr;
  return open;
}

template <class T>
void SetText(CWindowBase& window, std::string_view name, const std::string& text) {
  if (auto* control = window.FindControl<T>(name)) control->SetText(text);
}

}  // namespace

// Each order takes one 25 by 12 cell of a horizontal strip: order 0 gives source 0,0,25,12 and
// order 2 gives 50,0,75,12.
std::string MemberBadgeImage(std::uint8_t memberOrder) {
  const int left = memberOrder * 25;
  return "file='vip.png' source='" + std::to_string(left) + ",0," + std::to_string(left + 25) + ",12'";
}

// Only overflow past the bottom or the right edge is corrected. Example: with bounds 0,0,800,600,
// the box 700,550,900,650 moves up 50 and left 100 to 600,500,800,600. A box taller than the
// bounds has its top moved to bounds.top instead.
Rect KeepInside(Rect box, const Rect& bounds) {
  if (box.bottom > bounds.bottom) {
    const int move = box.Height() > bounds.Height() ? box.top - bounds.top : box.bottom - bounds.bottom;
    box.top -= move;
    box.bottom -= move;
  }
  if (box.right > bounds.right) {
    const int move = box.Width() > bounds.Width() ? box.left - bounds.left : box.right - bounds.right;
    box.left -= move;
    box.right -= move;
  }
  return box;
}

std::string CShadowWnd::GetSkinFile() {
  return "<Window bktrans=\"true\"><Control bkimage=\"file='menu_bk.png' corner='40,8,8,8'\" /></Window>";
}

std::string CShadowWnd::GetSkinFolder() {
  return OwnerSkinFolder(GetOwner());
}

CMenuWnd::CMenuWnd(std::unique_ptr<CClientUserItem> user, std::uint16_t gameLevel, GiftHandler gift)
    : m_user(std::move(user)), m_gameLevel(gameLevel), m_gift(std::move(gift)) {
  // A null user is replaced by a default one, so GetUser and FillCard can always dereference
  // m_user.
  if (!m_user) m_user = std::make_unique<CClientUserItem>();
}

CMenuWnd::~CMenuWnd() {
  if (OpenMenu() == this) OpenMenu() = nullptr;
  if (m_shadow.IsWindow()) m_shadow.SendMessage(platform::kWmClose);
}

CMenuWnd* CMenuWnd::Find() {
  CMenuWnd* open = OpenMenu();
  return open != nullptr && open->IsWindow() ? open : nullptr;
}

void CMenuWnd::CloseOpen() {
  // SendMessage closes at once, and OnFinalMessage then clears the slot. If the same menu is still
  // found afterwards, the loop stops instead of sending again.
  while (CMenuWnd* open = Find()) {
    open->SendMessage(platform::kWmClose);
    if (Find() == open) break;
  }
}

std::string CMenuWnd::GetSkinFolder() {
  return OwnerSkinFolder(GetOwner());
}

CControlUI* CMenuWnd::CreateControl(std::string_view kind) {
  if (kind == CEscapeLayoutUI::kKind) return new CEscapeLayoutUI;
  return nullptr;
}

bool CMenuWnd::Popup(platform::WindowHandle owner, int x, int y, const Rect& bounds) {
  // The shadow first, so that the menu lies above it.
  if (!m_shadow.Create(owner, std::string(), 0, 0, x, y, 1, 1)) return false;
  // If the menu cannot be created, the shadow already made is closed, so no shadow stays on screen
  // without its menu.
  if (!Create(owner, std::string(), 0, 0, x, y, 0, 0)) {
    m_shadow.SendMessage(platform::kWmClose);
    return false;
  }
  const Size size = GetManager().GetInitSize();
  // The skin's initial size replaces the 0 by 0 creation size here.
  const Rect place = KeepInside(Rect{x, y, x + size.cx, y + size.cy}, bounds);
  m_shadow.MoveWindow(place.left, place.top, place.Width(), place.Height());
  MoveWindow(place.left, place.top, place.Width(), place.Height());
  m_shadow.ShowWindow(true, false);
  ShowWindow(true);
  FillCard();
  if (auto* gift = FindControl<CControlUI>("BTN_ZENGSONG")) gift->SetFocus();
  return true;
}

void CMenuWnd::InitWindow() {
  OpenMenu() = this;
  Require<CLabelUI>("LBL_NICHENG");
  Require<CLabelUI>("LBL_YONGHUID");
  Require<CLabelUI>("LBL_XINGYUNDOU");
  Require<CLabelUI>("LBL_DENGJI");
  Require<CLabelUI>("LBL_JINGYANZHI");
  Require<CButtonUI>("BTN_VIP");
}

void CMenuWnd::FillCard() {
  m_nickname = m_user->GetNickName();
  // The limit counts UTF-16 code units, and this truncated text is also what the gift handler
  // receives.
  if (m_nickname.size() > kMaxCardName) m_nickname.resize(kMaxCardName);
  const std::string nickname = platform::Utf16ToUtf8(m_nickname);
  SetText<CLabelUI>(*this, "LBL_NICHENG", nickname);
  if (auto* name = FindControl<CLabelUI>("LBL_NICHENG")) name->SetToolTip(nickname);
  SetText<CLabelUI>(*this, "LBL_YONGHUID", GameIdText(m_user->GetGameId()));
  SetText<CLabelUI>(*this, "LBL_XINGYUNDOU", std::to_string(m_user->GetUserScore()));
  SetText<CLabelUI>(*this, "LBL_DENGJI", std::to_string(m_gameLevel));
  SetText<CLabelUI>(*this, "LBL_JINGYANZHI", std::to_string(m_user->GetExperience()));
  if (auto* badge = FindControl<CButtonUI>("BTN_VIP"))
    badge->SetBkImage(MemberBadgeImage(m_user->GetMemberOrder()));
  // The signature, in full as the tooltip; its row goes when there is none.
  if (auto* signature = FindControl<CLabelUI>("LBL_QIANMING")) {
    const std::string text = platform::Utf16ToUtf8(m_user->GetSignature());
    signature->SetText(text);
    signature->SetToolTip(text);
    if (CControlUI* row = signature->GetParent(); row != nullptr && text.empty()) row->SetVisible(false);
  }
}

// Any click closes the menu after its action, even a click on a control that has no action below.
void CMenuWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == kNotifyItemSelect || msg.sType == kNotifyEscape) {
    Close(0);
    return;
  }
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_ZENGSONG") {
    if (m_gift) m_gift(m_user->GetUserId(), m_nickname);
  } else if (name == "BTN_KBNICHENG") {
    if (auto* label = FindControl<CLabelUI>("LBL_NICHENG")) SetClipboardText(label->GetText());
  } else if (name == "BTN_KBYONGHUID") {
    if (auto* label = FindControl<CLabelUI>("LBL_YONGHUID")) SetClipboardText(label->GetText());
  }
  Close(0);
}

void CMenuWnd::OnFinalMessage() {
  if (OpenMenu() == this) OpenMenu() = nullptr;
  if (m_shadow.IsWindow()) m_shadow.SendMessage(platform::kWmClose);
  delete this;
}

}  // namespace zenvo::windows
