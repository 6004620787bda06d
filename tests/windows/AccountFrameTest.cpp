// The hall frame opens the account windows: one safe box and one exchange at a time, the user
// centre from the face and its button, the sign-in, the member-level overview from the badge,
// the binding with its outcome on the lock buttons, the room user's gift; a face change shows
// on the frame and a day's sign-in changes the sign-in button. Also writes each account window's
// picture (docs/screenshots when ZENVO_SCREENSHOT_DIR names that folder).
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "tests/windows/AccountTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Label.h"
#include "windows/account/BankBoxWnd.h"
#include "windows/account/BindingWnd.h"
#include "windows/account/ExchangeWnd.h"
#include "windows/account/GiveWnd.h"
#include "windows/account/SigninWnd.h"
#include "windows/account/UserFaceDlg.h"
#include "windows/account/UserServerWnd.h"
#include "windows/account/VipShowDlg.h"
#include "windows/plaza/PlazaFrame.h"

namespace zenvo::windows {
namespace {

using test::Reply;
using test::TextOf;

// Counts the windows of one class, to catch a second copy of a window.
std::size_t OpenCount(const char* className) {
  return platform::FindWindows(className).size();
}

// Closes every account window the frame opened (they delete themselves).
void CloseAll() {
  for (const char* name :
       {kBankBoxWndClass, kUserServerWndClass, kSigninWndClass, kVipShowDlgClass, kGiveWndClass}) {
    for (const platform::WindowHandle handle : platform::FindWindows(name)) {
      if (auto* window = toolkit::CWindowBase::FromHandle(handle))
        window->SendMessage(platform::kWmClose, 0, 0);
    }
  }
}

// Answers every amounts query with the same record, so the safe box shows 3000 and the exchange
// shows 800. TearDown closes the account windows, so that no Find() in a later test meets an
// earlier window.
class AccountFrameTest : public test::AccountWindowTest {
 protected:
  void SetUp() override {
    AccountWindowTest::SetUp();
    server.answers[kSubAmountsQuery] = [](devserver::PacketConnection& c, auto) {
      Reply(c, kSubAmountsInfo, test::AmountsRecord(5000, 3000, 800, 12));
    };
    frame.SetDialogs(&dialogs);
    ASSERT_TRUE(frame.CreateFrame()) << frame.LastError();
    frame.ShowWindow(true);
  }
  void TearDown() override { CloseAll(); }

