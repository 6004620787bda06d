// The user centre, the face choice and the machine binding, headless, against a stand-in login
// server: what the user centre shows, its checks in their order, the records it sends, the
// faces offered, and the binding's buttons, messages and results.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cstring>

#include "tests/windows/AccountTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Label.h"
#include "windows/account/BindingWnd.h"
#include "windows/account/UserFaceDlg.h"
#include "windows/account/UserServerWnd.h"

namespace zenvo::windows {
namespace {

using test::Reply;
using test::TextOf;

// The UTF-16 text of a record field at any offset.
template <std::size_t Bytes>
std::u16string FieldAt(const std::vector<std::uint8_t>& payload, std::size_t offset) {
  // A payload too short for the field yields the marker text "<short>" instead of reading past its
  // end, so a truncated record fails the comparison; for example, FieldAt<66>(payload, 4) needs at
  // least 70 bytes.
  return payload.size() >= offset + Bytes ? PackedText<Bytes>(payload.data() + offset) : u"<short>";
}

class UserCentreTest : public test::AccountWindowTest {
 protected:
  // The dialogs are set before opening so the window reports through the recorder from the start;
  // a failing ASSERT_TRUE here leaves only this helper, and the test goes on.
  void Open() {
    centre.SetDialogs(&dialogs);
    ASSERT_TRUE(centre.OpenShown(0, kUserServerWndTitle)) << centre.LastError();
  }
  // Each pair is an edit name and its new text; every name must be an edit in the window's skin,
  // since the lookup result is used unchecked.
  void SetEdits(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, text] : values) centre.FindControl<toolkit::CEditUI>(name)->SetText(text);
  }
  CUserServerWnd centre;
};

// Both genders are shown, each in a new window against the same server, so the profile requests
// add up: the second window's request makes the count 2.
TEST_F(UserCentreTest, ShowsTheUserAndAsksForTheProfile) {
  for (const std::uint8_t gender : {1, 0}) {
    SCOPED_TRACE(+gender);
    user.gender = gender;
    // 18 - 13 = 5, which is why the face button shows face\5.png.
    user.faceId = 18;  // 18 mod 13
    SetPackedText<sizeof user.extendedProfile.szEmail>(user.extendedProfile.szEmail, u"alice@zenvo.cn");
    CUserServerWnd window;
    window.SetDialogs(&dialogs);
    ASSERT_TRUE(window.OpenShown(0, kUserServerWndTitle)) << window.LastError();
    EXPECT_TRUE(test::ControlsOutside(window).empty());
    // These values come from the fixture's user: insureScore 3000 under LBL_BANK, panelScore 800
    // under LBL_JB, score 5000 under LBL_XYD and displayScore 12 under LBL_JQ.
    EXPECT_EQ(TextOf(window, "TXT_NC"), "爱丽丝");
    EXPECT_EQ(TextOf(window, "LBL_BANK"), "3000");
    EXPECT_EQ(TextOf(window, "LBL_JB"), "800");
    EXPECT_EQ(TextOf(window, "LBL_XYD"), "5000");
    EXPECT_EQ(TextOf(window, "LBL_JQ"), "12");
    EXPECT_EQ(TextOf(window, "TXT_EMAIL"), "alice@zenvo.cn");
    EXPECT_EQ(window.FindControl<toolkit::COptionUI>("OPN_BOY")->IsSelected(), gender == 1);
    EXPECT_EQ(window.FindControl<toolkit::COptionUI>("OPN_GIRL")->IsSelected(), gender == 0);
    EXPECT_EQ(window.FindControl<toolkit::CButtonUI>("BTN_FACE")->GetImage(toolkit::ImageSlot::Normal),
              "file='face\\5.png' dest='2,2,60,58'");
    EXPECT_EQ(window.FindControl<toolkit::CTabLayoutUI>("TAY_1")->GetCurSel(), 0);
    EXPECT_TRUE(server.WaitFor(kSubReadProfile, gender == 1 ? 1 : 2));
  }
}

