// Isolation for every test process: a private runtime folder, settings store and scratch
// folder under one temporary folder that is removed at exit.
#pragma once

#include <string>
#include <vector>

namespace zenvo::test {

// The test process's scratch folder (created on first use).
const std::string& ScratchDirectory();
// Sets ZENVO_RUNTIME_DIR and ZENVO_SETTINGS_DB below the scratch folder. Child processes
// started afterwards share them.
void IsolateProcess();
// Folder of the test programs and helpers ($ZENVO_TEST_BIN_DIR, else the test's own folder).
std::string TestBinDirectory();
// Folder of the project's programs (zenvo-tool, zenvo-devserver, …): $ZENVO_BIN_DIR, else
// "bin" beside the test programs' folder.
std::string ProgramBinDirectory();
// The source tree (for skins and sample files).
std::string SourceDirectory();

// A new empty folder below the scratch folder, named after `name` and a running number.
std::string FreshDirectory(const std::string& name);
// Writes `text` to `path` (replacing it), creating its folder first.
void PutFile(const std::string& path, const std::string& text);
// The whole content of a file; empty when it cannot be read.
std::string FileText(const std::string& path);

// `word` quoted for the shell.
std::string ShellQuote(const std::string& word);

// A program of ProgramBinDirectory() run to its end, with `input` on its standard input when
// given; its standard output is captured (also as lines), its standard error dropped.
struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::vector<std::string> lines;
};
ProgramResult RunProgram(const std::string& name, const std::vector<std::string>& args,
                         const std::string& input = {});

}  // namespace zenvo::test
