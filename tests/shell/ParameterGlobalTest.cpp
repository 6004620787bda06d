/*
 * Tests the hall's options. CParameterGlobal loads them from keys below the product key, brings
 * out-of-range modes back into range, and saves every value under its stored name. CParameterGame
 * keeps per-game limits under the game's own product name, and CParameterServer keeps per-room
 * passwords. GetKindParameters and GetServerParameters create an object on the first request for a
 * kind or room id and return that same object afterwards. A hot-key value packs a virtual key into
 * its low byte and modifier bits above it, which HotKeyVirtualKey and HotKeyModifiers turn into
 * the system's form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "shell/ParameterGlobal.h"

using namespace zenvo;
using zenvo::platform::SettingsStore;

namespace {

// This is the key CKQRegKey builds for the product name set in SetUp.
const std::string kProductKey = "Software\\ZenvoGame\\Halvix";

class ParameterGlobalTest : public ::testing::Test {
 protected:
  // The store is shared by the process, so each test starts with the Software tree wiped.
  void SetUp() override {
    CKQRegKey::SetProductName(u"Halvix");
    SettingsStore::Instance().DeleteKey("Software");
  }
  // Writes a DWORD below the hall's product key.
  static void Put(std::u16string_view item, std::u16string_view name, std::uint32_t value) {
    // ASSERT inside a helper returns only from Put, so a failure here is recorded while the test
    // goes on.
    CKQRegKey key;
    ASSERT_TRUE(key.OpenItem(item, true));
    ASSERT_TRUE(key.WriteDWORD(name, value));
  }
  SettingsStore& store = SettingsStore::Instance();
};

}  // namespace

TEST_F(ParameterGlobalTest, MissingKeysKeepEveryDefault) {
  // A value in a sibling of the options key must not be read, so BossHotKey keeps its default.
  Put(u"Option\\Other", u"BossHotKey", 1);  // a sibling key is not read
  CParameterGlobal parameters;
  parameters.Load();
  EXPECT_FALSE(parameters.autoLogon);
  EXPECT_TRUE(parameters.writeCookie);
  EXPECT_EQ(parameters.inviteMode, 0);
  EXPECT_EQ(parameters.messageMode, 0);
  EXPECT_EQ(parameters.actionHitAutoJoin, 3);
  EXPECT_EQ(parameters.actionLeftDoubleList, 1);
  EXPECT_TRUE(parameters.notifyUserInOut);
  EXPECT_TRUE(parameters.salienceTable);
  EXPECT_FALSE(parameters.fullScreenBrowse);
  EXPECT_TRUE(parameters.sendWhisperByEnter);
  // 635 is 0x27B: the control bit 0x200 with key 0x7B, as HotKeyTest shows.
  EXPECT_EQ(parameters.bossHotKey, 635);
  EXPECT_EQ(parameters.whisperHotKey, 122);
  EXPECT_EQ(parameters.proxyKind, 0);
  EXPECT_EQ(+parameters.proxyInfo.wProxyPort, 0);
  EXPECT_TRUE(FixedText(parameters.proxyInfo.szProxyServer).empty());
  // Load reads without creating keys, so the options key still does not exist afterwards.
  EXPECT_FALSE(store.KeyExists(kProductKey + "\\Option\\Golbal"));  // loading creates nothing
}

TEST_F(ParameterGlobalTest, LoadedModesAndProxyKindAreBroughtIntoRange) {
  struct Case {
    const char16_t* item;
    const char16_t* name;
    std::uint32_t stored;
    std::function<int(const CParameterGlobal&)> field;
    int expected;
  };
  const auto invite = [](const CParameterGlobal& p) { return p.inviteMode; };
  const auto message = [](const CParameterGlobal& p) { return p.messageMode; };
  const auto hit = [](const CParameterGlobal& p) { return p.actionHitAutoJoin; };
  const auto dbl = [](const CParameterGlobal& p) { return p.actionLeftDoubleList; };
  const auto proxy = [](const CParameterGlobal& p) { return p.proxyKind; };
  const auto sound = [](const CParameterGlobal& p) { return static_cast<int>(p.allowSound); };
  const auto boss = [](const CParameterGlobal& p) { return static_cast<int>(p.bossHotKey); };
  // Each case stores one value and names the field Load should set. InviteMode 3 and 0x101 become
  // 0, while MessageMode 5 becomes 1. ActionHitAutoJoin keeps 4 but turns 0 and 5 into 3, and
  // ActionLeftDoubleList turns 7 into 1. Any non-zero AllowSound reads as true, and ProxyType
  // keeps 3 but turns 7 into 0.
  const Case cases[] = {
      {u"Option\\Golbal", u"InviteMode", 3, invite, 0},
      {u"Option\\Golbal", u"InviteMode", 2, invite, 2},
      {u"Option\\Golbal", u"InviteMode", 0x101, invite, 0},
      {u"Option\\Golbal", u"MessageMode", 5, message, 1},
      {u"Option\\Golbal", u"MessageMode", 2, message, 2},
      {u"Option\\Golbal", u"MessageMode", 0, message, 0},
      {u"Option\\Golbal", u"ActionHitAutoJoin", 4, hit, 4},
      {u"Option\\Golbal", u"ActionHitAutoJoin", 0, hit, 3},
      {u"Option\\Golbal", u"ActionHitAutoJoin", 5, hit, 3},
      {u"Option\\Golbal", u"ActionLeftDoubleList", 2, dbl, 2},
      {u"Option\\Golbal", u"ActionLeftDoubleList", 7, dbl, 1},
      {u"Option\\Golbal", u"AllowSound", 0, sound, 0},
      {u"Option\\Golbal", u"AllowSound", 9, sound, 1},
      {u"Option\\Golbal", u"BossHotKey", 0x0541, boss, 0x0541},
      {u"Option\\ProxyServer", u"ProxyType", 7, proxy, 0},
      {u"Option\\ProxyServer", u"ProxyType", 3, proxy, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name) + " = " + std::to_string(c.stored));
    // Each case starts from an empty store, so only its own value is present.
    store.DeleteKey("Software");
    Put(c.item, c.name, c.stored);
    CParameterGlobal parameters;
    parameters.Load();
    EXPECT_EQ(c.field(parameters), c.expected);
  }
}

TEST_F(ParameterGlobalTest, AValueOfTheWrongTypeKeepsTheDefault) {
  CKQRegKey key;
  ASSERT_TRUE(key.OpenItem(u"Option\\Golbal", true));
  // A text stored under a number's name is skipped, keeping BossHotKey at 635, while
  // WhisperHotKey, stored as a DWORD, loads.
  ASSERT_TRUE(key.WriteString(u"BossHotKey", u"1"));
  ASSERT_TRUE(key.WriteDWORD(u"WhisperHotKey", 0x17B));
  CParameterGlobal parameters;
  parameters.Load();
  EXPECT_EQ(parameters.bossHotKey, 635);
  EXPECT_EQ(parameters.whisperHotKey, 0x17B);
}

TEST_F(ParameterGlobalTest, SaveWritesEveryValueUnderItsSystemNameAndLoadsBack) {
  {
    CParameterGlobal parameters;
    parameters.autoLogon = true;
    parameters.writeCookie = false;
    parameters.inviteMode = 2;
    parameters.messageMode = 2;
    parameters.actionHitAutoJoin = 4;
    parameters.actionLeftDoubleList = 0;
    parameters.limitDetest = true;
    parameters.fullScreenBrowse = true;
    parameters.salienceTable = false;
    parameters.autoSitDown = false;
    // Packs the Alt bit with virtual key 0x51.
    parameters.bossHotKey = kHotKeyAlt | 0x51;
    parameters.chatTX = 0xFFEEDDCC;
    parameters.whisperTX = 0x00112233;
    parameters.proxyKind = 2;
    parameters.proxyInfo.wProxyPort = 1080;
    SetFixedText(parameters.proxyInfo.szUserName, u"代理用户");
    SetFixedText(parameters.proxyInfo.szPassword, u"proxy-secret");
    SetFixedText(parameters.proxyInfo.szProxyServer, u"proxy.example");
    // Kind 200 takes the product name LandLord, so its limits are saved below that product, not
    // below the hall's.
    CParameterGame* game = parameters.GetKindParameters(200, u"LandLord.exe");
    ASSERT_NE(game, nullptr);
    game->limitGameScore = true;
    game->minGameScore = -5000;
    game->maxFleeRate = 1200;
    // The saving object is destroyed at the end of this block, so what follows sees only the
    // store.
    EXPECT_TRUE(parameters.Save());
  }

  // The names are the system's own, spelling included.
  const auto names = [&](const std::string& key) {
    std::vector<std::string> list;
    for (const auto& v : store.Values(kProductKey + "\\" + key)) list.push_back(v.name);
    std::sort(list.begin(), list.end());
    return list;
  };
  // The names are sorted before the compare because the order Values returns is not relied on.
  EXPECT_EQ(names("Option\\Interface"), (std::vector<std::string>{"FullScreenBrowse", "SalienceTable"}));
  EXPECT_EQ(names("Option\\Golbal"),
            (std::vector<std::string>{
                "ActionHitAutoJoin",  "ActionLeftDoubleList", "AllowBackMusic",  "AllowSound",
                "AutoShowWhisper",    "AutoSitDown",          "BossHotKey",      "ChatTX",
                "InviteMode",         "LimitDetest",          "LimitSameIP",     "LogonAuto",
                "MessageMode",        "NotifyFriendCome",     "NotifyUserInOut", "SaveWhisperChat",
                "SendWhisperByEnter", "WhisperHotKey",        "WhisperTX",       "WriteCookie"}));
  EXPECT_EQ(names("Option\\ProxyServer"),
            (std::vector<std::string>{"Password", "ProxyPort", "ProxyServer", "ProxyType", "UserName"}));
  EXPECT_EQ(store.ReadText(kProductKey + "\\Option\\ProxyServer", "UserName"), "代理用户");
  const auto storedPassword = store.ReadText(kProductKey + "\\Option\\ProxyServer", "Password");
  ASSERT_TRUE(storedPassword);
  // The proxy password is stored scrambled, so the clear text is nowhere in it.
  EXPECT_EQ(storedPassword->find("secret"), std::string::npos);
  // -5000 is stored as its 32-bit two's complement, 2^32 − 5000 = 0xFFFFEC78.
  EXPECT_EQ(store.ReadNumber("Software\\ZenvoGame\\LandLord\\ServerOption", "MinGameScore"), 0xFFFFEC78u);

  CParameterGlobal loaded;
  loaded.Load();
  EXPECT_TRUE(loaded.autoLogon);
  EXPECT_FALSE(loaded.writeCookie);
  EXPECT_EQ(loaded.inviteMode, 2);
  EXPECT_EQ(loaded.messageMode, 2);
  EXPECT_EQ(loaded.actionHitAutoJoin, 4);
  EXPECT_EQ(loaded.actionLeftDoubleList, 0);
  EXPECT_TRUE(loaded.limitDetest);
  EXPECT_TRUE(loaded.fullScreenBrowse);
  EXPECT_FALSE(loaded.salienceTable);
  EXPECT_FALSE(loaded.autoSitDown);
  // allowSound was never set but loads as true, because its default was saved and read back.
  EXPECT_TRUE(loaded.allowSound);
  EXPECT_EQ(loaded.bossHotKey, kHotKeyAlt | 0x51);
  EXPECT_EQ(loaded.chatTX, 0xFFEEDDCCu);
  EXPECT_EQ(loaded.whisperTX, 0x00112233u);
  EXPECT_EQ(loaded.proxyKind, 2);
  EXPECT_EQ(loaded.proxyInfo.wProxyPort, 1080);
  EXPECT_EQ(FixedText(loaded.proxyInfo.szUserName), u"代理用户");
  EXPECT_EQ(FixedText(loaded.proxyInfo.szPassword), u"proxy-secret");
  EXPECT_EQ(FixedText(loaded.proxyInfo.szProxyServer), u"proxy.example");
  const CParameterGame* game = loaded.GetKindParameters(200, u"LandLord.exe");
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->limitGameScore);
  EXPECT_EQ(game->minGameScore, -5000);
  EXPECT_EQ(game->maxFleeRate, 1200);
  // maxGameScore was never set and keeps 2147483647, the largest 32-bit signed value.
  EXPECT_EQ(game->maxGameScore, 2147483647);
}

TEST_F(ParameterGlobalTest, ProxyTextsAreReadWithinTheirWidth) {
  CKQRegKey key;
  ASSERT_TRUE(key.OpenItem(u"Option\\ProxyServer", true));
  // 31 characters plus a zero fit the 32-cell field. The 32-character user name does not fit, so
  // it reads as empty and overwrites "before".
  ASSERT_TRUE(key.WriteString(u"ProxyServer", std::u16string(31, u'h')));
  ASSERT_TRUE(key.WriteString(u"UserName", std::u16string(32, u'u')));  // no room for its zero
  ASSERT_TRUE(key.WriteString(u"Password", u"stored in the clear"));    // does not unscramble
  CParameterGlobal parameters;
  SetFixedText(parameters.proxyInfo.szUserName, u"before");
  parameters.Load();
  EXPECT_EQ(FixedText(parameters.proxyInfo.szProxyServer), std::u16string(31, u'h'));
  EXPECT_TRUE(FixedText(parameters.proxyInfo.szUserName).empty());
  EXPECT_TRUE(FixedText(parameters.proxyInfo.szPassword).empty());
}

// The product name is the text before the first dot, kept to 15 characters. Any path separator
// gives an empty name, so a catalogue name cannot point into another key.
TEST(ParameterGameTest, ProductNameIsTheExecutableNameBeforeItsExtension) {
  struct Case {
    const char16_t* processName;
    const char16_t* product;
  };
  const Case cases[] = {
      {u"LandLord.exe", u"LandLord"},
      {u"ABCDEFGHIJKLMNOPQ.exe", u"ABCDEFGHIJKLMNO"},  // 17 characters keep the first 15
      {u"NoExtension", u"NoExtension"},
      {u"斗地主.exe", u"斗地主"},
      {u"game.v2.exe", u"game"},
      {u".exe", u""},
      {u"", u""},
      {u"..\\Halvix.exe", u""},  // a name from the catalogue never reaches another key
      {u"a/b.exe", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CParameterGame(c.processName).ProductName(), c.product) << platform::Utf16ToUtf8(c.processName);
  }
}

TEST_F(ParameterGlobalTest, GameParametersLiveUnderTheGamesOwnProductName) {
  CKQRegKey key;
  ASSERT_TRUE(key.OpenProductItem(u"ABCDEFGHIJKLMNO", u"ServerOption", true));
  // 0x12345 keeps only its low 16 bits, 0x2345.
  ASSERT_TRUE(key.WriteDWORD(u"MinWinRate", 0x12345));  // 16 bits are kept
  ASSERT_TRUE(key.WriteDWORD(u"LimitWinRate", 7));
  ASSERT_TRUE(key.WriteDWORD(u"MaxGameScore", 100000));

  CParameterGlobal parameters;
  CParameterGame* game = parameters.GetKindParameters(300, u"ABCDEFGHIJKLMNOPQ.exe");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->minWinRate, 0x2345);
  EXPECT_TRUE(game->limitWinRate);
  EXPECT_EQ(game->maxGameScore, 100000);
  // Values not stored keep their defaults: minGameScore −2147483646, maxFleeRate 5000 and
  // limitFleeRate false.
  EXPECT_EQ(game->minGameScore, -2147483646);
  EXPECT_EQ(game->maxFleeRate, 5000);
  EXPECT_FALSE(game->limitFleeRate);
  // Found again by its kind, whatever name is given then.
  EXPECT_EQ(parameters.GetKindParameters(300, u"Other.exe"), game);
  EXPECT_NE(parameters.GetKindParameters(301, u"ABCDEFGHIJKLMNOPQ.exe"), game);

  // A kind whose name cannot name a key keeps its defaults and stores nothing.
  CParameterGame* unnamed = parameters.GetKindParameters(302, u"..\\Halvix.exe");
  ASSERT_NE(unnamed, nullptr);
  unnamed->limitWinRate = true;
  // The unnamed kind's own Save fails, yet the global Save still succeeds. Nothing is written
  // under a bare ServerOption or below the hall's product key.
  EXPECT_FALSE(unnamed->Save());
  EXPECT_TRUE(parameters.Save());
  EXPECT_FALSE(store.KeyExists("Software\\ZenvoGame\\ServerOption"));
  EXPECT_FALSE(store.KeyExists(kProductKey + "\\ServerOption"));
}

TEST(ParameterServerTest, RoomParametersAreCreatedZeroedAndKept) {
  CParameterGlobal parameters;
  // A room's parameters are created on the first request with every field zero.
  CParameterServer* room = parameters.GetServerParameters(12);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->usePassword, 0);
  EXPECT_TRUE(room->Password().empty());
  EXPECT_TRUE(
      std::all_of(std::begin(room->password), std::end(room->password), [](char16_t c) { return c == 0; }));
  room->usePassword = 1;
  // SetPassword keeps only the first 32 of the 40 characters.
  room->SetPassword(std::u16string(40, u'p'));
  EXPECT_EQ(room->Password(), std::u16string(32, u'p'));
  EXPECT_EQ(parameters.GetServerParameters(12), room);
  EXPECT_NE(parameters.GetServerParameters(13), room);
  // A different room id gets its own zeroed object.
  EXPECT_EQ(parameters.GetServerParameters(13)->usePassword, 0);
}

TEST(HotKeyTest, ModifierBitsBecomeTheSystemsFlags) {
  struct Case {
    std::uint16_t value;
    std::uint32_t virtualKey;
    std::uint32_t modifiers;
  };
  const Case cases[] = {
      {635, 0x7B, kModControl},  // Ctrl + F12
      {122, 0x7A, 0},            // F11
      {0x0141, 0x41, kModShift},
      {0x0441, 0x41, kModAlt},
      {0x0741, 0x41, kModShift | kModControl | kModAlt},
      {0x0841, 0x41, 0},  // bits above Alt carry nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HotKeyVirtualKey(c.value), c.virtualKey) << c.value;
    EXPECT_EQ(HotKeyModifiers(c.value), c.modifiers) << c.value;
  }
  // The system flags run Alt 1, Control 2, Shift 4, the reverse of the packed bits Shift 0x100,
  // Control 0x200 and Alt 0x400.
  static_assert(kModShift == 4 && kModControl == 2 && kModAlt == 1);
}
