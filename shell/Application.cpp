/*
 * Tracks the most recently constructed application as the current one. Run keeps the arguments,
 * then calls InitInstance and ExitInstance.
 */
#include "shell/Application.h"

namespace zenvo {
namespace {
CApplication* g_current = nullptr;
}

CApplication::CApplication() : m_previous(g_current) { g_current = this; }

CApplication::~CApplication() {
  if (g_current == this) g_current = m_previous;
}

CApplication* CApplication::Current() { return g_current; }

int CApplication::Run(int argc, char** argv) {
  m_arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool ran = InitInstance();
  const int code = ExitInstance();
  // A failed start-up exits with ExitInstance's code, or with 1 when that code is 0.
  return ran ? code : (code != 0 ? code : 1);
}

}  // namespace zenvo
