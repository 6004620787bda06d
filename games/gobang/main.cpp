// ZenvoGobang: the game client of 五子棋 rooms. The hall starts it as
// "ZenvoGobang /Transmittal:<hall window>" in the program directory.
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "games/gobang/GobangWindow.h"
#include "platform/MessageLoop.h"

namespace {

// Help text printed by --help or -h; it lists the environment settings that GobangWindow reads
// through ClientOptions::FromEnvironment.
constexpr char kUsage[] =
    "Usage: ZenvoGobang /Transmittal:<hall window>\n"
    "\n"
    "The game client of 五子棋 (gobang) rooms. The game hall starts it when the player takes a\n"
    "seat at a 五子棋 table; it cannot be played on its own.\n"
    "\n"
    "Environment:\n"
    "  ZENVO_GAME_AUTOPLAY=1            get ready and play every move with the computer player\n"
    "  ZENVO_GAME_AUTOPLAY_DELAY_MS=N   pause before each automatic action (default 300)\n"
    "  ZENVO_GAME_AUTOPLAY_GAMES=N      games to play before it stops getting ready (default 1)\n"
    "  ZENVO_SNAPSHOT_DIR=FOLDER        save the window as ZenvoGobang-game.png after each move\n"
    "                                   and as ZenvoGobang-result.png when a game ends\n";

// A message for the player; on a display without a screen it goes to standard error only.
void Complain(const QString& text) {
  // The text always goes to standard error, so it is still recorded when no dialog can be shown.
  std::fprintf(stderr, "ZenvoGobang: %s\n", text.toUtf8().constData());
  const QString platform = QGuiApplication::platformName();
  // The offscreen and minimal platforms have no screen, so a modal box there would block with
  // nobody to close it.
  if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
    QMessageBox::warning(nullptr, QStringLiteral("五子棋"), text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Help is handled before QApplication is built, so it works without any display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }

  QApplication app(argc, argv);
  zenvo::platform::InitApplication(argc, argv);
  QFont font = QApplication::font();
  // The family list is a fallback chain for the Chinese text: the first installed family is used.
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  QApplication::setFont(font);

  using zenvo::games::CGameChannel;
  // FindTransmittal gives 0 when no argument parses, which means the program was not started by
  // the hall.
  const auto hall = CGameChannel::FindTransmittal(argc, argv);
  if (hall == 0) {
    Complain(QStringLiteral("请从游戏大厅进入游戏。"));
    return 1;
  }

  // The window exists and is shown before Connect, because Connect registers at once and the hall
  // may start sending configuration right away.
  zenvo::games::gobang::GobangWindow window(zenvo::games::gobang::ClientOptions::FromEnvironment());
  window.show();
  if (!window.Channel().Connect(hall)) {
    Complain(QStringLiteral("无法连接到游戏大厅，请从游戏大厅重新进入游戏。"));
    return 1;
  }
  // RunMessageLoop drives the event loop in place of app.exec().
  return zenvo::platform::RunMessageLoop();
}
