// The registration window and the two security dialogs, driven by control name against a
// stand-in login server: their skins held in the program, the character filters, the field
// checks and hints, the availability marks, the registration and its hand-over, the recovery
// and unlock packets and replies, and opening them from the login window and the launcher.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstring>

#include "catalog/PlatformProxy.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/HallCommandLine.h"
#include "shell/HallStartup.h"
#include "shell/KQEncrypt.h"
#include "shell/ParameterGlobal.h"
#include "tests/windows/LauncherTestSupport.h"
#include "tests/windows/RegisterWindowSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Verify.h"
#include "toolkit/WebBrowser.h"
#include "windows/launcher/MainDlg.h"
#include "windows/login/LoginWnd.h"
#include "windows/register/RegisterWnd.h"
#include "windows/register/SecurityDialogs.h"

namespace zenvo::windows {
namespace {

using namespace zenvo::test;
using namespace zenvo::test::registration;
using toolkit::CControlUI;
using toolkit::CEditUI;
using toolkit::CLabelUI;

// A quit posted by a window; -7 when there was none. Leaves no quit behind.
int TakeQuit() {
  // Posts its own quit with -7 and runs the loop until a quit arrives. If a window had already
  // queued a quit, RunMessageLoop returns that code first and the -7 quit is still pending, so a
  // second loop drains it; either way no quit is left for later tests or later checks.
  constexpr int kNone = -7;
  platform::PostQuit(kNone);
  const int code = platform::RunMessageLoop();
  if (code != kNone) platform::RunMessageLoop();
  return code;
}

// Fixture shared by every test here: a fresh account server, a program directory tied to that
// server's port, and the three dialogs, each held so TearDown can destroy it.
class RegisterWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The embedded browser engine is switched off so that no dialog's web control starts it.
    toolkit::CWebBrowserUI::SetEngineEnabled(false);
    ForgetAccounts();
    // The server is created before the program directory because the directory is derived from the
    // server's port.
    m_server = std::make_unique<AccountServer>();
    m_program = ProgramDirectoryFor(m_server->server->Port());
    platform::SetCurrentDirectory(m_program);
    // Skins and resources are then looked up under the program directory that was just made
    // current.
    toolkit::CManagerUI::SetResourceRoot(m_program);
    launcher::CopyLauncherSkin(m_program);
    ASSERT_TRUE(m_config.Load());
  }
  // Dialogs are destroyed first and TakeQuit runs after, so any quit they post while closing is
  // drained here instead of ending a later test's loop.
  void TearDown() override {
    m_register.reset();
    m_recovery.reset();
    m_unlock.reset();
    TakeQuit();
  }

