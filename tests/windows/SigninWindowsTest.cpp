// The daily sign-in and the member-level overview, headless: the reward table and its digit
// pictures, the day marks after each kind of query reply, signing in, the signed-in event, and
// the overview's levels, pages and marks.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/windows/AccountTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "windows/account/SigninRewards.h"
#include "windows/account/SigninWnd.h"
#include "windows/account/VipShowDlg.h"

namespace zenvo::windows {
namespace {

using test::Reply;
using test::TextOf;

// A window that writes down the platform events it receives.
class CEventWatcher : public toolkit::CWindowBase {
 public:
  // Holds the wParam of each platform event message that has arrived, in arrival order.
  std::vector<platform::WParam> events;
  std::string GetWindowClassName() const override { return "SigninEventWatcher"; }
  // The skin is given inline as a minimal layout, so the window needs no skin file.
  std::string GetSkinFile() override { return R"(<Window size="10,10"><Control /></Window>)"; }
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override {
    // The event is recorded first, then the message goes to the base handler as usual.
    if (message == kWmPlatformEvent) events.push_back(wParam);
    return CWindowBase::HandleMessage(message, wParam, lParam, handled);
  }
};

// The record is a zeroed buffer the size of tagSigninRequest. It holds the signed-in day count at
// byte offset 4 (host order) and the date, packed by SetPackedText<200>, from offset 8. The
// sign-in test reads the days back from the request at the same offset 4.
std::vector<std::uint8_t> StateRecord(std::uint32_t days, std::u16string_view date) {
  std::vector<std::uint8_t> r(sizeof(tagSigninRequest), 0);
  std::memcpy(r.data() + 4, &days, 4);
  SetPackedText<200>(r.data() + 8, date);
  return r;
}

// The reward is looked up by member level and day. The days run from 1 to 7, and a day outside
// that range gives 0. A level past the last row takes the last row, so level 200 on day 7 gives
// the same 63000 as level 8.
TEST(SigninRewardsTest, TheTableGrowsWithLevelAndDay) {
  EXPECT_EQ(SigninReward(0, 1), 1000u);
  EXPECT_EQ(SigninReward(3, 2), 8000u);
  EXPECT_EQ(SigninReward(8, 7), 63000u);
  EXPECT_EQ(SigninReward(200, 7), 63000u);  // past the last row
  EXPECT_EQ(SigninReward(2, 0), 0u);
  EXPECT_EQ(SigninReward(2, 8), 0u);
}

class SigninTest : public test::AccountWindowTest {
 protected:
  void SetUp() override {
    AccountWindowTest::SetUp();
    // The watcher is created and registered as an event window, so platform events raised by the
    // sign-in reach its log.
    ASSERT_TRUE(watcher.Create(0, "watcher"));
    events.RegisterEventWnd(watcher.Handle());
  }
  void Answer(std::uint32_t days, std::u16string date) {
    // The lambda keeps copies of the days and the date, because it runs after Answer has returned.
    server.answers[kSubSignInQuery] = [days, date](devserver::PacketConnection& c, auto) {
      Reply(c, kSubSignInState, StateRecord(days, date));
    };
  }
  void Open() {
    signin.SetDialogs(&dialogs);
    ASSERT_TRUE(signin.OpenShown(0, kSigninWndTitle)) << signin.LastError();
  }
  // Days are counted from 0. The mark is the background picture of RIGHT_<day>, or "-" when that
  // mark is hidden.
  std::string Mark(int day) const {
    const auto* mark = signin.FindControl<toolkit::CControlUI>("RIGHT_" + std::to_string(day));
    return mark->IsVisible() ? mark->GetBkImage() : "-";
  }

