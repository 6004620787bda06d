// zenvo-tool publish: lays out a new version of an update item in an update server's folder —
// the version list, the version folder with its files, the complete file list, the list of
// files changed since the previous version and, when given, the full installer.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "shell/KQEncrypt.h"
#include "tools/zenvo-tool/Subcommand.h"
#include "update/FileLists.h"
#include "update/FileUtilities.h"
#include "update/UpdateItem.h"

namespace zenvo::tool {
namespace {
namespace fs = std::filesystem;

// Shared by the help text, ParseOptions' usage error and the subcommand registration, so all three
// show the same syntax.
constexpr const char* kUsage = "--name NAME --version X.Y.Z SRC OUT [--installer FILE]";

void PrintHelp() {
  std::cout << "Usage: zenvo-tool publish " << kUsage
            << "\n\n"
               "Publishes the files below SRC as version X.Y.Z of the update item NAME (\"plaza\" for\n"
               "the hall program, a game by its client's executable name) in the update server\n"
               "folder OUT, which a web server serves as an update address:\n"
               "  OUT/NAME/version.txt              the versions, oldest first (X.Y.Z is appended)\n"
               "  OUT/NAME/X_Y_Z/...                the files\n"
               "  OUT/NAME/X_Y_Z/files.txt          every file with its MD5\n"
               "  OUT/NAME/X_Y_Z/__files__.txt      the files changed since the previous version\n"
               "  OUT/NAME/X_Y_Z/__install/NAME.exe the full installer (--installer); clients that\n"
               "                                    need any file of this version run it instead\n"
               "The version must be newer than every published one; a published version is never\n"
               "overwritten.\n";
}

// Filled by ParseOptions: source and output are the two positional words in that order, and an
// empty installer means none was given.
struct Options {
  std::string name, version, source, output, installer;
};

// A flag takes its value only when one follows it, so a trailing "--name" falls through to the
// unknown-option branch. Words not starting with "--", even "-x", count as positional. Flags and
// positionals may come in any order, but there must be exactly two positionals, a name and a
// version.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--name" && hasValue) {
      options.name = args[++i];
    } else if (a == "--version" && hasValue) {
      options.version = args[++i];
    } else if (a == "--installer" && hasValue) {
      options.installer = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2 || options.name.empty() || options.version.empty()) {
    error = std::string("Usage: zenvo-tool publish ") + kUsage;
    return false;
  }
  options.source = positional[0];
  options.output = positional[1];
  return true;
}