  // An empty hand-over is the case where no launcher callback is given; the hall test relies on
  // this default, while the launcher tests pass a callback that takes the account and password.
  void OpenRegister(CRegisterWnd::HandOver handOver = {}) {
    m_register = std::make_unique<CRegisterWnd>(std::move(handOver));
    ASSERT_TRUE(m_register->Open(0, kRegisterTitle, kDialogStyle)) << m_register->LastError();
    m_register->ShowWindow(true);
  }
  // Looks a control up by name in any window; a missing control records a non-fatal failure that
  // names it and yields nullptr.
  template <class T>
  T* Get(toolkit::CWindowBase& window, const char* name) {
    T* control = window.FindControl<T>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  CEditUI* Edit(const char* name) { return Get<CEditUI>(*m_register, name); }
  CLabelUI* Hint(const char* name) { return Get<CLabelUI>(*m_register, name); }
  // Sends the notification through the window's manager as if the named control had raised it, so
  // the window's handlers run synchronously without real input.
  void Notify(toolkit::CWindowBase& window, const char* name, const char* type) {
    window.GetManager().SendNotify(Get<CControlUI>(window, name), type);
  }
  // A kill-focus notification is what makes the registration window check the field that was left.
  void Leave(const char* name) { Notify(*m_register, name, toolkit::kNotifyKillFocus); }
  void Click(toolkit::CWindowBase& window, const char* name) { Notify(window, name, toolkit::kNotifyClick); }
  // Everything a registration needs, correct.
  void FillIn(const std::string& account = "newplayer") {
    Edit("account")->SetText(account);
    Edit("nickname")->SetText("新来的玩家");
    Edit("password")->SetText("secret-1");
    Edit("password2")->SetText("secret-1");
    Edit("code")->SetText(Get<toolkit::CVerifyUI>(*m_register, "VF_CODE")->GetCode());
  }

  // These globals exist for the whole test so the windows and missions under test find
  // configuration, events, user info and parameters in place.
  CPlatformConfig m_config;
  CPlatformEvent m_events;
  CGlobalUserInfo m_user;
  CParameterGlobal m_parameters;
  std::unique_ptr<AccountServer> m_server;
  std::string m_program;
  std::unique_ptr<CRegisterWnd> m_register;
  std::unique_ptr<CDuiFRMEncrypted> m_recovery;
  std::unique_ptr<CDuiFRMReleaseLock> m_unlock;
};

// --- Skins ------------------------------------------------------------------------------------

struct SkinCase {
  // Used both as the test's name and as a file name that must not exist in the skin folder.
  const char* name;
  std::function<std::unique_ptr<CDialogWnd>()> make;
  const char* windowClass;
  const char* title;
  int width, height;
};

// Runs one case per dialog to show that its layout is built from the program itself.
class HeldSkinTest : public RegisterWndTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(HeldSkinTest, BuildsFromTheProgramWithEveryControlInside) {
  const SkinCase& c = GetParam();
  std::unique_ptr<CDialogWnd> dialog = c.make();
  ASSERT_TRUE(dialog->Open(0, c.title, kDialogStyle)) << dialog->LastError();
  dialog->ShowWindow(true);
  // An empty MissingControls list means every control the dialog looks up by name was found in the
  // layout.
  EXPECT_TRUE(dialog->MissingControls().empty());
  EXPECT_EQ(dialog->GetWindowClassName(), c.windowClass);
  EXPECT_EQ(dialog->GetClientRect().Width(), c.width);
  EXPECT_EQ(dialog->GetClientRect().Height(), c.height);
  EXPECT_EQ(ControlsOutside(*dialog), std::vector<std::string>{});
  // The skin folder holds no file of that name: the layout came from the program.
  EXPECT_FALSE(std::filesystem::exists(m_program + "/skin/" + std::string(c.name)));
  // The screenshot goes to ZENVO_SCREENSHOT_DIR when it is set, otherwise to the scratch
  // directory, named after the window class: register, recovery or unlock.
  const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR");
  const std::string shot = std::string(folder != nullptr ? folder : ScratchDirectory().c_str()) + "/" +
                           std::string(dialog->GetWindowClassName() == kRegisterWindowClass ? "register"
                                       : dialog->GetWindowClassName() == kRecoveryWindowClass ? "recovery"
                                                                                              : "unlock") +
                           ".png";
  ASSERT_TRUE(dialog->SaveToPng(shot));
  // A written image must be larger than 5000 bytes to pass.
  EXPECT_GT(std::filesystem::file_size(shot), 5000u);
}

// Each case gives the expected class, title and client size; the lambda at the end turns the case
// name into the generated test name.
INSTANTIATE_TEST_SUITE_P(
    Skins, HeldSkinTest,
    ::testing::Values(SkinCase{"126", [] { return std::make_unique<CRegisterWnd>(); }, "CRegisterWnd", "用户注册", 420, 430},
                      SkinCase{"134", [] { return std::make_unique<CDuiFRMEncrypted>(u"zhangsan"); },
                               "CDuiFRMEncrypted", "找回密码", 410, 470},
                      SkinCase{"141", [] { return std::make_unique<CDuiFRMReleaseLock>(); }, "CDuiFRMReleaseLock",
                               "解锁本机", 380, 430}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Registration window ------------------------------------------------------------------------

struct FilterCase {
  const char* edit;
  std::u32string text;
  bool accepted;
};

// Account takes letters, digits and underscore only; nickname also takes Chinese characters but
// not a hyphen; password takes spaces and punctuation but no Chinese characters.
TEST_F(RegisterWndTest, EachEditTakesOnlyItsCharacters) {
  OpenRegister();
  const FilterCase cases[] = {
      {"account", U"abc_DEF09", true}, {"account", U"张", false},      {"account", U"a-b", false},
      {"account", U"a b", false},      {"nickname", U"张三丰", true},  {"nickname", U"Zen_9", true},
      {"nickname", U"a-b", false},     {"password", U"Pa$$ w0rd!", true}, {"password", U"密", false},
      {"password2", U"密", false}};
  for (const FilterCase& c : cases) {
    // The index of the failing case, &c - cases, is printed with the edit's name.
    EXPECT_EQ(Edit(c.edit)->Accepts(c.text), c.accepted) << c.edit << " case " << (&c - cases);
  }
  // Typed at the keyboard: the Chinese character never reaches the account.
  Edit("account")->SetFocus();
  QTest::keyClicks(KeyTarget(*m_register), "ab");
  // A key event with Key_unknown carrying a Chinese character is sent between "ab" and "c"; the
  // filter drops it, so the edit ends with "abc".
  QTest::sendKeyEvent(QTest::Click, KeyTarget(*m_register), Qt::Key_unknown, QString::fromUtf8("张"),
                      Qt::NoModifier);
  QTest::keyClicks(KeyTarget(*m_register), "c");
  EXPECT_EQ(Edit("account")->GetText(), "abc");
}

struct FieldCase {
  const char* name;
  const char* edit;
  const char* text;
  const char* hint;
  const char* expected;
  // For label_code this flag is only used to decide whether focus must return to the edit.
  bool error;  // the hint is disabled (the skin's error colour)
};

class RegisterFieldTest : public RegisterWndTest, public ::testing::WithParamInterface<FieldCase> {};

// Account and password are filled before the field under test so that the nickname-versus-account
// and confirmation checks have something to compare with.
TEST_P(RegisterFieldTest, LeavingAFieldChecksIt) {
  const FieldCase& c = GetParam();
  OpenRegister();
  Edit("account")->SetText("abcdef");
  Edit("password")->SetText("secret-1");
  Edit(c.edit)->SetText(c.text);
  Edit(c.edit)->SetFocus();
  Leave(c.edit);
  EXPECT_EQ(Hint(c.hint)->GetText(), c.expected);
  // The code hint's enabled state is not checked, only its text.
  if (std::string(c.hint) != "label_code") {
    EXPECT_EQ(!Hint(c.hint)->IsEnabled(), c.error);
  }
  // A failed check puts the keyboard focus back into the edit that was left.
  if (c.error) {
    EXPECT_EQ(FocusedName(*m_register), c.edit);
  }
}

// Each pair shows the failing and the kept text for a field: for example an account of five
// characters fails while six are kept and restore the hint "6-18位字符".
INSTANTIATE_TEST_SUITE_P(
    Fields, RegisterFieldTest,
    ::testing::Values(
        FieldCase{"AccountTooShort", "account", "abcde", "label_account", "帐号不能小于 6 位", true},
        FieldCase{"AccountKept", "account", "abcdef", "label_account", "6-18位字符", false},
        FieldCase{"NicknameSameAsAccount", "nickname", "abcdef", "label_nick", "昵称跟账号不能相同", true},
        FieldCase{"NicknameTooLong", "nickname", "一二三四五六七八九", "label_nick", "昵称不能大于 16 位", true},
        FieldCase{"NicknameKept", "nickname", "张三丰", "label_nick", "6-18位字符", false},
        FieldCase{"PasswordShort", "password", "12345", "label_pass", "密码需要6-18位字符", true},
        FieldCase{"PasswordKept", "password", "123456", "label_pass", "6-18位字符(区分大小写)", false},
        FieldCase{"ConfirmationDiffers", "password2", "secret-2", "label_pass2", "两次密码输入不一致", true},
        FieldCase{"ConfirmationMatches", "password2", "secret-1", "label_pass2", "", false},
        FieldCase{"CodeShort", "code", "12", "label_code", "验证码需要4位字符", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With "abcdef" (six characters) the availability hint survives a set-focus; with "abcdefg"
// (seven) the focus resets it to the default.
TEST_F(RegisterWndTest, AccountHintResetsOnFocusOnlyAboveSixCharacters) {
  OpenRegister();
  Edit("account")->SetText("abcdef");
  Hint("label_account")->SetText("此账号可用");
  Notify(*m_register, "account", toolkit::kNotifySetFocus);
  EXPECT_EQ(Hint("label_account")->GetText(), "此账号可用");
  Edit("account")->SetText("abcdefg");
  Notify(*m_register, "account", toolkit::kNotifySetFocus);
  EXPECT_EQ(Hint("label_account")->GetText(), "6-18位字符");
}

// The server treats "taken01" as registered; the account hint turns to the server's answer, is
// disabled as an error and keeps the focus, while the nickname answer leaves its hint enabled.
TEST_F(RegisterWndTest, AvailabilityMarksFollowTheServersAnswers) {
  OpenRegister();
  Edit("account")->SetText("taken01");
  Leave("account");
  // Waits up to five seconds, pumping messages, until the hint leaves its default text, since the
  // answer arrives asynchronously.
  ASSERT_TRUE(platform::PumpUntil([&] { return Hint("label_account")->GetText() != "6-18位字符"; }, 5000));
  EXPECT_EQ(Hint("label_account")->GetText(), "此账号已被注册");
  EXPECT_FALSE(Hint("label_account")->IsEnabled());
  EXPECT_EQ(FocusedName(*m_register), "account");
  Edit("nickname")->SetText("新来的玩家");
  Leave("nickname");
  ASSERT_TRUE(platform::PumpUntil([&] { return Hint("label_nick")->GetText() == "此昵称可用"; }, 5000));
  EXPECT_TRUE(Hint("label_nick")->IsEnabled());
  // Leaving a field again with the same text asks nothing new.
  Leave("nickname");
  // Messages are pumped before counting so a second query, had one been sent, would have been
  // counted.
  platform::ProcessPendingMessages();
  // Both the account query and the nickname query reached the server exactly once, although the
  // nickname was left twice.
  EXPECT_EQ(m_server->Count(1, 4), 1);
  EXPECT_EQ(m_server->Count(1, 5), 1);
}

// Typing "player7" sends nothing per key; one query goes out once typing stops, with the account
// text at offset 0 of its payload.
TEST_F(RegisterWndTest, TypingAsksOnlyOnceItPauses) {
  OpenRegister();
  Edit("account")->SetFocus();
  QTest::keyClicks(KeyTarget(*m_register), "player7");
  platform::ProcessPendingMessages();
  // Checked right after the keys so a query sent per key would already show.
  EXPECT_EQ(m_server->Count(1, 4), 0);  // nothing per key
  ASSERT_TRUE(platform::PumpUntil([&] { return Hint("label_account")->GetText() == "此账号可用"; }, 5000));
  EXPECT_EQ(m_server->Count(1, 4), 1);
  ASSERT_NE(m_server->Find(1, 4), nullptr);
  EXPECT_EQ(TextAt(m_server->Find(1, 4)->payload, 0, 32), u"player7");
  // The availability answer updates the hint without moving focus out of the account edit.
  EXPECT_EQ(FocusedName(*m_register), "account");  // the answer does not take the keyboard away
}

struct SubmitCase {
  const char* name;
  std::function<void(CRegisterWnd&)> change;
  const char* hint;
  const char* expected;
};

class RegisterSubmitTest : public RegisterWndTest, public ::testing::WithParamInterface<SubmitCase> {};

// A correct form is filled, one thing is broken, and OK must show the matching hint and send no
// registration request.
TEST_P(RegisterSubmitTest, StopsAtTheFirstFailure) {
  const SubmitCase& c = GetParam();
  OpenRegister();
  FillIn();
  c.change(*m_register);
  Click(*m_register, "BTN_OK");
  EXPECT_EQ(Hint(c.hint)->GetText(), c.expected);
  platform::ProcessPendingMessages();
  // Messages are pumped before counting so an asynchronous request would also have been seen.
  EXPECT_EQ(m_server->Count(1, 3), 0);
}

void SetEdit(CRegisterWnd& w, const char* name, const char* text) {
  w.FindControl<CEditUI>(name)->SetText(text);
}

INSTANTIATE_TEST_SUITE_P(
    Submit, RegisterSubmitTest,
    ::testing::Values(
        SubmitCase{"NoAccount", [](CRegisterWnd& w) { SetEdit(w, "account", ""); }, "label_account",
                   "请输入账号，6-18位字符"},
        SubmitCase{"NoNickname", [](CRegisterWnd& w) { SetEdit(w, "nickname", ""); }, "label_nick",
                   "请输入昵称，6-18位字符"},
        SubmitCase{"NicknameIsAccount", [](CRegisterWnd& w) { SetEdit(w, "nickname", "newplayer"); }, "label_nick",
                   "昵称跟账号不能相同"},
        SubmitCase{"NoPassword", [](CRegisterWnd& w) { SetEdit(w, "password", ""); }, "label_pass",
                   "请输入密码，6-18位字符"},
        SubmitCase{"ConfirmationDiffers", [](CRegisterWnd& w) { SetEdit(w, "password2", "other-1"); },
                   "label_pass2", "两次密码输入不一致"},
        SubmitCase{"ShortCode", [](CRegisterWnd& w) { SetEdit(w, "code", "1"); }, "label_code", "验证码需要4位字符"},
        SubmitCase{"NoAgreement",
                   [](CRegisterWnd& w) { w.FindControl<toolkit::COptionUI>("OptionPTROCOL")->Selected(false); },
                   "label_code", "注册需同意用户服务协议"},
        SubmitCase{"WrongCode",
                   [](CRegisterWnd& w) {
                     const std::string code = w.FindControl<toolkit::CVerifyUI>("VF_CODE")->GetCode();
                     // Picks a code that surely differs from the shown one: "1111" when the shown
                     // code is "0000", otherwise "0000".
                     SetEdit(w, "code", code == "0000" ? "1111" : "0000");
                   },
                   "label_code", "验证码不正确"}),
    [](const auto& info) { return std::string(info.param.name); });

// The agreement hint shares label_code with the code checks; selecting the agreement again clears
// it at once, without another click on OK.
TEST_F(RegisterWndTest, AgreementSelectedAgainClearsItsHint) {
  OpenRegister();
  FillIn();
  auto* agreement = Get<toolkit::COptionUI>(*m_register, "OptionPTROCOL");
  agreement->Selected(false);
  Click(*m_register, "BTN_OK");
  ASSERT_EQ(Hint("label_code")->GetText(), "注册需同意用户服务协议");
  agreement->Selected(true);
  EXPECT_EQ(Hint("label_code")->GetText(), "");
}

TEST_F(RegisterWndTest, RefreshMakesANewCode) {
  OpenRegister();
  auto* verify = Get<toolkit::CVerifyUI>(*m_register, "VF_CODE");
  // A fresh code is four decimal digits.
  ASSERT_EQ(verify->GetCode().size(), 4u);
  EXPECT_TRUE(std::all_of(verify->GetCode().begin(), verify->GetCode().end(), ::isdigit));
  Click(*m_register, "BTN_REFRESH");
  // Refresh clears the code; the next paint draws a new one, so the test pumps until it is set
  // again.
  EXPECT_TRUE(verify->GetCode().empty());  // made again by the next paint
  ASSERT_TRUE(platform::PumpUntil([&] { return !verify->GetCode().empty(); }, 3000));
  for (std::size_t i = 0; i < verify->GetDigits().size(); ++i) {
    // Digits are laid out 12 pixels apart from a left edge of 10: for four digits the lefts are
    // 10, 22, 34 and 46, and each top stays at least 12 pixels above the control's bottom.
    EXPECT_EQ(verify->GetDigits()[i].left, 10 + 12 * static_cast<int>(i));
    EXPECT_LE(verify->GetDigits()[i].top, verify->GetPos().Height() - 12);
  }
}

// From the launcher: the new account (male: gender 1) goes to the hall like a sign-in, the
// window closes with 1 and the launcher ends.
TEST_F(RegisterWndTest, RegistrationFromTheLauncherHandsTheAccountOver) {
  // The hand-over callback records what it is given and returns true, which lets the window go on
  // to close.
  std::vector<std::pair<std::u16string, std::u16string>> handed;
  OpenRegister([&](const std::u16string& a, const std::u16string& p) {
    handed.emplace_back(a, p);
    return true;
  });
  FillIn();
  Click(*m_register, "BTN_OK");
  ASSERT_TRUE(platform::PumpUntil([&] { return !handed.empty(); }, 5000));
  EXPECT_EQ(handed.front(), (std::pair<std::u16string, std::u16string>{u"newplayer", u"secret-1"}));
  const ReceivedCommand* request = m_server->Find(1, 3);
  ASSERT_NE(request, nullptr);
  // Byte 204 of the registration request holds the gender, 1 here because the default selection is
  // male; the nickname starts at offset 270.
  EXPECT_EQ(request->payload[204], 1);
  EXPECT_EQ(TextAt(request->payload, 270, 32), u"新来的玩家");
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_register->IsWindow(); }, 3000));
  // A quit code of 0 shows the window posted its own quit, the way the launcher ends.
  EXPECT_EQ(TakeQuit(), 0);
}

TEST_F(RegisterWndTest, FemaleIsSentAsZero) {
  OpenRegister([](const std::u16string&, const std::u16string&) { return true; });
  FillIn();
  // Selecting sex_woman turns SelectedGender to 0, and the same 0 is written at byte 204 of the
  // request.
  Get<toolkit::COptionUI>(*m_register, "sex_woman")->Selected(true);
  EXPECT_EQ(m_register->SelectedGender(), 0);
  Click(*m_register, "BTN_OK");
  ASSERT_TRUE(platform::PumpUntil([&] { return m_server->Find(1, 3) != nullptr; }, 5000));
  EXPECT_EQ(m_server->Find(1, 3)->payload[204], 0);
}

TEST_F(RegisterWndTest, RefusalShowsTheServersTextAndKeepsTheWindow) {
  bool handed = false;
  // The assignment inside the return both marks the callback as called and returns true.
  OpenRegister([&](const std::u16string&, const std::u16string&) { return handed = true; });
  FillIn("taken01");
  Click(*m_register, "BTN_OK");
  ASSERT_TRUE(platform::PumpUntil([&] { return Hint("label_code")->GetText() == "此账号已被注册"; }, 5000));
  EXPECT_FALSE(handed);
  EXPECT_TRUE(m_register->IsWindow());
  // A refused registration posts no quit, so only TakeQuit's own -7 comes back.
  EXPECT_EQ(TakeQuit(), -7);
}

// Inside the hall: the hall's logon mission registers, the hall's login sink hears a logon and
// nothing quits.
TEST_F(RegisterWndTest, RegistrationInsideTheHallSignsTheHallInInPlace) {
  // With no launcher callback the registration runs through the hall's logon mission, whose sink
  // is the recording login window.
  CMissionManager manager;
  CMissionLogon hallLogon;
  RecordingLogonSink loginWindow;
  manager.InsertMission(hallLogon);
  hallLogon.SetLogonSink(&loginWindow);
  OpenRegister();
  FillIn();
  Click(*m_register, "BTN_OK");
  ASSERT_TRUE(loginWindow.WaitFor("finish"));
  EXPECT_TRUE(loginWindow.Has("success"));
  // After the logon the global user record holds the user id the test expects, 501.
  EXPECT_EQ(m_user.userId, 501u);
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_register->IsWindow(); }, 3000));
  // The window closes but nothing quits, unlike the launcher path that ends with 0.
  EXPECT_EQ(TakeQuit(), -7);
}

