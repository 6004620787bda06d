// CExchangeWnd: the exchange of gold coins ("Exchange.xml", class "CExchangeWnd", title "兑换",
// run modally from the hall frame). It owns its exchange request and is its receiver; progress
// texts go to a loading window of its own ("兑换操作中...").
//
// | Control       | Kind      | Required | Use                          |
// |---------------|-----------|----------|------------------------------|
// | "HLAY_TITLE"  | Container | yes      | caption bar                  |
// | "LBL_JB"      | Label     | yes      | gold coins                   |
// | "LBL_XYD"     | Label     | yes      | beans                        |
// | "LBL_JQ"      | Label     | yes      | vouchers                     |
// | "OPN_JB"      | Option    | no       | what is exchanged (gold)     |
// | "TXT_DHJBSL"  | Edit      | yes      | gold to exchange (digits)    |
// Clicked: BTN_CLOSE, BTN_OK, BTN_SHUAXIN.
#pragma once

#include <cstdint>
#include <string>

#include "services/ExchangeProxy.h"
#include "windows/account/AccountWnd.h"
#include "windows/account/PrivateLoading.h"

namespace zenvo::windows {

inline constexpr char kExchangeWndClass[] = "CExchangeWnd";
inline constexpr char kExchangeWndSkin[] = "Exchange.xml";
inline constexpr char kExchangeWndTitle[] = "兑换";
inline constexpr char kExchangeLoadingTitle[] = "兑换操作中...";
inline constexpr std::uint32_t kWmExchangeStart = platform::kWmUser + 4976;

class CExchangeWnd : public CAccountWnd, public IExchangeProxySink {
 public:
  CExchangeWnd();
  ~CExchangeWnd() override;

  static CExchangeWnd* Find();

  CExchangeProxy& GetProxy() { return m_proxy; }
  const CPrivateLoading& GetLoading() const { return m_loading; }

  std::string GetWindowClassName() const override { return kExchangeWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // IExchangeProxySink
  void OnExchangeLink(int errorCode) override;
  void OnExchangeShut(std::uint8_t shutReason) override;
  void OnExchangeInfo(const void* data, std::uint16_t size) override;
  void OnExchangeSuccess(const void* data, std::uint16_t size) override;
  void OnExchangeResult(const void* data, std::uint16_t size) override;

 protected:
  std::string SkinName() override { return kExchangeWndSkin; }
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;
  void OnFinalMessage() override;

 private:
  void Query(std::u16string_view progress);
  void Exchange();
  void FollowAmount();

  CExchangeProxy m_proxy;
  CPrivateLoading m_loading{kExchangeLoadingTitle};
};

}  // namespace zenvo::windows