// Adds a character test to IsVersionText: "1.0.3" passes it, while "1.0.3-beta" is refused for its
// '-'.
bool IsPlainVersion(const std::string& version) {
  return IsVersionText(version) && std::all_of(version.begin(), version.end(),
                                               [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The files of the version's folder that the layout itself uses.
bool IsReservedPath(const std::string& path) {
  // An rfind at position 0 is a starts-with test. A source file with one of these paths would
  // collide with the generated lists or installer, so the walk refuses it.
  return path == "files.txt" || path == "__files__.txt" || path.rfind("__install/", 0) == 0;
}

// The parent folders are created first so that nested paths such as a/b/c.dll can be copied. Their
// result is unchecked, so a failure there shows up as the copy's error code. An existing target is
// overwritten.
bool CopyFile(const std::string& from, const std::string& to, std::string& error) {
  MakeDirectories(fs::path(to).parent_path().string());
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) error = "cannot copy " + from + " to " + to + ": " + ec.message();
  return !ec;
}

// Checks the arguments and the published state before writing anything, copies the files, writes
// both lists, and only then appends the version to version.txt.
int Publish(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    PrintHelp();
    return 0;
  }
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return UsageError("publish", error);
  const std::string name = UpdateItemName(options.name);
  // The name must come back from UpdateItemName unchanged. A name it would alter is refused rather
  // than published under another name.
  if (name.empty() || name != options.name) {
    return UsageError("publish",
                      "NAME must be a plain lower-case name of at most 31 characters: " + options.name);
  }
  if (!IsPlainVersion(options.version))
    return UsageError("publish", "VERSION must look like 1.0.3: " + options.version);
  std::error_code ec;
  if (!fs::is_directory(options.source, ec)) return Fail("publish", "no such folder: " + options.source);
  if (!options.installer.empty() && !fs::is_regular_file(options.installer, ec)) {
    return Fail("publish", "no such installer: " + options.installer);
  }

  const std::string itemFolder = JoinPath(options.output, name);
  const std::string versionListPath = JoinPath(itemFolder, "version.txt");
  std::string versionText;
  std::vector<std::string> versions;
  // A missing or unreadable version.txt leaves the list empty, so the item counts as having no
  // published version and no previous file list.
  if (ReadTextFile(versionListPath, versionText, kMaxVersionListBytes))
    versions = SplitVersionList(versionText);
  for (const auto& v : versions) {
    // An equal version also counts as not newer, so a listed version cannot be republished.
    if (CompareVersions(options.version, v) <= 0) {
      return Fail("publish", "version " + options.version + " is not newer than the published " + v);
    }
  }
  const std::string folder = JoinPath(itemFolder, VersionFolder(options.version));
  // This also catches a version folder that has no entry in version.txt, such as one left by a
  // publish that stopped before its last step.
  if (fs::exists(folder, ec)) return Fail("publish", "already exists: " + folder);

  // The files with their MD5, in path order.
  std::map<std::string, std::string> files;
  // A refused or unreadable file stores its reason in error and returns false. That reason is
  // reported below once the walk itself has reported success.
  bool walked = platform::WalkDirectory(options.source, [&](const std::string& relative) {
    // SafeRelativePath must accept the path unchanged. The path may also not start or end with a
    // space, because the list lines separate path and MD5 with a space.
    auto safe = SafeRelativePath(relative);
    if (!safe || *safe != relative || IsReservedPath(relative) || relative.front() == ' ' ||
        relative.back() == ' ') {
      error = "cannot publish the file " + relative;
      return false;
    }
    files[relative] = CKQEncrypt::FileDigest(JoinPath(options.source, relative));
    // An empty digest is taken as a failed read.
    if (files[relative].empty()) {
      error = "cannot read " + relative;
      return false;
    }
    return true;
  });
  if (!walked) return Fail("publish", "cannot list " + options.source);
  if (!error.empty()) return Fail("publish", error);

  // What changed since the previous version.
  std::vector<FileListEntry> previous;
  // versions.back() is the newest published version: the list is kept oldest first, and each new
  // version must be newer than all of them. If its files.txt cannot be read the publish stops,
  // because no change list could be made.
  if (!versions.empty()) {
    std::string previousText;
    const std::string previousList =
        JoinPath(JoinPath(itemFolder, VersionFolder(versions.back())), "files.txt");
    if (!ReadTextFile(previousList, previousText, kMaxFileListBytes)) {
      return Fail("publish", "cannot read the previous file list " + previousList);
    }
    previous = ParseFileList(previousText);
  }

  std::string fileList, changeList;
  std::string installerMd5;
  if (!options.installer.empty()) {
    installerMd5 = CKQEncrypt::FileDigest(options.installer);
    if (installerMd5.empty()) return Fail("publish", "cannot read " + options.installer);
    // The installer heads the change list and, unlike the file entries, carries its MD5.
    changeList += "__install/" + name + ".exe " + installerMd5 + "\r\n";
  }
  int changed = 0;
  // The map yields its paths sorted, so files.txt comes out in path order. A file counts as
  // changed when the previous list lacks it or gives another MD5. For example, previous {a.dll X,
  // b.dll Y} and now {a.dll X, c.dll Z} give a change list of just c.dll and changed = 1, because
  // vanished files are not listed.
  for (const auto& [path, md5] : files) {
    if (!CopyFile(JoinPath(options.source, path), JoinPath(folder, path), error))
      return Fail("publish", error);
    fileList += path + " " + md5 + "\r\n";
    const FileListEntry* before = FindFileListEntry(previous, path);
    if (!before || !SameMd5(before->md5, md5)) {
      changeList += path + "\r\n";
      ++changed;
    }
  }
  // The installer is copied after the item's files and made executable; the chmod result is not
  // checked.
  if (!options.installer.empty()) {
    const std::string target = JoinPath(folder, "__install/" + name + ".exe");
    if (!CopyFile(options.installer, target, error)) return Fail("publish", error);
    ::chmod(target.c_str(), 0755);
  }
  // The lists are written only after every copy has succeeded.
  if (!WriteTextFile(JoinPath(folder, "files.txt"), fileList) ||
      !WriteTextFile(JoinPath(folder, "__files__.txt"), changeList)) {
    return Fail("publish", "cannot write the lists in " + folder);
  }
  // Listed last: clients see the version only once its folder is complete.
  std::string list;
  // version.txt is rewritten whole as the versions joined by commas, with the new one last:
  // {1.0.0, 1.0.1} plus 1.0.2 gives "1.0.0,1.0.1,1.0.2".
  for (const auto& v : versions) list += v + ",";
  if (!WriteTextFile(versionListPath, list + options.version))
    return Fail("publish", "cannot write " + versionListPath);

  std::cout << "published " << name << " " << options.version << ": " << files.size() << " files, " << changed
            << " changed" << (installerMd5.empty() ? "" : ", installer " + installerMd5) << "\n";
  return 0;
}

// The initialiser's call is what adds the subcommand; the constant itself is not read.
const bool kRegistered = RegisterSubcommand(
    {"publish", kUsage, "lay out a new version of an update item in an update server's folder", Publish});

}  // namespace
}  // namespace zenvo::tool