// --- Password recovery ------------------------------------------------------------------------

class RecoveryTest : public RegisterWndTest {
 protected:
  // All three answers are filled, so each test only has to set the thing it checks.
  void OpenRecovery(std::u16string account = u"zhangsan") {
    m_recovery = std::make_unique<CDuiFRMEncrypted>(std::move(account));
    ASSERT_TRUE(m_recovery->Open(0, kSecurityTitle, kDialogStyle)) << m_recovery->LastError();
    m_recovery->ShowWindow(true);
    for (const char* answer : {"TXT_ONE", "TXT_TWO", "TXT_THREE"}) Get<CEditUI>(*m_recovery, answer)->SetText("答案");
  }
  // Used by UnlockTest too, which derives from this class for that reason.
  toolkit::CComboUI* Combo(toolkit::CWindowBase& w, const char* name) { return Get<toolkit::CComboUI>(w, name); }
  void Passwords(const char* one, const char* two) {
    Get<CEditUI>(*m_recovery, "NewPASSWORDOne")->SetText(one);
    Get<CEditUI>(*m_recovery, "NewPASSWORDTwo")->SetText(two);
  }
};

// Each of the three combos lists the same 14 questions and starts on a different one: the first on
// item 0, the second on 1, the third on 2; the password tab starts on page 0.
TEST_F(RecoveryTest, QuestionsArePreselectedInOrder) {
  OpenRecovery();
  const char* combos[] = {"MIBAO_ONE", "MIBAO_TWO", "MIBAO_THREE"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Combo(*m_recovery, combos[i])->GetCount(), 14);
    EXPECT_EQ(Combo(*m_recovery, combos[i])->GetCurSel(), i);
  }
  EXPECT_EQ(Combo(*m_recovery, "MIBAO_THREE")->GetItemText(13), "对您影响最大的人名是");
  EXPECT_EQ(Get<toolkit::CTabLayoutUI>(*m_recovery, "MODIFY_PASS")->GetCurSel(), 0);
}

