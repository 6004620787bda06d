// A second process for the platform tests: owns windows, mutexes and settings as told on
// its command line, so that the tests can check what crosses between processes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/NamedMutex.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

using namespace zenvo::platform;

namespace {

// Answers copy-data kind 1 with 1000 + size; kind 2 first sends the block back to the sender
// as kind 3 and answers with that result + 1; user message 5 answers 2 * wParam.
LResult PeerHandler(std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCopyData) {
    auto* record = reinterpret_cast<const CopyData*>(lParam);
    if (record->kind == 1) return 1000 + record->size;
    if (record->kind == 2)
      return SendCopyData(static_cast<WindowHandle>(wParam), 0, 3, record->data, record->size) + 1;
    return -1;
  }
  if (message == kWmUser + 5) return static_cast<LResult>(wParam * 2);
  if (message == kWmClose) PostQuit(0);
  return 0;
}

int PingPong(const char* own, const char* target, int count) {
  MessageWindow window(own, "pingpong", PeerHandler);
  WindowHandle peer = 0;
  if (!PumpUntil([&] { return (peer = FindWindow(target)) != 0; }, 10000)) return 3;
  int wrong = 0;
  for (int i = 0; i < count; ++i) {
    std::string block(static_cast<size_t>(i % 97), 'x');
    if (SendCopyData(peer, window.Handle(), 1, block.data(), static_cast<std::uint32_t>(block.size())) !=
        static_cast<LResult>(1000 + block.size()))
      ++wrong;
  }
  RunMessageLoop();  // until the test closes us
  return wrong == 0 ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "window" && argc >= 4) {
    MessageWindow window(argv[2], argv[3], PeerHandler);
    return RunMessageLoop();
  }
  if (mode == "pingpong" && argc >= 5) return PingPong(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "mutex" && argc >= 3) {
    NamedMutex mutex;
    if (!mutex.Create(argv[2]) || !mutex.TryLock()) return 5;
    MessageWindow window("MutexHolder", argv[2], PeerHandler);
    return RunMessageLoop();
  }
  if (mode == "settings") {
    // Writes numbered keys for ever; the test kills it in the middle of a write.
    auto& store = SettingsStore::Instance();
    for (std::uint32_t i = 1;; ++i) {
      std::string key = "Software\\Crash\\Items\\" + std::to_string(i);
      if (!store.CreateKey(key) || !store.WriteNumber(key, "Value", i) ||
          !store.WriteText("Software\\Crash", "Counter", std::to_string(i)))
        return 6;
    }
  }
  if (mode == "secret" && argc >= 4) {
    // secret write KEY NAME TEXT | read KEY NAME | settings KEY NAME | forget KEY: prints where
    // secrets are kept ("service" or "settings") and then what was read, "-" for nothing.
    const std::string action = argv[2], key = argv[3];
    const char* name = argc >= 5 ? argv[4] : "";
    std::printf("%s\n", SecretStore::UsesSecretService() ? "service" : "settings");
    auto show = [](const std::optional<std::string>& text) { std::printf("%s\n", text ? text->c_str() : "-"); };
    if (action == "write" && argc >= 6)
      return SettingsStore::Instance().CreateKey(key) && SecretStore::Write(key, name, argv[5]) ? 0 : 6;
    if (action == "read") show(SecretStore::Read(key, name));
    else if (action == "settings") show(SettingsStore::Instance().ReadText(key, name));
    else if (action == "forget") SecretStore::DeleteBelow(key);
    else return 2;
    return 0;
  }
  if (mode == "exit" && argc >= 3) return std::atoi(argv[2]);
  if (mode == "sleep" && argc >= 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  return 2;
}