  CEventWatcher watcher;
  CSigninWnd signin;
};

TEST_F(SigninTest, BeforeTheReplyDayOneIsOffered) {
  user.memberOrder = 2;
  Open();
  EXPECT_TRUE(test::ControlsOutside(signin).empty());
  // With no reply yet, day one is offered at level 2, giving 3000; day seven of the same level
  // gives 21000.
  EXPECT_EQ(signin.ShownReward(), "3000");
  EXPECT_EQ(TextOf(signin, "NUMBER_1_1"), "3000");
  EXPECT_EQ(TextOf(signin, "NUMBER_1_7"), "21000");
  EXPECT_EQ(Mark(0), "Signin\\gouxuan_1.png");
  EXPECT_EQ(Mark(1), "-");
  // The digits stand where the row of four ends.
  EXPECT_EQ(signin.FindControl<toolkit::CControlUI>("NUMBER_4")->GetFloatPos(),
            (toolkit::Rect{385, 173, 405, 199}));
  // 3000 needs four digit pictures, so the fifth is hidden; the fourth ends at x 405.
  EXPECT_FALSE(signin.FindControl<toolkit::CControlUI>("NUMBER_5")->IsVisible());
  EXPECT_TRUE(server.WaitFor(kSubSignInQuery));
}

TEST_F(SigninTest, MemberOrderEightOnDaySevenShows63000) {
  user.memberOrder = 8;
  Answer(6, u"2000-01-01");
  Open();
  // Six days are already signed and the date is not today's, so day seven is the one offered:
  // SigninReward(8, 7) = 63000.
  ASSERT_TRUE(platform::PumpUntil([&] { return signin.GetSignedDays() == 6; }, 5000));
  EXPECT_EQ(signin.ShownReward(), "63000");
  // Five digits start at x 319, while the single "0" below starts at 358.
  EXPECT_EQ(signin.FindControl<toolkit::CControlUI>("NUMBER_1")->GetFloatPos(),
            (toolkit::Rect{319, 173, 339, 199}));
  // The signed days 0 to 5 carry the done mark, and day 6, the one to sign, carries the open mark.
  for (int d = 0; d < 6; ++d) EXPECT_EQ(Mark(d), "Signin\\gouxuan_2.png") << d;
  EXPECT_EQ(Mark(6), "Signin\\gouxuan_1.png");
  EXPECT_TRUE(signin.FindControl<toolkit::CButtonUI>("BTN_SUBMIT")->IsEnabled());
  EXPECT_EQ(signin.FindControl<toolkit::CButtonUI>("LEAVE_ICON_5")->GetImage(toolkit::ImageSlot::Normal),
            "file='Signin\\dou2-6.png'");
  EXPECT_FALSE(signin.FindControl<toolkit::CLabelUI>("NUMBER_1_6")->IsVisible());
  EXPECT_EQ(TextOf(signin, "NUMBER_1_7"), "63000");
  // Day seven's page shows the levels, the player's own in red on its picture.
  EXPECT_EQ(signin.FindControl<toolkit::CTabLayoutUI>("TAB_SELECT_VIP_ICON")->GetCurSel(), 6);
  auto* own = signin.FindControl<toolkit::COptionUI>("VIP_ICON_7_8");
  EXPECT_EQ(own->GetTextColor(), kOwnLevelColour);
  // The source rectangle starts at 416, which is 8 times the picture's width of 52.
  EXPECT_EQ(own->GetBkImage(), "file='Signin\\VIP-1.png' dest='0,0,52,21' source='416,0,468,21'");
  EXPECT_EQ(signin.FindControl<toolkit::COptionUI>("VIP_ICON_7_0")->GetTextColor(), kOtherLevelColour);
  EXPECT_TRUE(own->IsSelected());
  // Exactly one event window is registered, and no event comes while today has not been signed.
  EXPECT_TRUE(events.Windows().size() == 1 && watcher.events.empty());
}

TEST_F(SigninTest, ATodaysReplyDisablesSigningInAndRaisesTheEvent) {
  // A reply dated today turns signing in off and raises kEventSignedInToday once.
  Answer(3, TodayText());
  Open();
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return !signin.FindControl<toolkit::CButtonUI>("BTN_SUBMIT")->IsEnabled(); }, 5000));
  EXPECT_EQ(watcher.events, std::vector<platform::WParam>{kEventSignedInToday});
  EXPECT_EQ(signin.ShownReward(), "0");
  EXPECT_EQ(signin.FindControl<toolkit::CControlUI>("NUMBER_1")->GetFloatPos(),
            (toolkit::Rect{358, 173, 378, 199}));
  EXPECT_EQ(Mark(2), "Signin\\gouxuan_2.png");
  // Three signed days mark days 0 to 2, and day 3 stays hidden.
  EXPECT_EQ(Mark(3), "-");
}