  CDuiPlazaFrame frame;
};

TEST_F(AccountFrameTest, TheSafeBoxOpensOnceAndNotInARoom) {
  Click(frame, "BTN_BXG");
  ASSERT_NE(CBankBoxWnd::Find(), nullptr);
  EXPECT_TRUE(platform::PumpUntil([] { return TextOf(*CBankBoxWnd::Find(), "LBL_BXGXYD") == "3000"; }, 5000));
  // A second click while the safe box is open opens no second one.
  Click(frame, "BTN_BXG");
  EXPECT_EQ(OpenCount(kBankBoxWndClass), 1u);
  CloseAll();
  ASSERT_TRUE(platform::PumpUntil([] { return CBankBoxWnd::Find() == nullptr; }, 3000));
  // Tab 1 of TAB_SELECTGAME counts as being in a room, so the safe box refuses to open and shows a
  // message.
  frame.FindControl<toolkit::CTabLayoutUI>("TAB_SELECTGAME")->SelectItem(1);
  Click(frame, "BTN_BXG");
  EXPECT_EQ(CBankBoxWnd::Find(), nullptr);
  EXPECT_TRUE(Said("message 游戏房间内无法对保险柜进行操作，请先退出房间！"));
}

TEST_F(AccountFrameTest, TheFaceTheCentreButtonTheSigninAndTheBadgeOpenTheirWindows) {
  // The face and the centre button both lead to a single user centre.
  Click(frame, "BTN_USERFACE");
  Click(frame, "BTN_USERCENTER");
  EXPECT_EQ(OpenCount(kUserServerWndClass), 1u);
  EXPECT_EQ(CUserServerWnd::Find()->GetTitle(), "用户中心");
  Click(frame, "BTN_Signin");
  // The second sign-in click also leaves one sign-in window.
  Click(frame, "BTN_Signin");
  EXPECT_EQ(OpenCount(kSigninWndClass), 1u);
  EXPECT_TRUE(frame.FindControl<toolkit::CButtonUI>("BTN_LEAVEL_SHOW")->IsMouseEnabled());
  Click(frame, "BTN_LEAVEL_SHOW");
  ASSERT_NE(DuiFRMVipShowDlg::Find(), nullptr);
  // The sign-in's "VIP特权" brings the open overview to the front instead of a second one.
  Click(*CSigninWnd::Find(), "BTN_PAY");
  EXPECT_EQ(OpenCount(kVipShowDlgClass), 1u);
}

TEST_F(AccountFrameTest, TheExchangeRunsModallyAndTheBindingSwitchesTheLockButtons) {
  std::vector<std::string> ran;
  int answer = kBound;
  // Replaces the modal loop: records each dialog's class and title and returns `answer` as the
  // dialog's result.
  frame.GetAccountWindows().SetModalRunner([&](CDialogWnd& window) {
    ran.push_back(window.GetWindowClassName() + " " + window.GetTitle());
    return answer;
  });
  Click(frame, "BTN_DUIHUAN");
  // kBound hides BTN_BD and shows BTN_JB, and kReleased swaps them back. kBindingCancelled leaves
  // the buttons as they were.
  Click(frame, "BTN_BD");
  EXPECT_FALSE(frame.FindControl<toolkit::CButtonUI>("BTN_BD")->IsVisible());
  EXPECT_TRUE(frame.FindControl<toolkit::CButtonUI>("BTN_JB")->IsVisible());
  answer = kReleased;
  Click(frame, "BTN_JB");
  EXPECT_TRUE(frame.FindControl<toolkit::CButtonUI>("BTN_BD")->IsVisible());
  EXPECT_FALSE(frame.FindControl<toolkit::CButtonUI>("BTN_JB")->IsVisible());
  answer = kBindingCancelled;
  Click(frame, "BTN_BD");
  EXPECT_TRUE(frame.FindControl<toolkit::CButtonUI>("BTN_BD")->IsVisible());
  EXPECT_EQ(ran, (std::vector<std::string>{"CExchangeWnd 兑换", "FrmBandingWnd 锁定本机",
                                           "FrmBandingWnd 解锁本机", "FrmBandingWnd 锁定本机"}));
}

TEST_F(AccountFrameTest, TheUserMenusGiftOpensTheGiftWindowOnce) {
  const std::u16string nickname = u"鲍勃";
  // kNotifyGift carries the user ID and the nickname's address. The second notification for the
  // same user opens no second window.
  frame.GetManager().SendNotify(frame.GetRoot(), kNotifyGift, 8, reinterpret_cast<std::intptr_t>(&nickname));
  frame.GetManager().SendNotify(frame.GetRoot(), kNotifyGift, 8, reinterpret_cast<std::intptr_t>(&nickname));
  EXPECT_EQ(OpenCount(kGiveWndClass), 1u);
  ASSERT_NE(CGiveWnd::Find(), nullptr);
  EXPECT_EQ(CGiveWnd::Find()->GetUserId(), 8u);
  EXPECT_EQ(TextOf(*CGiveWnd::Find(), "LBL_NICHENG"), "鲍勃");
  EXPECT_EQ(CGiveWnd::Find()->GetTitle(), "赠送");
}

TEST_F(AccountFrameTest, AFaceChangeShowsOnTheFrameAndTodaysSigninChangesItsButton) {
  Click(frame, "BTN_USERCENTER");
  CUserServerWnd* centre = CUserServerWnd::Find();
  ASSERT_NE(centre, nullptr);
  // The chooser stands in for the face dialog: it stores face 6 as the reply would and returns 6,
  // which the frame's face button then shows.
  centre->SetFaceChooser([this](CUserServerWnd&) {
    user.faceId = 6;  // as the face reply stores it
    return 6;
  });
  Click(*centre, "BTN_CHANGEFACE");
  EXPECT_EQ(frame.FindControl<toolkit::CButtonUI>("BTN_USERFACE")->GetImage(toolkit::ImageSlot::Normal),
            "file='face\\6.png' dest='2,2,60,58'");

  server.answers[kSubSignInQuery] = [](devserver::PacketConnection& c, auto) {
    std::vector<std::uint8_t> state(sizeof(tagSigninRequest), 0);
    // Byte 4 holds the signed-day count (the picture test below waits for the 3 it writes there),
    // and the text at offset 8 is today's date. With that date, the frame's sign-in button changes
    // its image.
    state[4] = 2;
    SetPackedText<200>(state.data() + 8, TodayText());
    Reply(c, kSubSignInState, state);
  };
  Click(frame, "BTN_Signin");
  EXPECT_TRUE(platform::PumpUntil(
      [&] {
        return frame.FindControl<toolkit::CButtonUI>("BTN_Signin")
                   ->GetImage(toolkit::ImageSlot::Normal)
                   .find("activity\\btn-1.png") != std::string::npos;
      },
      5000));
}

// The pictures of the account windows, with data, for review.
TEST_F(AccountFrameTest, WritesThePicturesOfTheAccountWindows) {
  server.answers[kSubSignInQuery] = [](devserver::PacketConnection& c, auto) {
    std::vector<std::uint8_t> state(sizeof(tagSigninRequest), 0);
    state[4] = 3;
    SetPackedText<200>(state.data() + 8, u"2000-01-01");
    Reply(c, kSubSignInState, state);
  };
  user.memberOrder = 3;
  user.experience = 700;
  // ZENVO_SCREENSHOT_DIR chooses the folder for the pictures; without it they go to the scratch
  // directory.
  const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR");
  const std::string dir = folder != nullptr ? folder : test::ScratchDirectory();
  const auto save = [&](toolkit::CWindowBase& window, const std::string& name) {
    // Waits 50 ms for pending paints before saving, and the size check rejects pictures of 5000
    // bytes or less.
    QTest::qWait(50);
    const std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(window.SaveToPng(path)) << name;
    EXPECT_GT(std::filesystem::file_size(path), 5'000u) << name;
  };
  Click(frame, "BTN_BXG");
  CBankBoxWnd* bank = CBankBoxWnd::Find();
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(*bank, "LBL_BXGXYD") == "3000"; }, 5000));
  Type(*bank, "TXT_QCXYD", "1205");
  save(*bank, "account-bankbox");
  Click(*bank, "OPN_ZSXYD");
  Type(*bank, "TXT_ZS_MONEY", "500");
  // Fills the gift's recipient fields directly, so that the picture shows a nickname and an ID.
  bank->FindControl<toolkit::CLabelUI>("LBL_ZS_NICK")->SetText("鲍勃");
  bank->FindControl<toolkit::CEditUI>("TXT_ZS_UID")->SetText("800008");
  save(*bank, "account-bankbox-gift");

