/*
 * Keeps the two process-wide flags in atomics, so setting and reading them from different threads
 * needs no lock; both start false.
 */
#include "catalog/HallFlags.h"

#include <atomic>

namespace zenvo {

namespace {
std::atomic<bool> g_restartLauncher{false};
std::atomic<bool> g_clearAutoLogon{false};
}  // namespace

void SetRestartLauncher(bool restart) {
  g_restartLauncher = restart;
}
bool IsRestartLauncher() {
  return g_restartLauncher.load();
}
void SetClearAutoLogon(bool clear) {
  g_clearAutoLogon = clear;
}
bool IsClearAutoLogon() {
  return g_clearAutoLogon.load();
}

}  // namespace zenvo
