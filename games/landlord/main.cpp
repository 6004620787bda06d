// ZenvoStreamLandlord: the game client of 视频斗地主 rooms. The hall starts it as
// "ZenvoStreamLandlord.exe <hall channel id>" in the program directory, when the service has
// seated the player; it speaks to the hall through the Conduix channel only.
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "games/landlord/LandlordChannel.h"
#include "games/landlord/LandlordWindow.h"

namespace {

constexpr char kUsage[] =
    "Usage: ZenvoStreamLandlord <hall channel id>\n"
    "\n"
    "The game client of 视频斗地主 rooms. The game hall starts it when the player takes a seat at\n"
    "a 视频斗地主 table; it cannot be played on its own.\n"
    "\n"
    "Environment:\n"
    "  ZENVO_GAME_AUTOPLAY=1            bid and play every turn with the computer player\n"
    "  ZENVO_GAME_AUTOPLAY_DELAY_MS=N   pause before each automatic action (default 300)\n"
    "  ZENVO_GAME_AUTOPLAY_GAMES=N      hands to play before it stops getting ready (default 1)\n"
    "  ZENVO_SNAPSHOT_DIR=FOLDER        save the window as ZenvoStreamLandlord-game.png after each\n"
    "                                   change and as ZenvoStreamLandlord-result.png after a hand\n";

// A message for the player; on a display without a screen it goes to standard error only.
void Complain(const QString& text) {
  std::fprintf(stderr, "ZenvoStreamLandlord: %s\n", text.toUtf8().constData());
  const QString platform = QGuiApplication::platformName();
  if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
    QMessageBox::warning(nullptr, QStringLiteral("视频斗地主"), text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }

  QApplication app(argc, argv);
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  QApplication::setFont(font);

  using namespace zenvo::games::landlord;
  const std::int32_t hall = LandlordChannel::HallIdFromArguments(argc, argv);
  if (hall == 0) {
    Complain(QStringLiteral("请从游戏大厅进入游戏。"));
    return 1;
  }

  LandlordWindow* window = nullptr;
  LandlordChannel channel([&window](std::int32_t type, std::span<const std::uint8_t> payload) {
    if (window != nullptr) window->OnRecord(type, payload);
  });
  LandlordWindow shown(ClientOptions::FromEnvironment(),
                       [&channel](std::int32_t type, std::span<const std::uint8_t> payload) {
                         return channel.Send(type, payload);
                       });
  window = &shown;
  shown.show();
  if (!channel.Connect(hall)) {
    Complain(QStringLiteral("无法连接到游戏大厅，请从游戏大厅重新进入游戏。"));
    return 1;
  }
  const int code = app.exec();
  window = nullptr;
  channel.Shutdown();
  return code;
}