  CExchangeWnd exchange;
  // The exchange is opened here as its own window owned by the frame, not through the frame's
  // button.
  ASSERT_TRUE(exchange.OpenShown(frame.Handle(), kExchangeWndTitle));
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(exchange, "LBL_JB") == "800"; }, 5000));
  Type(exchange, "TXT_DHJBSL", "500");
  save(exchange, "account-exchange");

  const std::u16string nickname = u"鲍勃";
  frame.GetManager().SendNotify(frame.GetRoot(), kNotifyGift, 8, reinterpret_cast<std::intptr_t>(&nickname));
  save(*CGiveWnd::Find(), "account-give");

  Click(frame, "BTN_USERCENTER");
  save(*CUserServerWnd::Find(), "account-usercentre");
  Click(*CUserServerWnd::Find(), "OPN_MBSZ");
  save(*CUserServerWnd::Find(), "account-usercentre-security");

  CUserFaceDlg faces;
  ASSERT_TRUE(faces.OpenShown(frame.Handle(), kUserFaceDlgTitle));
  save(faces, "account-face");

  CBindingWnd binding;
  ASSERT_TRUE(binding.OpenShown(frame.Handle(), kBindTitle));
  save(binding, "account-binding");

  Click(frame, "BTN_Signin");
  CSigninWnd* signin = CSigninWnd::Find();
  ASSERT_TRUE(platform::PumpUntil([&] { return signin->GetSignedDays() == 3; }, 5000));
  save(*signin, "account-signin");

  Click(frame, "BTN_LEAVEL_SHOW");
  save(*DuiFRMVipShowDlg::Find(), "account-vip");
}

}  // namespace
}  // namespace zenvo::windows
