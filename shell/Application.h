// The application-object model: the launcher (CPlazaApp) and the hall (CHalvixApp) are both
// static objects in every process. The one constructed last is the running application; the
// process-wide objects they own (configuration, user record, …) are those of the one
// constructed first, since each registers itself only when none is registered yet.
// A program chooses its running application by the order in which it defines them.
#pragma once

#include <string>
#include <vector>

namespace zenvo {

class CApplication {
 public:
  CApplication();
  virtual ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // The running application: the one constructed last that still exists.
  static CApplication* Current();

  // Start-up; runs the message loop itself and returns whether it ran. False ends the
  // process quietly.
  virtual bool InitInstance() = 0;
  // Tidying up after InitInstance, whatever it returned; the process's exit code.
  virtual int ExitInstance() { return 0; }

  // Keeps the command line, runs InitInstance and ExitInstance.
  int Run(int argc, char** argv);
  // The arguments after the program name.
  const std::vector<std::string>& Arguments() const { return m_arguments; }

 private:
  CApplication* m_previous;
  std::vector<std::string> m_arguments;
};

}  // namespace zenvo
