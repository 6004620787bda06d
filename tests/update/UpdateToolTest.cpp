// zenvo-tool publish and update against the stand-in web server, both run as real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/update/UpdateFixture.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// One zenvo-tool run. exitCode stays -1 when the process cannot start or does not exit normally.
struct Result {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Runs the tool through popen with stderr dropped, reads stdout to the end before pclose, and
// splits it into lines.
Result RunTool(const std::string& arguments) {
  Result result;
  const std::string command = ProgramBinDirectory() + "/zenvo-tool " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) result.lines.push_back(line);
  return result;
}

// zenvo-devserver serving `root` on an ephemeral port, ended when the object goes.
class DevServer {
 public:
  // Forks the devserver with its stdout sent into a pipe, and asks it for ephemeral ports with
  // "0". The parent reads lines until one starts with "web ", whose rest is the base URL. If no
  // such line comes, the URL stays empty.
  explicit DevServer(const std::string& root) {
    int out[2];
    if (::pipe(out) != 0) return;
    m_pid = ::fork();
    // In the child, _exit(127) ends the process after a failed exec without running the parent's
    // destructors or exit handlers.
    if (m_pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const std::string program = ProgramBinDirectory() + "/zenvo-devserver";
      ::execl(program.c_str(), program.c_str(), "--port", "0", "--web-root", root.c_str(), "--web-port", "0",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    char line[512];
    while (in && std::fgets(line, sizeof line, in)) {
      const std::string text(line);
      if (text.rfind("web ", 0) == 0) {
        // Cuts off "web " and the line end: for "web X\n", find_last_not_of gives 4, and 4 - 3 = 1
        // keeps just "X".
        m_base = text.substr(4, text.find_last_not_of("\r\n") - 3);
        break;
      }
    }
    // The read end stays open for the object's lifetime and is closed in the destructor.
    m_output = in;
  }
  ~DevServer() {
    // SIGTERM, then waitpid, so the child is reaped before the pipe closes.
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_output) std::fclose(m_output);
  }
  const std::string& BaseUrl() const { return m_base; }

 private:
  pid_t m_pid = -1;
  FILE* m_output = nullptr;
  std::string m_base;
};

class UpdateToolTest : public UpdateFixture {};

}  // namespace

// Publishes two versions with the tool, then runs check, prepare and download as separate
// processes against the devserver. Each step's exact output and the installed file are compared.
TEST_F(UpdateToolTest, PublishThenCheckPrepareAndDownload) {
  const FileSet release = {{"Dired", "launcher"}, {"skin/main.xml", "<skin v1/>"}, {"readme.txt", "hello"}};
  Publish("plaza", "1.0.0", release);
  FileSet next = release;
  next["skin/main.xml"] = "<skin v2/>";
  Publish("plaza", "1.0.1", next);
  // version.txt lists the versions comma-separated, and the 1.0.1 folder's file list holds only
  // the changed file.
  EXPECT_EQ(FileText(web + "/update/plaza/version.txt"), "1.0.0,1.0.1");
  EXPECT_EQ(FileText(web + "/update/plaza/1_0_1/__files__.txt"), "skin/main.xml\r\n");
  // Publishing an existing version again makes the tool exit with 1.
  EXPECT_EQ(RunTool("publish --name plaza --version 1.0.1 " + program + " " + web + "/update").exitCode, 1);

  Install(release, "plaza");
  SetVersions("1.0.0");
  DevServer devserver(web);
  ASSERT_FALSE(devserver.BaseUrl().empty());
  ::setenv("ZENVO_UPDATE_URLS", (devserver.BaseUrl() + "/update").c_str(), 1);
  const std::string dir = " plaza --dir " + program;

  auto check = RunTool("update check" + dir);
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_EQ(check.lines, std::vector<std::string>{"plaza: status 3 (update needed)"});

  auto prepare = RunTool("update prepare" + dir);
  EXPECT_EQ(prepare.exitCode, 0);
  // Prepare prints one line for each file to fetch: its server path, its local path and the new
  // content's MD5.
  EXPECT_EQ(prepare.lines,
            (std::vector<std::string>{"plaza: sync 2",
                                      "plaza/1_0_1/skin/main.xml skin/main.xml " + Md5Of("<skin v2/>")}));

  auto download = RunTool("update download" + dir);
  EXPECT_EQ(download.exitCode, 0);
  EXPECT_EQ(download.lines, (std::vector<std::string>{"downloaded 1/1 skin/main.xml 10 bytes",
                                                      "installing plaza", "installed plaza 1.0.1"}));
  EXPECT_EQ(FileText(program + "/skin/main.xml"), "<skin v2/>");
  EXPECT_EQ(RunTool("update check" + dir).lines, std::vector<std::string>{"plaza: status 2 (current)"});

  // A missing program directory gives exit code 1, and an unknown action gives 2.
  EXPECT_EQ(RunTool("update check plaza --dir " + program + "/missing").exitCode, 1);
  EXPECT_EQ(RunTool("update fetch" + dir).exitCode, 2);  // no such action: wrong arguments
}