TEST_F(RecoveryTest, TheSameQuestionInTheFirstAndThirdComboIsRefused) {
  OpenRecovery();
  // Item 0 is already selected in the first combo, so the first and third now ask the same
  // question.
  Combo(*m_recovery, "MIBAO_THREE")->SelectItem(0);
  Passwords("secret-9", "secret-9");
  // The watcher is made before the click because the message box runs its own modal loop inside
  // Click; the watcher acts in that loop and the text is set by the time Click returns.
  MessageBoxAnswer box;
  Click(*m_recovery, "BTN_YANZHENGMIBAO");
  EXPECT_EQ(box.text, "密保问题不能重复，请重新选择！");
  // An accepted count of 0 shows no connection was made to the server.
  EXPECT_EQ(m_server->server->AcceptedCount(), 0);
}

TEST_F(RecoveryTest, AnEmptyNewPasswordIsMarkedRed) {
  OpenRecovery();
  Passwords("", "secret-9");
  Click(*m_recovery, "BTN_YANZHENGMIBAO");
  auto* hint = Get<CLabelUI>(*m_recovery, "LabelUIPassOne");
  EXPECT_EQ(hint->GetText(), "6-18位字符(区分大小写)!");
  // The hint is marked with the colour 0xFFFF0000, the second password is emptied and focus goes
  // back to the first password.
  EXPECT_EQ(hint->GetTextColor(), std::optional<toolkit::Color>(0xFFFF0000));
  EXPECT_EQ(Get<CEditUI>(*m_recovery, "NewPASSWORDTwo")->GetText(), "");
  EXPECT_EQ(FocusedName(*m_recovery), "NewPASSWORDOne");
}

