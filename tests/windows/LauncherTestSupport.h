// What the launcher tests share: a fresh program directory with the launcher's pictures, files
// written and read whole, the stand-in hall (the startup peer, which records its command line as
// "Halvix.started"), update items published with zenvo-tool, the saved accounts of the hall and
// the look for a password in what other processes can read of a started program.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "tests/support/TestEnvironment.h"
#include "update/GlobalUnits.h"

namespace zenvo::test::launcher {

namespace fs = std::filesystem;

// The skin pieces the launcher draws with: the theme, its own pictures, the common ones and the
// message box.
inline void CopyLauncherSkin(const std::string& program) {
  const std::string source = SourceDirectory() + "/skin";
  fs::create_directories(program + "/skin");
  for (const char* file : {"theme.xml", "MessageBox.xml"}) {
    fs::copy_file(source + "/" + file, program + "/skin/" + file, fs::copy_options::overwrite_existing);
  }
  for (const char* folder : {"launcher", "common", "dialog", "logo"}) {
    fs::copy(source + "/" + folder, program + "/skin/" + folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// The stand-in hall: records "<argument count>\n<arguments>" in "Halvix.started" beside itself.
inline void InstallStandInHall(const std::string& program) {
  fs::copy_file(TestBinDirectory() + "/startup_peer", program + "/Halvix.exe",
                fs::copy_options::overwrite_existing);
}

// What the stand-in hall recorded; empty when it has not run (waits a little for it).
inline std::string HallStarted(const std::string& program) {
  const std::string path = program + "/Halvix.started";
  platform::PumpUntil([&] { return fs::exists(path) && fs::file_size(path) > 0; }, 10000);
  return FileText(path);
}

// What `text` (a command line or an environment as /proc shows it) gives away of `password`:
// the password itself, its scrambled form, or a JSON member that unscrambles to it. Empty when
// nothing.
inline std::string SecretFoundIn(const std::string& text, const std::u16string& password) {
  if (text.find(platform::Utf16ToUtf8(password)) != std::string::npos) return "the password in the clear";
  std::u16string scrambled;
  if (CKQEncrypt::Scramble(password, scrambled, CKQRegKey::kScrambledCapacity) &&
      text.find(platform::Utf16ToUtf8(scrambled)) != std::string::npos) {
    return "the scrambled password";
  }
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::size_t start = text.find('{'); start != std::string::npos; start = text.find('{', start + 1)) {
    const std::size_t end = text.find('}', start);
    if (end == std::string::npos) break;
    Json::Value root;
    if (!reader->parse(text.data() + start, text.data() + end + 1, &root, nullptr) || !root.isObject())
      continue;
    for (const std::string& name : root.getMemberNames()) {
      if (root[name].isString() && UnscrambleHandOverPassword(root[name].asString()) == password)
        return "\"" + name + "\", which unscrambles to the password";
    }
  }
  return {};
}

using FileSet = std::map<std::string, std::string>;  // relative path → content

// Publishes `files` as `version` of `name` below `updateRoot`, as an operator does.
inline void Publish(const std::string& updateRoot, const std::string& name, const std::string& version,
                    const FileSet& files) {
  const std::string source = FreshDirectory("source");
  for (const auto& [path, text] : files) PutFile(source + "/" + path, text);
  const std::string command = ProgramBinDirectory() + "/zenvo-tool publish --name " + name + " --version " +
                              version + " " + source + " " + updateRoot + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Installs `files` into the program directory with the installed file list of `name`, and
// records `version` as the platform version.
inline void Install(const std::string& program, const std::string& name, const FileSet& files,
                    const std::string& version) {
  std::string list;
  for (const auto& [path, text] : files) {
    PutFile(program + "/" + path, text);
    list += path + " " + CGlobalUnits::FileMd5(program + "/" + path) + "\r\n";
  }
  PutFile(program + "/__files/" + name + ".txt", list);
  PutFile(program + "/UserSet.ini", "{\"ver\": \"" + version + "\", \"games\": []}");
}

// The hall's remembered accounts ("Software\ZenvoGame\Halvix\UserInfo").
inline void ForgetAllAccounts() {
  CKQRegKey product;
  if (product.OpenProductItem(u"Halvix", u"", false)) product.DeleteKey(u"UserInfo");
}

inline void RememberAccount(std::uint32_t userId, const std::u16string& account,
                            const std::u16string& password, bool automatic, bool last) {
  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenProductItem(u"Halvix", u"UserInfo", true));
  if (last) {
    ASSERT_TRUE(userInfo.WriteDWORD(u"LastUserID", userId));
  }
  CKQRegKey user = userInfo.CreateSubKey(platform::Utf8ToUtf16(std::to_string(userId)));
  ASSERT_TRUE(user);
  ASSERT_TRUE(user.WriteString(u"UserAccount", account));
  if (password.empty()) {
    ASSERT_TRUE(user.WriteString(u"UserPassword", u""));
  } else {
    ASSERT_TRUE(user.WriteScrambledString(u"UserPassword", password));
  }
  ASSERT_TRUE(user.WriteDWORD(u"LogonAuto", automatic ? 1 : 0));
}

inline bool AccountKeyExists(std::uint32_t userId) {
  CKQRegKey userInfo;
  if (!userInfo.OpenProductItem(u"Halvix", u"UserInfo", false)) return false;
  return static_cast<bool>(userInfo.OpenSubKey(platform::Utf8ToUtf16(std::to_string(userId))));
}

}  // namespace zenvo::test::launcher
