// The context menu of the room's user list: CMenuWnd ("MenuWnd", "room\Menu.xml") shows the
// card of the user — nickname, game id ("—" for none), score, level, experience, member badge
// and, where the skin has room for it, the signature — with the gift
// and copy buttons, over its shadow CShadowWnd ("UIShadow", "menu_bk.png" stretched by its
// borders). The menu keeps its own copy of the user, pops up at the click point kept inside the
// given bounds, and closes after any choice, on Escape, or when the room view closes it.
//
// | Control           | Kind   | Required |
// |-------------------|--------|----------|
// | "LBL_NICHENG"     | Label  | yes      |
// | "LBL_YONGHUID"    | Label  | yes      |
// | "LBL_XINGYUNDOU"  | Label  | yes      |
// | "LBL_DENGJI"      | Label  | yes      |
// | "LBL_JINGYANZHI"  | Label  | yes      |
// | "BTN_VIP"         | Button | yes      |
// | "LBL_QIANMING"    | Label  | no       |
// | "BTN_ZENGSONG"    | Button | no       |
// | "BTN_KBNICHENG"   | Button | no       |
// | "BTN_KBYONGHUID"  | Button | no       |
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "room/ClientUserItem.h"
#include "toolkit/Window.h"

namespace zenvo::windows {

inline constexpr char kMenuWndClass[] = "MenuWnd";
inline constexpr char kShadowWndClass[] = "UIShadow";
inline constexpr char kMenuSkin[] = "room\\Menu.xml";
// The menu's card lies this far inside its window; the shadow fills the whole window.
inline constexpr int kMenuShadowMargin = 8;

// The member badge of a member order on the card.
std::string MemberBadgeImage(std::uint8_t memberOrder);
// `box` moved up and left as far as needed to lie inside `bounds` (to their top or left edge
// when it is larger).
toolkit::Rect KeepInside(toolkit::Rect box, const toolkit::Rect& bounds);

class CShadowWnd : public toolkit::CWindowBase {
 public:
  std::string GetWindowClassName() const override { return kShadowWndClass; }
  std::string GetSkinFile() override;
  std::string GetSkinFolder() override;
};

class CMenuWnd : public toolkit::CWindowBase {
 public:
  // Asked for a gift to the user (the hall frame opens the gift window).
  using GiftHandler = std::function<void(std::uint32_t userId, const std::u16string& nickname)>;

  CMenuWnd(std::unique_ptr<CClientUserItem> user, std::uint16_t gameLevel, GiftHandler gift);
  ~CMenuWnd() override;

  // The open menu, or null.
  static CMenuWnd* Find();
  // Closes an open menu (and its shadow) at once.
  static void CloseOpen();

  // Creates the shadow, then the menu over `owner`, places both at the screen point (x, y)
  // inside `bounds` and shows them. False when the skin is broken (LastError()).
  bool Popup(platform::WindowHandle owner, int x, int y, const toolkit::Rect& bounds);
  const CClientUserItem& GetUser() const { return *m_user; }
  CShadowWnd& GetShadow() { return m_shadow; }

  std::string GetWindowClassName() const override { return kMenuWndClass; }
  std::string GetSkinFile() override { return kMenuSkin; }
  std::string GetSkinFolder() override;
  toolkit::CControlUI* CreateControl(std::string_view kind) override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  void OnFinalMessage() override;

 private:
  void FillCard();

  std::unique_ptr<CClientUserItem> m_user;
  std::uint16_t m_gameLevel;
  GiftHandler m_gift;
  CShadowWnd m_shadow;
  std::u16string m_nickname;
};

}  // namespace zenvo::windows