TEST_F(SigninTest, SigningInSendsTodayThenTheQueryAndClosesWithTheReward) {
  Answer(1, u"2000-01-01");
  server.answers[kSubSignInToday] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubServiceSuccess, test::CodeAndText(0, u"签到成功"));
  };
  Open();
  ASSERT_TRUE(platform::PumpUntil([&] { return signin.GetSignedDays() == 1; }, 5000));
  Click(signin, "BTN_SUBMIT");
  ASSERT_TRUE(WaitSaid("modal 签到奖励已发放到您的钱包中，请注意查收!"));
  EXPECT_TRUE(platform::PumpUntil([&] { return !signin.IsWindow(); }, 3000));
  EXPECT_EQ(watcher.events, std::vector<platform::WParam>{kEventSignedInToday});
  // The server heard three packets in order. heard[0] is the query sent on opening, heard[1] is
  // today's sign-in, and heard[2] is the query that follows it.
  ASSERT_GE(server.heard.size(), 3u);
  EXPECT_EQ(server.heard[1].sub, kSubSignInToday);
  EXPECT_EQ(server.heard[2].sub, kSubSignInQuery);
  // The request carries the days and date of the last reply.
  std::uint32_t days = 0;
  std::memcpy(&days, server.heard[1].payload.data() + 4, 4);
  EXPECT_EQ(days, 1u);
}

TEST_F(SigninTest, ARefusalIsSaidAndClosesTheWindow) {
  Answer(1, u"2000-01-01");
  server.answers[kSubSignInToday] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubServiceFailure, test::CodeAndText(1, u"今天已经签到过了"));
  };
  Open();
  ASSERT_TRUE(platform::PumpUntil([&] { return signin.GetSignedDays() == 1; }, 5000));
  QTest::keyClick(test::KeyTarget(signin), Qt::Key_Return);  // Enter signs in
  ASSERT_TRUE(WaitSaid("modal 今天已经签到过了"));
  EXPECT_TRUE(platform::PumpUntil([&] { return !signin.IsWindow(); }, 3000));
  // A refused sign-in raises no event.
  EXPECT_TRUE(watcher.events.empty());
}

TEST_F(SigninTest, ADayIconShowsThatDaysLevels) {
  user.memberOrder = 1;
  Open();
  // LEAVE_ICON_3 turns to page 3, which is day four's levels, and marks the player's level 1 there
  // in the own colour.
  Click(signin, "LEAVE_ICON_3");
  EXPECT_EQ(signin.FindControl<toolkit::CTabLayoutUI>("TAB_SELECT_VIP_ICON")->GetCurSel(), 3);
  EXPECT_EQ(signin.FindControl<toolkit::COptionUI>("VIP_ICON_4_1")->GetTextColor(), kOwnLevelColour);
  EXPECT_EQ(TextOf(signin, "VIP_REWARD_4_1"), "8000");
}

// --- The member-level overview -------------------------------------------------------------------------

class VipOverviewTest : public test::AccountWindowTest {};

