// CBankBoxWnd: the safe box ("BankBox.xml", class "CBankBoxWnd", title "保险柜", not modal).
// Deposit into and withdraw from the safe box, give beans from it to another player, and the
// two web lists of the player's transactions and payments. It owns its safe-box request and is
// its receiver; progress texts go to a loading window of its own ("保险柜操作中...").
//
// | Control          | Kind       | Required | Use                                         |
// |------------------|------------|----------|---------------------------------------------|
// | "HLAY_TITLE"     | Container  | yes      | caption bar                                 |
// | "TLAY_1"         | TabLayout  | yes      | 0 safe box, 1 transactions, 2 payments      |
// | "TLAY_2"         | TabLayout  | no       | 0 gift, 1 deposit and withdrawal            |
// | "LBL_ZHXYD"      | Label      | yes      | beans on the account                        |
// | "LBL_BXGXYD"     | Label      | yes      | beans in the safe box                       |
// | "LBL_DAXIE_CRXYD"| Label      | yes      | capital-numeral echo of the deposit         |
// | "LBL_DAXIE_QCXYD"| Label      | yes      | capital-numeral echo of the withdrawal      |
// | "TXT_CRXYD"      | Edit       | yes      | deposit amount (digits)                     |
// | "TXT_QCXYD"      | Edit       | yes      | withdraw amount (digits)                    |
// | "TXT_BXGMM"      | Edit       | yes      | safe-box password for withdrawing           |
// | "LBL_ZS_BXGXYD"  | Label      | yes      | beans in the safe box (gift tab)            |
// | "LBL_ZS_NICK"    | Label      | yes      | the receiver's nickname                     |
// | "LBL_ZS_MONDY"   | Label      | yes      | capital-numeral echo of the gift            |
// | "TXT_ZS_UID"     | Edit       | yes      | the receiver's game id (digits)             |
// | "TXT_ZS_BXGMM"   | Edit       | yes      | safe-box password for the gift              |
// | "TXT_ZS_MONEY"   | Edit       | yes      | gift amount (digits)                        |
// | "WEB_JYMX"       | WebBrowser | yes      | transactions                                |
// | "WEB_CZJL"       | WebBrowser | yes      | payments                                    |
// | "OPN_ZSXYD", "OPN_CKYQK", "OPN_JYMX", "OPN_CZJL" | Option | no | the tabs              |
// Clicked: BTN_CLOSE, BTN_CUNRU, BTN_QUCHU, BTN_WJMM, BTN_FANHUI1, BTN_FANHUI2, BTN_MAX,
// BTN_ZS_MAX, BTN_ZS.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "services/PlazaInsureProxy.h"
#include "windows/account/AccountWnd.h"
#include "windows/account/PrivateLoading.h"
#include "windows/dialogs/BrowserLinks.h"

namespace zenvo::windows {

inline constexpr char kBankBoxWndClass[] = "CBankBoxWnd";
inline constexpr char kBankBoxWndSkin[] = "BankBox.xml";
inline constexpr char kBankBoxWndTitle[] = "保险柜";
inline constexpr char kBankBoxLoadingTitle[] = "保险柜操作中...";
// Posted to itself once it is shown: the first query of the amounts.
inline constexpr std::uint32_t kWmBankStart = platform::kWmUser + 4976;

// The amounts of a 405 reply as a 403 record (amounts at 6, 14, 30 and 38), so that one routine
// shows both.
std::array<std::uint8_t, kAmountsInfoMinSize> InfoFromSuccess(const void* data, std::uint16_t size);

// The receiver of a 408 reply (at least kTransferTargetMinSize bytes): his id and nickname.
struct TransferTarget {
  std::uint32_t id = 0;
  std::u16string nickname;
};
TransferTarget ReadTransferTarget(const void* data);
// "您确定要给[nickname], ID:id 赠送amount 幸运豆吗?"
std::u16string TransferQuestion(const TransferTarget& target, std::uint64_t amount);

class CBankBoxWnd : public CAccountWnd, public IBankProxySink {
 public:
  CBankBoxWnd();
  ~CBankBoxWnd() override;

  // The open safe box, or null.
  static CBankBoxWnd* Find();

  CPlazaInsureProxy& GetProxy() { return m_proxy; }
  const CPrivateLoading& GetLoading() const { return m_loading; }
  // Opens the web addresses (default: the user's browser).
  void SetOpener(AddressOpener opener) { m_opener = std::move(opener); }

  std::string GetWindowClassName() const override { return kBankBoxWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // IBankProxySink
  void OnBankLink(int errorCode, BankRequest kind) override;
  void OnBankShut(std::uint8_t shutReason, BankRequest kind) override;
  void OnBankInfo(const void* data, std::uint16_t size) override;
  void OnBankSuccess(const void* data, std::uint16_t size) override;
  void OnBankFailure(const void* data, std::uint16_t size) override;
  bool OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t amountLow,
                        std::uint32_t amountHigh) override;

 protected:
  std::string SkinName() override { return kBankBoxWndSkin; }
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;
  void OnFinalMessage() override;

 private:
  void OnClick(const std::string& name);
  void ShowPages(int first, int second);
  void Deposit();
  void Withdraw();
  void Give();
  void CopyAmount(const char* label, const char* edit, const char* echo);
  void ShowProgress(std::u16string_view text);
  void HideProgress();
  // A request that could not start is told like a link that failed.
  void NotStarted(BankRequest kind);
  void ApplyInfo(const void* data, std::uint16_t size);

  CPlazaInsureProxy m_proxy;
  CPrivateLoading m_loading{kBankBoxLoadingTitle};
  AddressOpener m_opener;
};

}  // namespace zenvo::windows