TEST_F(RecoveryTest, SendsThePacketAndRefusalEmptiesBothPasswords) {
  // Reply 901 with a text makes the server refuse; both are set before the dialog opens so the
  // first request already gets them.
  m_server->securityReply = 901;
  m_server->securityText = u"密保答案不正确";
  OpenRecovery();
  // Item 8 of the second combo is the question that appears at offset 198 of the packet.
  Combo(*m_recovery, "MIBAO_TWO")->SelectItem(8);
  Get<CEditUI>(*m_recovery, "TXT_TWO")->SetText("20240017");
  Passwords("secret-9", "secret-9");
  MessageBoxAnswer box;
  Click(*m_recovery, "BTN_YANZHENGMIBAO");
  ASSERT_TRUE(platform::PumpUntil([&] { return box.text == "密保答案不正确"; }, 5000));
  EXPECT_EQ(Get<CEditUI>(*m_recovery, "NewPASSWORDOne")->GetText(), "");
  EXPECT_EQ(Get<CEditUI>(*m_recovery, "NewPASSWORDTwo")->GetText(), "");
  EXPECT_TRUE(m_recovery->IsWindow());
  const ReceivedCommand* request = m_server->Find(3, 105);
  ASSERT_NE(request, nullptr);
  const Bytes& p = request->payload;
  // The layout follows from 32-character fields 64 bytes apart: account at 0, four zero bytes at
  // 64..68, the 33-character digest at 68 ending at 134, questions at 134, 198 and 262, answers
  // from 326, and zeros from 518 to the end at 647.
  ASSERT_EQ(p.size(), 647u);
  EXPECT_EQ(TextAt(p, 0, 32), u"zhangsan");
  EXPECT_TRUE(std::all_of(p.begin() + 64, p.begin() + 68, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(TextAt(p, 68, 33), CKQEncrypt::PasswordDigest(u"secret-9"));
  // The first and third questions are the combos' defaults, items 0 and 2; the second is item 8
  // chosen above.
  EXPECT_EQ(TextAt(p, 134, 32), u"您母亲的姓名是");
  EXPECT_EQ(TextAt(p, 198, 32), u"您的学号（或工号）是");
  EXPECT_EQ(TextAt(p, 262, 32), u"您配偶的姓名是");
  EXPECT_EQ(TextAt(p, 326, 32), u"答案");
  EXPECT_EQ(TextAt(p, 390, 32), u"20240017");
  EXPECT_TRUE(std::all_of(p.begin() + 518, p.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(RecoveryTest, SuccessShowsTheTextAndCloses) {
  m_server->securityText = u"密码已修改";
  OpenRecovery();
  Passwords("secret-9", "secret-9");
  MessageBoxAnswer box;
  Click(*m_recovery, "BTN_YANZHENGMIBAO");
  // Waits until the dialog is gone; the success text was shown in a message box first.
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_recovery->IsWindow(); }, 5000));
  EXPECT_EQ(box.text, "密码已修改");
  EXPECT_EQ(m_server->Count(3, 105), 1);
}

// --- Unlock -----------------------------------------------------------------------------------

class UnlockTest : public RecoveryTest {
 protected:
  // Opens the unlock dialog alone; it takes no account when made, unlike the recovery dialog.
  void OpenUnlock() {
    m_unlock = std::make_unique<CDuiFRMReleaseLock>();
    ASSERT_TRUE(m_unlock->Open(0, kSecurityTitle, kDialogStyle)) << m_unlock->LastError();
    m_unlock->ShowWindow(true);
  }
};

// Each step fills one more field, starting with none, and the box must name the next empty one;
// the three answers stay empty, so the last step stops at them.
TEST_F(UnlockTest, EmptyFieldsAreRefusedInOrder) {
  OpenUnlock();
  struct Step {
    const char* edit;
    const char* text;
    const char* expected;
  };
  const Step steps[] = {{nullptr, nullptr, "账号不能为空！"},
                        {"USERNAMEACCOUNT", "zhangsan", "密码不能为空！"},
                        {"LOCK_PASS", "safe-123", "密保内容不能为空！"}};
  for (const Step& step : steps) {
    if (step.edit != nullptr) Get<CEditUI>(*m_unlock, step.edit)->SetText(step.text);
    // A fresh watcher per click, since each one stops watching after the first box it answers.
    MessageBoxAnswer box;
    Click(*m_unlock, "BTN_ENTER_TO_LOCK");
    EXPECT_EQ(box.text, step.expected);
  }
  // None of the refusals opened a connection.
  EXPECT_EQ(m_server->server->AcceptedCount(), 0);
}

TEST_F(UnlockTest, PacketPutsQuestionOneRightAfterTheDigestAndSuccessClosesWithOne) {
  OpenUnlock();
  Get<CEditUI>(*m_unlock, "USERNAMEACCOUNT")->SetText("zhangsan");
  Get<CEditUI>(*m_unlock, "LOCK_PASS")->SetText("safe-123");
  const char* answers[] = {"王芳", "李强", "赵敏"};
  const char* edits[] = {"TXT_ONE", "TXT_TWO", "TXT_THREE"};
  for (int i = 0; i < 3; ++i) Get<CEditUI>(*m_unlock, edits[i])->SetText(answers[i]);
  // Item 13 is the last question in the list, the same one checked by text in
  // QuestionsArePreselectedInOrder.
  Combo(*m_unlock, "MIBAO_THREE")->SelectItem(13);
  MessageBoxAnswer box;
  int result = 0;
  Click(*m_unlock, "BTN_ENTER_TO_LOCK");
  ASSERT_TRUE(platform::PumpUntil([&] { return !box.text.empty(); }, 5000));
  EXPECT_EQ(box.text, "操作成功");
  // The result the dialog ends with is read through RunModal; 1 follows the success box.
  result = m_unlock->RunModal(-9);
  EXPECT_EQ(result, 1);
  const ReceivedCommand* request = m_server->Find(3, 106);
  ASSERT_NE(request, nullptr);
  const Bytes& p = request->payload;
  // Unlike recovery there is no four-byte gap: the digest starts at 64 and ends at 130, where the
  // first question begins; questions at 130, 194, 258, answers at 322, 386, 450, and the third
  // answer ends the 514 bytes.
  ASSERT_EQ(p.size(), 514u);
  EXPECT_EQ(TextAt(p, 0, 32), u"zhangsan");
  EXPECT_EQ(TextAt(p, 64, 33), CKQEncrypt::PasswordDigest(u"safe-123"));
  EXPECT_EQ(TextAt(p, 130, 32), u"您母亲的姓名是");
  // The first two questions are the defaults, items 0 and 1; the third is item 13 chosen above.
  EXPECT_EQ(TextAt(p, 194, 32), u"您父亲的姓名是");
  EXPECT_EQ(TextAt(p, 258, 32), u"对您影响最大的人名是");
  EXPECT_EQ(TextAt(p, 322, 32), u"王芳");
  EXPECT_EQ(TextAt(p, 450, 32), u"赵敏");
}

TEST_F(UnlockTest, UnreachableServerSaysTheServerIsBusy) {
  // A new server replaces the old one, so the port the program directory points at no longer
  // answers.
  m_server->server = std::make_unique<devserver::PacketServer>();  // the old port is closed now
  OpenUnlock();
  Get<CEditUI>(*m_unlock, "USERNAMEACCOUNT")->SetText("zhangsan");
  Get<CEditUI>(*m_unlock, "LOCK_PASS")->SetText("safe-123");
  for (const char* edit : {"TXT_ONE", "TXT_TWO", "TXT_THREE"}) Get<CEditUI>(*m_unlock, edit)->SetText("答");
  MessageBoxAnswer box;
  Click(*m_unlock, "BTN_ENTER_TO_LOCK");
  // Waits up to ten seconds for the failure box.
  ASSERT_TRUE(platform::PumpUntil([&] { return !box.text.empty(); }, 10000));
  EXPECT_EQ(box.text, "由于当前服务器处理繁忙，账号解锁操作处理失败，请稍后再重试");
}

// --- Opened from the login window and the launcher ------------------------------------------------

struct OpenCase {
  const char* button;
  const char* windowClass;
  const char* title;
};

// From the login window the recovery and unlock dialogs share one title; from the launcher the
// unlock dialog has a title of its own.
const OpenCase kLoginOpens[] = {{"BTN_ZHUCE", "CRegisterWnd", "用户注册"},
                                {"BTN_WJMM", "CDuiFRMEncrypted", "密保验证"},
                                {"BTN_JIESUO_BENJI", "CDuiFRMReleaseLock", "密保验证"}};
const OpenCase kLauncherOpens[] = {{"BTN_ZHUCE", "CRegisterWnd", "用户注册"},
                                   {"BTN_WJMM", "CDuiFRMEncrypted", "密保验证"},
                                   {"BTN_JIESUO_BENJI", "CDuiFRMReleaseLock", "解锁"}};

// Clicks `button` of `owner` and checks the dialog that runs modally over it, then closes it.
void ExpectOpens(toolkit::CWindowBase& owner, const OpenCase& c, const std::string& account = {}) {
  // The watcher is made before the click because the dialog runs modally inside SendNotify; the
  // watcher fires in that modal loop, reads what it needs and closes the dialog with -1, which
  // ends the loop and lets SendNotify return.
  std::string title, shownAccount;
  bool complete = false;
  WhenOpen watch(c.windowClass, [&](toolkit::CWindowBase& dialog) {
    title = dialog.GetTitle();
    // Complete means every named control was found and the dialog is owned by the window that
    // opened it.
    complete = dialog.MissingControls().empty() && dialog.GetOwner() == owner.Handle();
    if (auto* label = dialog.FindControl<CLabelUI>("LBL_ACCOUNT")) shownAccount = label->GetText();
    dialog.Close(-1);
  });
  owner.GetManager().SendNotify(owner.FindControl<CControlUI>(c.button), toolkit::kNotifyClick);
  EXPECT_TRUE(watch.done) << c.button;
  EXPECT_EQ(title, c.title);
  EXPECT_TRUE(complete) << c.button;
  // Only the recovery dialog shows the account typed into the owner, prefixed with "帐号：".
  if (!account.empty() && std::string(c.button) == "BTN_WJMM") {
    EXPECT_EQ(shownAccount, "帐号：" + account);
  }
  // After closing no window of that class is left open.
  EXPECT_EQ(platform::FindWindow(c.windowClass), 0u);
}

TEST_F(RegisterWndTest, TheLoginWindowOpensEachDialog) {
  // The skin folder from the source tree is copied over the program's so the login window finds
  // its files; overwrite_existing replaces ones already there.
  std::filesystem::copy(SourceDirectory() + "/skin", m_program + "/skin",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  CPlatformProxy proxy;
  // The proxy window is created and the login window set as its sink before the login window is
  // made.
  ASSERT_TRUE(proxy.CreateProxyWindow());
  CDuiLoginWnd login;
  proxy.SetLoginSink(&login);
  ASSERT_TRUE(login.Create(0, kLoginWindowTitle, kLoginWindowStyle, 0, 0, 0, kLoginWindowWidth, kLoginWindowHeight))
      << login.LastError();
  login.ShowWindow(true);
  login.FindControl<CEditUI>("TXT_NAME")->SetText("zhangsan");
  for (const OpenCase& c : kLoginOpens) ExpectOpens(login, c, "zhangsan");
  // Opening and closing the three dialogs posted no quit.
  EXPECT_EQ(TakeQuit(), -7);
}

TEST_F(RegisterWndTest, TheLauncherOpensEachDialog) {
  CMainDlg launcher;
  ASSERT_TRUE(launcher.Create(0, kLauncherCaption, kLauncherStyle, 0, 0, 0, kLauncherWidth, kLauncherHeight))
      << launcher.LastError();
  launcher.ShowWindow(true);
  launcher.FindControl<CEditUI>("TXT_NAME")->SetText("lisi01");
  for (const OpenCase& c : kLauncherOpens) ExpectOpens(launcher, c, "lisi01");
  // Closing each dialog leaves the launcher window open.
  EXPECT_TRUE(launcher.IsWindow());
}

// The whole way from the launcher: 注册 opens the registration window over it, the new account
// is registered and handed to the (stand-in) hall, the launcher window closes and the launcher
// ends. The hall's command line gives nothing of the password away, in the clear or scrambled:
// the hall's own reading gets it through the private hand-over.
TEST_F(RegisterWndTest, RegistrationFromTheLauncherStartsTheHallWithTheNewAccount) {
  // A hall is installed in the program directory so the launcher has something to start and
  // record.
  launcher::InstallStandInHall(m_program);
  CMainDlg launcher;
  ASSERT_TRUE(launcher.Create(0, kLauncherCaption, kLauncherStyle, 0, 0, 0, kLauncherWidth, kLauncherHeight))
      << launcher.LastError();
  launcher.ShowWindow(true);
  // Inside the registration window's modal loop the watcher fills a correct form, copies the code
  // from the verify control and clicks OK, so the whole registration happens before the launcher's
  // click returns.
  WhenOpen fill(kRegisterWindowClass, [](toolkit::CWindowBase& window) {
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"account", "newplayer"},
                                     {"nickname", "新来的玩家"},
                                     {"password", "secret-1"},
                                     {"password2", "secret-1"}}) {
      window.FindControl<CEditUI>(name)->SetText(text);
    }
    window.FindControl<CEditUI>("code")->SetText(window.FindControl<toolkit::CVerifyUI>("VF_CODE")->GetCode());
    window.GetManager().SendNotify(window.FindControl<CControlUI>("BTN_OK"), toolkit::kNotifyClick);
  });
  launcher.GetManager().SendNotify(launcher.FindControl<CControlUI>("BTN_ZHUCE"), toolkit::kNotifyClick);
  ASSERT_TRUE(fill.done);
  // The record holds a first line and then the command line; the text after the first newline is
  // the command line.
  const std::string started = launcher::HallStarted(m_program);
  ASSERT_FALSE(started.empty());
  const std::string recorded = started.substr(started.find('\n') + 1);
  // An empty result from SecretFoundIn means the password was not found in the command line in any
  // form it looks for.
  EXPECT_EQ(launcher::SecretFoundIn(recorded, u"secret-1"), "") << recorded;
  tagHallSignIn signIn;
  // Reading the command line the way the hall does must still yield a sign-in with the new account
  // and its password, delivered through the private hand-over.
  ASSERT_EQ(ReadHallArguments({recorded}, signIn), HallStart::SignIn) << recorded;
  EXPECT_EQ(signIn.account, u"newplayer");
  EXPECT_EQ(signIn.password, u"secret-1");
  EXPECT_FALSE(signIn.remember);
  EXPECT_FALSE(signIn.automatic);
  EXPECT_FALSE(launcher.IsWindow());
  // The launcher window is gone and the quit code is 0, as when the launcher ends after a sign-in.
  EXPECT_EQ(TakeQuit(), 0);
}

}  // namespace
}  // namespace zenvo::windows