TEST_F(VipOverviewTest, ShowsTheLevelThePageAndTheReachedMarks) {
  struct Case {
    std::uint32_t experience;
    int level;
    std::string current;
    std::string next;
    std::string missing;
    int page;
    std::vector<bool> marks;
  };
  // A level's current and next pictures come from a strip 37 wide. The left edge of level L is (L
  // - 1) × 37, so level 5 starts at 148. Level 0 uses VIPzero, and level 8 is its own next level.
  // The missing experience is what remains to the next level (70 + 80 = 150, 1600 + 2400 = 4000),
  // and it is 0 at the top. Levels 5 and up show page 1, and mark i is shown when the level is at
  // least page × 4 + i + 1.
  const Case cases[] = {
      {0,
       0,
       "ShowVIP\\VIPzero.png",
       "file='ShowVIP\\vip_small.png' source='0,0,37,12'",
       "10",
       0,
       {false, false, false, false}},
      {70,
       2,
       "file='ShowVIP\\vip_small.png' source='37,0,74,12'",
       "file='ShowVIP\\vip_small.png' source='74,0,111,12'",
       "80",
       0,
       {true, true, false, false}},
      {1600,
       5,
       "file='ShowVIP\\vip_small.png' source='148,0,185,12'",
       "file='ShowVIP\\vip_small.png' source='185,0,222,12'",
       "2400",
       1,
       {true, false, false, false}},
      {20000,
       8,
       "file='ShowVIP\\vip_small.png' source='259,0,296,12'",
       "file='ShowVIP\\vip_small.png' source='259,0,296,12'",
       "0",
       1,
       {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.experience);
    user.experience = c.experience;
    // Each case builds its window only after setting the experience.
    DuiFRMVipShowDlg window;
    ASSERT_TRUE(window.OpenShown(0, kVipShowDlgTitle)) << window.LastError();
    EXPECT_TRUE(test::ControlsOutside(window).empty());
    EXPECT_EQ(window.GetLevel(), c.level);
    EXPECT_EQ(window.FindControl<toolkit::CControlUI>("LEAVEL_ONE")->GetBkImage(), c.current);
    EXPECT_EQ(window.FindControl<toolkit::CControlUI>("LEAVEL_TWO")->GetBkImage(), c.next);
    EXPECT_EQ(window.ShownExperience(), c.missing);
    EXPECT_EQ(window.FindControl<toolkit::CTabLayoutUI>("TAB_SELECT_VIP_ICONoo")->GetCurSel(), c.page);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(window.FindControl<toolkit::CControlUI>("ICON_SUCCESS_" + std::to_string(i + 1))->IsVisible(),
                c.marks[i])
          << i;
    // Only one arrow is enabled: left on page 1 and right on page 0.
    EXPECT_EQ(window.FindControl<toolkit::CButtonUI>("BTN_TO_LEFT")->IsEnabled(), c.page == 1);
    EXPECT_EQ(window.FindControl<toolkit::CButtonUI>("BTN_TO_RIGHT")->IsEnabled(), c.page == 0);
  }
}

TEST_F(VipOverviewTest, TheArrowsTurnThePagesAndRechargeOpensThePayPage) {
  user.experience = 600;  // level 4
  DuiFRMVipShowDlg window;
  std::vector<std::string> opened;
  window.SetOpener([&](const std::string& address) {
    opened.push_back(address);
    return true;
  });
  ASSERT_TRUE(window.OpenShown(0, kVipShowDlgTitle));
  EXPECT_EQ(window.FindControl<toolkit::CControlUI>("ICON_SUCCESS_4")->IsVisible(), true);
  Click(window, "BTN_TO_RIGHT");
  EXPECT_EQ(window.FindControl<toolkit::CTabLayoutUI>("TAB_SELECT_VIP_ICONoo")->GetCurSel(), 1);
  EXPECT_FALSE(window.FindControl<toolkit::CButtonUI>("BTN_TO_RIGHT")->IsEnabled());
  // On page 1, level 4 reaches none of the marks, so ICON_SUCCESS_1 is hidden.
  EXPECT_FALSE(window.FindControl<toolkit::CControlUI>("ICON_SUCCESS_1")->IsVisible());
  Click(window, "BTN_TO_LEFT");
  EXPECT_EQ(window.FindControl<toolkit::CTabLayoutUI>("TAB_SELECT_VIP_ICONoo")->GetCurSel(), 0);
  Click(window, "BTN_TO_RECHARGE");
  ASSERT_EQ(opened.size(), 1u);
  // Recharging hands the opener exactly one address, and that address contains "pay".
  EXPECT_NE(opened[0].find("pay"), std::string::npos) << opened[0];
}

}  // namespace
}  // namespace zenvo::windows
