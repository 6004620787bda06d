// CGiveWnd: the gift to a player of the room ("Give.xml", class "FrmGiveWnd", title "赠送",
// not modal), opened from the room's user menu with the receiver's user id, nickname and game
// id. "BTN_OK" gives: the amount typed in "TXT_ZSSL" (or, when none is typed, the one chosen in
// "CMB_ZSSL") goes from the player's safe box to the receiver's game id through the safe-box
// request, with the typed safe-box password, after the player confirmed the receiver the login
// server names. Progress texts go to a loading window of its own ("赠送操作中...").
//
// | Control        | Kind  | Required | Use                                   |
// |----------------|-------|----------|---------------------------------------|
// | "LBL_NICHENG"  | Label | yes      | the receiver's nickname               |
// | "LBL_XYD"      | Label | yes      | emptied at start                      |
// | "TXT_ZSSL"     | Edit  | yes      | amount typed (digits)                 |
// | "TXT_BXGMM"    | Edit  | yes      | safe-box password                     |
// | "CMB_ZSSL"     | Combo | yes      | amount choice: 1 … 1000               |
// Clicked: BTN_OK, BTN_CANCEL, BTN_CLOSE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/PlazaInsureProxy.h"
#include "windows/account/AccountWnd.h"
#include "windows/account/PrivateLoading.h"

namespace zenvo::windows {

inline constexpr char kGiveWndClass[] = "FrmGiveWnd";
inline constexpr char kGiveWndSkin[] = "Give.xml";
inline constexpr char kGiveWndTitle[] = "赠送";
inline constexpr char kGiveLoadingTitle[] = "赠送操作中...";
// The longest receiver nickname kept (characters).
inline constexpr std::size_t kGiveNicknameMax = 259;
inline constexpr int kGiftChoices[] = {1, 5, 10, 50, 100, 500, 1000};

class CGiveWnd : public CAccountWnd, public IBankProxySink {
 public:
  CGiveWnd(std::uint32_t userId, std::u16string_view nickname, std::uint32_t gameId);
  ~CGiveWnd() override;

  static CGiveWnd* Find();

  std::uint32_t GetUserId() const { return m_userId; }
  CPlazaInsureProxy& GetProxy() { return m_proxy; }
  const CPrivateLoading& GetLoading() const { return m_loading; }

  std::string GetWindowClassName() const override { return kGiveWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // IBankProxySink: only the transfer is asked for.
  void OnBankLink(int errorCode, BankRequest kind) override;
  void OnBankShut(std::uint8_t shutReason, BankRequest kind) override;
  void OnBankInfo(const void* data, std::uint16_t size) override;
  void OnBankSuccess(const void* data, std::uint16_t size) override;
  void OnBankFailure(const void* data, std::uint16_t size) override;
  bool OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t amountLow,
                        std::uint32_t amountHigh) override;

 protected:
  std::string SkinName() override { return kGiveWndSkin; }
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;
  void OnFinalMessage() override;

 private:
  void Give();
  void Failed(std::u16string_view text);

  std::uint32_t m_userId;
  std::u16string m_nickname;
  std::uint32_t m_gameId;
  CPlazaInsureProxy m_proxy;
  CPrivateLoading m_loading{kGiveLoadingTitle};
  bool m_done = false;  // the gift went through: the window closes
};

}  // namespace zenvo::windows