// The password pages check in a fixed order and say the first fault in their error line.
TEST_F(UserCentreTest, PasswordChecksComeInTheirOrder) {
  Open();
  struct Case {
    const char* oldText;
    const char* newText;
    const char* confirm;
    std::string error;
    int focus;  // 0 old, 1 new, 2 confirm, -1 sent
  };
  // Each row breaks one rule with everything above it satisfied, so the order of rows is the order
  // of the checks; row five's confirmation also differs, yet the equal-passwords message wins, and
  // the last row passes and is sent.
  const Case cases[] = {
      {"", "abcdef2", "abcdef2", "请输入旧密码！", 0},
      {"abcdef1", "", "", "请输入新密码！", 1},
      {"abcdef1", "abc", "", "密码不能小于 6 位", 1},
      {"abcdef1", "abcdef2", "", "请输入确认密码！", 2},
      {"abcdef1", "abcdef1", "zzzzzz", "新旧密码不能相同！", 1},
      {"abcdef1", "abcdef2", "abcdef3", "新密码与确认密码必须相同！", 2},
      {"abcdef1", "abcdef2", "abcdef2", "", -1},
  };
  struct Page {
    const char* edits[3];
    const char* error;
    const char* save;
    std::uint16_t sub;
  };
  // Both password pages run the same cases, each with its own edits, error label, save button and
  // sub command.
  const Page pages[] = {
      {{"TXT_MM_JMM", "TXT_MM_XMM", "TXT_MM_QRMM"}, "LBL_MM_ERROR", "BTN_MMXG_MM_SAVE", kSubChangePassword},
      {{"TXT_BXG_JMM", "TXT_BXG_XMM", "TXT_BXG_QRMM"},
       "LBL_BXG_ERROR",
       "BTN_MMXG_BXX_SAVE",
       kSubChangeSafePassword},
  };
  Click(centre, "OPN_MMXG");
  for (const Page& page : pages) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(page.save) + ": " + c.error);
      // All three edits are rewritten on every row so that no text carries over from the previous
      // case.
      SetEdits({{page.edits[0], c.oldText}, {page.edits[1], c.newText}, {page.edits[2], c.confirm}});
      Click(centre, page.save);
      EXPECT_EQ(TextOf(centre, page.error), c.error);
      // The passing row (-1) has no focus to check; its empty expected error shows the line is
      // cleared.
      if (c.focus >= 0) {
        EXPECT_EQ(test::FocusedName(centre), page.edits[c.focus]);
      }
    }
    // On each page only the passing row is expected to reach the server; the two pages use
    // different sub commands, so the default count of 1 applies to each.
    ASSERT_TRUE(server.WaitFor(page.sub));
    // Only digests travel.
    const auto& payload = server.Last(page.sub)->payload;
    // The text field after the first 4 bytes holds 32 characters, the length of the fixture's
    // digest, rather than the 7 typed characters of "abcdef2".
    EXPECT_EQ(payload.size(), sizeof(tagChangePassword));
    EXPECT_EQ(FieldAt<66>(payload, 4).size(), 32u);
  }
}

// The refusals come in the order malformed email, empty nickname, then short nickname, and none of
// them sends; the last save passes with an empty email.
TEST_F(UserCentreTest, BasicDataAcceptsAnEmptyEmailAndRefusesAMalformedOne) {
  Open();
  ASSERT_TRUE(server.WaitFor(kSubReadProfile));
  SetEdits({{"TXT_EMAIL", "alice@"}});
  Click(centre, "BTN_JBZL_SAVE");
  EXPECT_EQ(TextOf(centre, "LBL_JBZL_ERROR"), "Email格式错误！");
  EXPECT_EQ(test::FocusedName(centre), "TXT_EMAIL");
  SetEdits({{"TXT_NC", ""}, {"TXT_EMAIL", ""}});
  Click(centre, "BTN_JBZL_SAVE");
  EXPECT_EQ(TextOf(centre, "LBL_JBZL_ERROR"), "请输入昵称！");
  SetEdits({{"TXT_NC", "ab"}});
  Click(centre, "BTN_JBZL_SAVE");
  EXPECT_EQ(TextOf(centre, "LBL_JBZL_ERROR"), "昵称不能小于 6 位");
  EXPECT_EQ(server.Count(kSubChangeProfile), 0);
  SetEdits({{"TXT_NC", "爱丽丝"}, {"TXT_EMAIL", ""}});
  // The girl option is chosen before saving; its value travels in the first byte of the
  // change-profile payload.
  centre.FindControl<toolkit::COptionUI>("OPN_GIRL")->Selected(true);
  Click(centre, "BTN_JBZL_SAVE");
  EXPECT_EQ(TextOf(centre, "LBL_JBZL_ERROR"), "");
  ASSERT_TRUE(server.WaitFor(kSubChangeProfile));
  // The gender travels as 0 for "OPN_GIRL".
  EXPECT_EQ(server.Last(kSubChangeProfile)->payload.at(0), 0);
}

