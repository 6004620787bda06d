// The setting of the update tests: a program directory with its configuration, update server
// folders published with zenvo-tool and served over HTTP on loopback (with a request count),
// and the platform configuration and global units built on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "shell/PlatformConfig.h"
#include "tests/support/TestEnvironment.h"
#include "tests/update/LoopbackServer.h"
#include "update/GlobalUnits.h"

namespace zenvo::test {

namespace fs = std::filesystem;

using FileSet = std::map<std::string, std::string>;  // relative path → content

// The MD5 of a text, as the file lists write it.
inline std::string Md5Of(const std::string& text) {
  const std::string path = ScratchDirectory() + "/md5-probe";
  PutFile(path, text);
  return CGlobalUnits::FileMd5(path);
}

class UpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    program = FreshDirectory("program");
    web = FreshDirectory("web");
    platform::SetProgramDirectory(program);
    platform::SetCurrentDirectory(program);
    PutFile(program + "/Config.ini", "{}");
    ASSERT_TRUE(server.Start(web));
  }
  void TearDown() override {
    units.reset();
    config.reset();
    ::unsetenv("ZENVO_UPDATE_URLS");
  }

  // The update address served by `server`.
  std::string Base() const { return server.BaseUrl() + "/update"; }

  // Loads the configuration with these update addresses and creates the units.
  void Start(const std::vector<std::string>& addresses, bool settled = true) {
    std::string list;
    for (const auto& a : addresses) list += (list.empty() ? "" : ",") + a;
    ::setenv("ZENVO_UPDATE_URLS", list.c_str(), 1);
    // One registered instance of each at a time: the old ones go first.
    units.reset();
    config.reset();
    config = std::make_unique<CPlatformConfig>();
    ASSERT_TRUE(config->Load());
    units = std::make_unique<CGlobalUnits>();
    units->SetSettled(settled);
  }
  void Start() { Start({Base()}); }

  // Publishes `files` as `version` of `name` into `root` (default: the served folder) with
  // zenvo-tool, as an operator does.
  void Publish(const std::string& name, const std::string& version, const FileSet& files,
               const std::string& installer = {}, std::string root = {}) {
    if (root.empty()) root = web + "/update";
    const std::string source = FreshDirectory("source");
    for (const auto& [path, text] : files) PutFile(source + "/" + path, text);
    std::string command = ProgramBinDirectory() + "/zenvo-tool publish --name " + name + " --version " +
                          version + " " + source + " " + root;
    if (!installer.empty()) {
      PutFile(source + ".installer", installer);
      command += " --installer " + source + ".installer";
    }
    command += " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Installs `files` into the program directory, with the installed list of `name` when asked.
  void Install(const FileSet& files, const std::string& name = {}) {
    std::string list;
    for (const auto& [path, text] : files) {
      PutFile(program + "/" + path, text);
      list += path + " " + CGlobalUnits::FileMd5(program + "/" + path) + "\r\n";
    }
    if (!name.empty()) PutFile(program + "/__files/" + name + ".txt", list);
  }

  // "UserSet.ini" with the platform version and the games' versions.
  void SetVersions(const std::string& platformVersion, const std::map<std::string, std::string>& games = {}) {
    std::string text = "{\"ver\": \"" + platformVersion + "\", \"games\": [";
    bool first = true;
    for (const auto& [game, version] : games) {
      text += (first ? "" : ",") + std::string("[\"") + game + "\", \"" + version + "\"]";
      first = false;
    }
    PutFile(program + "/UserSet.ini", text + "]}");
  }

  // Gives the game `name` a stamped client executable, as an installed game has.
  void InstallGameClient(const std::string& name) {
    fs::copy_file(ProgramBinDirectory() + "/zenvo-tool", program + "/" + name,
                  fs::copy_options::overwrite_existing);
  }

  std::string program, web;
  LoopbackServer server;
  std::unique_ptr<CPlatformConfig> config;
  std::unique_ptr<CGlobalUnits> units;
};

}  // namespace zenvo::test
