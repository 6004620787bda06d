/*
 * Fills the hall's panel for the signed-in user from CGlobalUserInfo. Bind looks the controls up
 * by name once and must run before any Show call. Most controls come through Require; the VIP
 * label and the alternate level picture come through FindControl, which ShowBadge checks for null.
 * ShowFull draws everything, including the level bar, game id and welcome notices; ShowShort
 * redraws amounts, badge, lock buttons and a changed face. The Show helpers read the global user
 * without a null check, so ShowFull and ShowShort test it first.
 */
#include "windows/plaza/PlazaUserPanel.h"

#include <filesystem>

#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformConfig.h"
#include "toolkit/Button.h"
#include "toolkit/Progress.h"
#include "toolkit/RichEdit.h"
#include "toolkit/Window.h"
#include "update/AmountText.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// Face ids wrap at this count: FacePicture and ShowFace both take the id modulo 13.
constexpr std::uint32_t kFaceCount = 13;
constexpr char kNoticeFont[] = "宋体";

bool SkinFileExists(const std::string& skinFolder, const std::string& relative) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(skinFolder) / relative, error);
}

}  // namespace

// Face id 15 gives 2 and "face\2.png" when face/2.png exists under the skin folder. Id 13 gives 0,
// which, like a missing file, gets the default picture.
std::string FacePicture(std::uint32_t faceId, const std::string& skinFolder) {
  const std::uint32_t face = faceId % kFaceCount;
  if (face == 0 || !SkinFileExists(skinFolder, "face/" + std::to_string(face) + ".png")) {
    return "file='face\\default.png' dest='2,2,60,58'";
  }
  return "file='face\\" + std::to_string(face) + ".png' dest='2,2,60,58'";
}

std::string GameIdText(std::uint32_t gameId) {
  // Game id 0 shows kNoGameIdText instead of a number.
  return gameId == 0 ? std::string(kNoGameIdText) : std::to_string(gameId);
}

std::string MemberBadge(std::uint8_t memberOrder) {
  // Each member order selects a 25-pixel-wide, 12-pixel-high strip of vip.png: order 2 gives
  // source '50,0,75,12'.
  const int left = memberOrder * 25;
  return "file='Signin\\vip.png' source='" + std::to_string(left) + ",0," + std::to_string(left + 25) +
         ",12'";
}

void CPlazaUserPanel::Bind(CWindowBase& window) {
  m_window = &window;
  m_nickname = window.Require<CLabelUI>("LBL_NICKNAME");
  m_gold = window.Require<CLabelUI>("LBL_JINBI");
  m_wallet = window.Require<CLabelUI>("LBL_QIANBAO");
  m_vouchers = window.Require<CLabelUI>("LBL_JIANGQUAN");
  m_gameId = window.Require<CLabelUI>("LBL_USERID");
  m_vip = window.FindControl<CControlUI>("LBL_VIP");
  m_levelShowAlt = window.FindControl<CControlUI>("LEAVELSHOW__");
  m_badge = window.Require<CButtonUI>("BTN_LEAVEL_SHOW");
  m_bind = window.Require<CButtonUI>("BTN_BD");
  m_unbind = window.Require<CButtonUI>("BTN_JB");
  m_face = window.Require<CButtonUI>("BTN_USERFACE");
  m_notices = window.Require<CRichEditUI>("REDIT_SYSTEMMSG");
  m_level = window.Require<CProgressUI>("UP_PROGRESS");
}

tagLevelProgress CPlazaUserPanel::ShowLevel() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  // Experience counts as 0 without a user, and the progress is returned to callers that need more
  // than the bar.
  const tagLevelProgress progress = ComputeLevelProgress(user != nullptr ? user->experience : 0);
  if (m_level != nullptr) m_level->SetValue(progress.progress);
  return progress;
}

void CPlazaUserPanel::ShowFull() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;
  ShowLevel();
  ShowAmounts();
  m_gameId->SetText(GameIdText(user->gameId));
  ShowBadge();
  ShowLockButtons();
  ShowFace(false);
  ShowWelcome();
}

