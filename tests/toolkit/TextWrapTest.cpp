// Wrapping the plain text of multi-line labels: every line fits, and no character stands alone
// on a paragraph's last line when a slightly narrower layout of as many lines avoids it.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit::detail {
namespace {

QFont TestFont() {
  QFont font("WenQuanYi Micro Hei");
  font.setPixelSize(13);
  return font;
}

int Advance(const QString& text) {
  return QFontMetrics(TestFont()).horizontalAdvance(text);
}

TEST(TextWrapTest, ALastLineOfOneCharacterTakesAnotherFromTheLineBefore) {
  struct Case {
    QString text;
    QString firstLineAtWidth;  // the width is this line's advance plus one pixel
    QStringList lines;
  };
  const Case cases[] = {
      // Plain wrapping would leave "心" (and "您") alone on the last line.
      {QStringLiteral("欢迎来到Zenvo游戏中心"),
       QStringLiteral("欢迎来到Zenvo游戏中"),
       {QStringLiteral("欢迎来到Zenvo游戏"), QStringLiteral("中心")}},
      {QStringLiteral("帐号不存在或者密码输入有误，请查证后再次尝试登录，谢谢您"),
       QStringLiteral("帐号不存在或者密码输入有误，请查证后再次尝试登录，谢谢"),
       {QStringLiteral("帐号不存在或者密码输入有误，请查证后再次尝试登录，谢"), QStringLiteral("谢您")}},
      // Two characters on the last line already: nothing moves.
      {QStringLiteral("连续签到七天，再送金币大礼包"),
       QStringLiteral("连续签到七天，再送金币大"),
       {QStringLiteral("连续签到七天，再送金币大"), QStringLiteral("礼包")}},
      // Each paragraph on its own; a short one stays one line.
      {QStringLiteral("系统公告\n欢迎来到Zenvo游戏中心"),
       QStringLiteral("欢迎来到Zenvo游戏中"),
       {QStringLiteral("系统公告"), QStringLiteral("欢迎来到Zenvo游戏"), QStringLiteral("中心")}},
      // A single character per line cannot be helped without a further line.
      {QStringLiteral("好的"), QStringLiteral("好"), {QStringLiteral("好"), QStringLiteral("的")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const int width = Advance(c.firstLineAtWidth) + 1;
    const QStringList lines = WrapLines(c.text, TestFont(), width);
    EXPECT_EQ(lines, c.lines);
    for (const QString& line : lines) EXPECT_LE(Advance(line.trimmed()), width) << line.toStdString();
  }
}

TEST(TextWrapTest, TextThatFitsStaysOneLineAndNothingIsLost) {
  const QString text = QStringLiteral("帐号不存在或者密码输入有误，请查证后再次尝试登录！");
  EXPECT_EQ(WrapLines(text, TestFont(), Advance(text) + 2), QStringList{text});
  for (const int width : {60, 120, 200, 300}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(WrapLines(text, TestFont(), width).join(QString()), text);
  }
  EXPECT_TRUE(WrapLines(text, TestFont(), 0).isEmpty());
}

}  // namespace
}  // namespace zenvo::toolkit::detail