// Each step saves with the remaining fields still empty, expects that field's error and focus, and
// then fills it, so the steps follow the order of the checks; any non-empty text such as "1380013"
// passes.
TEST_F(UserCentreTest, DetailsNeedNameMobileAndAddress) {
  Open();
  const std::pair<const char*, std::string> steps[] = {
      {"TXT_ZSXM", "请输入真实姓名！"}, {"TXT_SJHM", "请输入手机号码！"}, {"TXT_DZ", "请输入地址！"}};
  for (const auto& [field, error] : steps) {
    SCOPED_TRACE(field);
    Click(centre, "BTN_XXZL_SAVE");
    EXPECT_EQ(TextOf(centre, "LBL_XXZL_ERROR"), error);
    EXPECT_EQ(test::FocusedName(centre), field);
    centre.FindControl<toolkit::CEditUI>(field)->SetText("1380013");
  }
  Click(centre, "BTN_XXZL_SAVE");
  EXPECT_EQ(TextOf(centre, "LBL_XXZL_ERROR"), "");
  EXPECT_TRUE(server.WaitFor(kSubChangeProfile));
}

// Each refused save records a modal message in the order duplicate questions, empty answers, empty
// document number, empty email; only the fifth save reaches the server.
TEST_F(UserCentreTest, SecurityQuestionsMustDifferAndTheRecordIsFilled) {
  Open();
  Click(centre, "OPN_MBSZ");
  EXPECT_EQ(centre.FindControl<toolkit::CTabLayoutUI>("TAY_1")->GetCurSel(), 3);
  // Item 0 repeats a question already chosen, while item 4 used below gives the third distinct
  // question.
  centre.FindControl<toolkit::CComboUI>("MIBAO_THREE")->SelectItem(0);
  Click(centre, "BTN_MIBAO_QUESTION_SAVE");
  centre.FindControl<toolkit::CComboUI>("MIBAO_THREE")->SelectItem(4);
  Click(centre, "BTN_MIBAO_QUESTION_SAVE");
  SetEdits({{"TXT_ONE", "王芳"}, {"TXT_TWO", "李强"}, {"TXT_THREE", "张老师"}});
  Click(centre, "BTN_MIBAO_QUESTION_SAVE");
  SetEdits({{"TXT_ZJHAO", "11010519491231002X"}});
  Click(centre, "BTN_MIBAO_QUESTION_SAVE");
  EXPECT_EQ(dialogs.calls,
            (std::vector<std::string>{"modal 密保问题不能重复，请重新选择！", "modal 密保内容不能为空！",
                                      "modal 证件号码不能为空！", "modal 邮箱不能为空！"}));
  SetEdits({{"TXT_YOUXIANG", "alice@zenvo.cn"}});
  Click(centre, "BTN_MIBAO_QUESTION_SAVE");
  ASSERT_TRUE(server.WaitFor(kSubSecurityQuestions));
  const auto& record = server.Last(kSubSecurityQuestions)->payload;
  // The offsets trace a 647-byte layout: 64-byte account at 0, 4-byte user id at 64, 66-byte
  // digest at 68, three 64-byte questions at 134, 198 and 262, three 64-byte answers at 326, 390
  // and 454, one byte at 518, then 64-byte fields at 519 and 583 ending at 647.
  ASSERT_EQ(record.size(), 647u);
  EXPECT_EQ(FieldAt<64>(record, 0), u"alice");
  std::uint32_t userId = 0;
  // memcpy reads the id in host byte order without an unaligned access.
  std::memcpy(&userId, record.data() + 64, 4);
  EXPECT_EQ(userId, 7u);
  // The digest comes from the signed-in user, not from anything typed.
  EXPECT_EQ(FieldAt<66>(record, 68), u"0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(FieldAt<64>(record, 134), u"您母亲的姓名是");
  EXPECT_EQ(FieldAt<64>(record, 198), u"您父亲的姓名是");
  EXPECT_EQ(FieldAt<64>(record, 262), u"您高中班主任的姓名是");
  EXPECT_EQ(FieldAt<64>(record, 390), u"李强");
  EXPECT_EQ(record[518], 1);
  EXPECT_EQ(FieldAt<64>(record, 519), u"11010519491231002X");
  EXPECT_EQ(FieldAt<64>(record, 583), u"alice@zenvo.cn");
}

// Type sends each key separately, so the filter runs per key: '-' and the space are dropped from
// "ab-1_2 C", letter case is kept, and the QQ edit keeps only digits.
TEST_F(UserCentreTest, TheDocumentNumberTakesLettersDigitsAndUnderscoreOnly) {
  Open();
  Click(centre, "OPN_MBSZ");
  Type(centre, "TXT_ZJHAO", "ab-1_2 C");
  EXPECT_EQ(TextOf(centre, "TXT_ZJHAO"), "ab1_2C");
  Type(centre, "TXT_QQ", "12a34");
  EXPECT_EQ(TextOf(centre, "TXT_QQ"), "1234");
}

TEST_F(UserCentreTest, AChosenFaceShowsOnTheFaceButton) {
  // The chooser replaces the face dialog; its return value decides the face, and 11 appears on the
  // face button as face\11.png.
  centre.SetFaceChooser([](CUserServerWnd&) { return 11; });
  Open();
  Click(centre, "BTN_CHANGEFACE");
  EXPECT_EQ(centre.FindControl<toolkit::CButtonUI>("BTN_FACE")->GetImage(toolkit::ImageSlot::Normal),
            "file='face\\11.png' dest='2,2,60,58'");
  // A chooser that returns kNoFaceChosen leaves the face number at 11.
  centre.SetFaceChooser([](CUserServerWnd&) { return kNoFaceChosen; });
  Click(centre, "BTN_FACE");
  EXPECT_EQ(centre.GetFaceNumber(), 11u);
}

// --- The face choice ------------------------------------------------------------------------------------

class FaceChoiceTest : public test::AccountWindowTest {
 protected:
  // Only pictures 0, 1 and 5 are copied, so the dialog lists three tiles whose numbers have a gap.
  std::vector<int> Faces() const override { return {0, 1, 5}; }
};

TEST_F(FaceChoiceTest, ListsTheFacesOfTheFolderAndChangesToTheClickedOne) {
  // The scripted answer copies the request's first two bytes, the face number, into a reply of
  // kFaceChangedSize bytes.
  server.answers[kSubChangeFace] = [](devserver::PacketConnection& c, std::span<const std::uint8_t> p) {
    std::vector<std::uint8_t> reply(kFaceChangedSize, 0);
    std::memcpy(reply.data(), p.data(), 2);
    Reply(c, kSubFaceChanged, reply);
  };
  CUserFaceDlg dialog;
  dialog.SetDialogs(&dialogs);
  ASSERT_TRUE(dialog.Open(0, kUserFaceDlgTitle, kDialogStyle)) << dialog.LastError();
  // Tile tags are file numbers, not positions, so the tile at index 2 is face 5.
  EXPECT_EQ(dialog.TileTags(), (std::vector<std::uint32_t>{0, 1, 5}));
  // RunModal blocks this thread, so the click is queued to run inside its loop.
  QTimer::singleShot(0, [&] {
    auto* list = dialog.FindControl<toolkit::CContainerUI>("FaceList");
    auto* tile = dynamic_cast<toolkit::CContainerUI*>(list->GetItemAt(2));
    EXPECT_EQ(tile->GetItemAt(1)->GetName(), "Btnface");
    EXPECT_EQ(tile->GetItemAt(0)->GetBkImage(), "file='face\\5.png'");
    dialog.GetManager().SendNotify(tile->GetItemAt(1), toolkit::kNotifyClick);
  });
  // The run ends with the clicked face, 5, instead of the kNoFaceChosen it is given.
  EXPECT_EQ(dialog.RunModal(kNoFaceChosen), 5);
  ASSERT_TRUE(server.Last(kSubChangeFace) != nullptr);
  EXPECT_EQ(server.Last(kSubChangeFace)->payload.at(0), 5);
  EXPECT_EQ(user.faceId, 5);
  EXPECT_TRUE(dialogs.calls.empty());
}

// --- The machine binding ---------------------------------------------------------------------------------

class BindingTest : public test::AccountWindowTest {};

TEST_F(BindingTest, ShowsTheButtonThatApplies) {
  for (const std::uint8_t bound : {0, 1}) {
    SCOPED_TRACE(+bound);
    // The bound flag decides which of the two buttons shows; the title passed to Open differs as
    // well.
    user.machineBound = bound;
    CBindingWnd window;
    ASSERT_TRUE(window.Open(0, bound ? kReleaseTitle : kBindTitle, kDialogStyle)) << window.LastError();
    EXPECT_EQ(window.FindControl<toolkit::CButtonUI>("BTN_BD")->IsVisible(), bound == 0);
    EXPECT_EQ(window.FindControl<toolkit::CButtonUI>("BTN_JB")->IsVisible(), bound == 1);
    EXPECT_TRUE(test::ControlsOutside(window).empty());
  }
}

// Each run types the password (or not) and presses Enter or a button; the result and the
// messages follow the server's answer.
TEST_F(BindingTest, ResultsFollowTheServersAnswer) {
  struct Case {
    std::uint8_t bound;
    const char* password;
    // When reply is 0 the server stays silent; said lists the dialog calls expected for the case.
    std::uint16_t reply;  // 0: none
    std::u16string text;
    int result;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {0, "", 0, u"", kBindingCancelled, {"message 密码不能为空，请输入保险柜密码进行绑定或者解除绑定！"}},
      {0, "box-pass", kSubServiceSuccess, u"本机锁定成功！", kBound, {"message 本机锁定成功！"}},
      {1, "box-pass", kSubServiceSuccess, u"", kReleased, {}},
      {0, "wrong", kSubServiceFailure, u"保险柜密码错误！", kBindingCancelled, {"message 保险柜密码错误！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " " + std::to_string(c.reply));
    user.machineBound = c.bound;
    // The recorder and the server's log are shared by all cases, so both are emptied before each
    // run.
    dialogs.calls.clear();
    server.heard.clear();
    server.answers[kSubBindMachine] = [&c](devserver::PacketConnection& conn, auto) {
      if (c.reply != 0) Reply(conn, c.reply, test::CodeAndText(0, c.text));
    };
    CBindingWnd window;
    window.SetDialogs(&dialogs);
    ASSERT_TRUE(window.Open(0, kBindTitle, kDialogStyle));
    QObject thisCase;  // the timers below go with the case: none may fire on a later test's windows
    QTimer::singleShot(0, &thisCase, [&] {
      window.FindControl<toolkit::CEditUI>("TXT_PWD")->SetText(c.password);
      window.FindControl<toolkit::CEditUI>("TXT_PWD")->SetFocus();
      // Enter is sent while the password edit has focus, standing in for the player's confirming
      // key.
      QTest::keyClick(test::KeyTarget(window), Qt::Key_Return);
      // A run that gets no success ends with Escape, once the answer had time to arrive.
      QTimer::singleShot(c.result == kBindingCancelled ? 600 : 5000, &thisCase, [&] {
        if (window.IsWindow()) QTest::keyClick(test::KeyTarget(window), Qt::Key_Escape);
      });
    });
    // kBindingCancelled is the result when Escape ends the run.
    EXPECT_EQ(window.RunModal(kBindingCancelled), c.result);
    EXPECT_EQ(dialogs.calls, c.said);
    // An empty password is refused locally and never reaches the server, while any other password
    // is sent once.
    EXPECT_EQ(server.Count(kSubBindMachine), c.password[0] != '\0' ? 1 : 0);
  }
}

}  // namespace
}  // namespace zenvo::windows