void CPlazaUserPanel::ShowShort() {
  if (CGlobalUserInfo::Instance() == nullptr) return;
  ShowAmounts();
  ShowBadge();
  ShowLockButtons();
  ShowFace(true);
}

void CPlazaUserPanel::ShowAmounts() {
  const CGlobalUserInfo& user = *CGlobalUserInfo::Instance();
  m_nickname->SetText(platform::Utf16ToUtf8(FixedText(user.nickname)));
  m_gold->SetText(platform::Utf16ToUtf8(GroupDigits(user.panelScore)));
  m_wallet->SetText(platform::Utf16ToUtf8(GroupDigits(user.score)));
  // The wallet label's tag keeps the score narrowed to 32 bits.
  m_wallet->SetTag(static_cast<std::uint32_t>(user.score));
  // The vouchers show the low 32 bits of the amount as a signed number, grouped like the other
  // two amounts of the panel.
  m_vouchers->SetText(platform::Utf16ToUtf8(
      GroupDigits(static_cast<std::int32_t>(static_cast<std::uint32_t>(user.displayScore)))));
}

void CPlazaUserPanel::ShowBadge() {
  // m_vip serves only as a presence check: without that label neither badge is drawn.
  if (m_vip == nullptr) return;
  const std::uint8_t order = CGlobalUserInfo::Instance()->memberOrder;
  m_badge->SetBkImage(MemberBadge(order));
  if (m_levelShowAlt == nullptr) return;
  // Order 0 gets a fixed picture sized 22 by 10, while other orders reuse the badge strip.
  if (order == 0) {
    m_levelShowAlt->SetBkImage("ShowVIP\\VIPzero.png");
    m_levelShowAlt->SetFixedWidth(22);
    m_levelShowAlt->SetFixedHeight(10);
  } else {
    m_levelShowAlt->SetBkImage(MemberBadge(order));
  }
}

void CPlazaUserPanel::ShowLockButtons() {
  const bool locked = CGlobalUserInfo::Instance()->machineBound != 0;
  m_bind->SetVisible(!locked);
  m_unbind->SetVisible(locked);
}

void CPlazaUserPanel::ShowFace(bool onlyWhenChanged) {
  const std::uint32_t face = CGlobalUserInfo::Instance()->faceId % kFaceCount;
  // The face button's tag holds the face last drawn, so ShowShort skips an unchanged picture while
  // ShowFull always redraws.
  if (onlyWhenChanged && face == m_face->GetTag()) return;
  m_face->SetNormalImage(FacePicture(face, m_window->GetManager().GetSkinFolder()));
  m_face->SetTag(face);
}

void CPlazaUserPanel::ShowWelcome() {
  const CGlobalUserInfo& user = *CGlobalUserInfo::Instance();
  std::string product;
  std::string qq;
  // Without a platform config the product name and QQ number stay empty in the notices.
  if (const CPlatformConfig* config = CPlatformConfig::Instance()) {
    product = config->GetProductName().value_or(std::string());
    qq = config->GetValue("qq");
  }
  const std::string nickname = platform::Utf16ToUtf8(FixedText(user.nickname));
  RichTextStyle heading;
  // The colour follows the edit's text colour, or opaque black when it has none; the body style is
  // the heading without bold.
  heading.color = m_notices->GetTextColor().value_or(0xFF000000u);
  heading.fontName = kNoticeFont;
  heading.bold = true;
  RichTextStyle body = heading;
  body.bold = false;
  // Cleared first, so each ShowFull replaces the two notices instead of adding to them; afterwards
  // the view scrolls to the end.
  m_notices->Clear();
  m_notices->AppendText("【系统公告】", heading);
  m_notices->AppendText("尊敬的 " + nickname + "，欢迎您来到" + product +
                            "，我们将竭诚为您提供最优的服务，打造公平，公正的娱乐平台！" + product +
                            "祝您游戏愉快!\n",
                        body);
  m_notices->AppendText("【系统公告】", heading);
  m_notices->AppendText(
      "请您保管好自己的账号和密码，避免不法分子盗取您的财产，客服人员不会以任何形式向您索取密码，请您认准官方"
      "客服QQ：" +
          qq,
      body);
  m_notices->ScrollToEnd();
}

}  // namespace zenvo::windows
