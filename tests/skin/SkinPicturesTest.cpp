// Every picture that skin/theme.xml and docs/skin-pictures.md name exists in the skin folder,
// loads, has the documented size, and every source rectangle and nine-slice corner cut from it
// lies inside it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <set>

namespace {

const QString kSource = QStringLiteral(ZENVO_SOURCE_DIR);

QString ReadText(const QString& relative) {
  QFile f(kSource + QLatin1Char('/') + relative);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.read(4 * 1024 * 1024));
}

QImage LoadSkinPicture(QString path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QImage(kSource + QStringLiteral("/skin/") + path);
}

// Checks every image text in `text`: bare picture names and file='…' with its source and corner.
void CheckImageTexts(const QString& what, const QString& text) {
  SCOPED_TRACE(what.toStdString());
  ASSERT_FALSE(text.isEmpty());
  static const QRegularExpression kBare(QStringLiteral(R"re(image="([^"'= ]+\.(?:png|jpg))")re"));
  static const QRegularExpression kFile(QStringLiteral(R"re(file='([^']+)'((?: \w+='[^']*')*))re"));
  static const QRegularExpression kRect(QStringLiteral(R"re((source|corner)='(\d+),(\d+),(\d+),(\d+)')re"));
  int checked = 0;
  for (auto it = kBare.globalMatch(text); it.hasNext();) {
    const QString file = it.next().captured(1);
    EXPECT_FALSE(LoadSkinPicture(file).isNull()) << "missing picture " << file.toStdString();
    ++checked;
  }
  for (auto it = kFile.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const QString file = m.captured(1);
    if (file.contains(QLatin1Char('%'))) continue;  // a pattern the window fills in
    const QImage img = LoadSkinPicture(file);
    ++checked;
    if (img.isNull()) {
      ADD_FAILURE() << "missing picture " << file.toStdString();
      continue;
    }
    QRect source = img.rect();
    int corner[4] = {0, 0, 0, 0};
    for (auto r = kRect.globalMatch(m.captured(2)); r.hasNext();) {
      const auto rm = r.next();
      const int v[4] = {rm.captured(2).toInt(), rm.captured(3).toInt(), rm.captured(4).toInt(),
                        rm.captured(5).toInt()};
      if (rm.captured(1) == QLatin1String("source")) {
        source = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
      } else {
        std::copy(v, v + 4, corner);
      }
    }
    EXPECT_TRUE(!source.isEmpty() && img.rect().contains(source))
        << file.toStdString() << ": source outside the " << img.width() << "x" << img.height()
        << " picture in " << m.captured(0).toStdString();
    EXPECT_LE(corner[0] + corner[2], source.width()) << m.captured(0).toStdString();
    EXPECT_LE(corner[1] + corner[3], source.height()) << m.captured(0).toStdString();
  }
  EXPECT_GT(checked, 0) << "no image texts found";
}

TEST(SkinPictures, ListedPicturesExistWithTheirDocumentedSize) {
  const QString doc = ReadText(QStringLiteral("docs/skin-pictures.md"));
  static const QRegularExpression kRow(QStringLiteral(R"re(^\| `([^`]+)` \| (\d+)×(\d+) \|)re"),
                                       QRegularExpression::MultilineOption);
  std::set<QString> seen;
  for (auto it = kRow.globalMatch(doc); it.hasNext();) {
    const auto m = it.next();
    const QString path = m.captured(1);
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(seen.insert(path).second) << "listed twice";
    const QImage img = LoadSkinPicture(path);
    ASSERT_FALSE(img.isNull()) << "missing or unreadable";
    EXPECT_EQ(img.width(), m.captured(2).toInt());
    EXPECT_EQ(img.height(), m.captured(3).toInt());
  }
  EXPECT_FALSE(seen.empty()) << "the picture table was not found";
}

TEST(SkinPictures, ImageTextsOfTheThemeAndTheListCutInsideTheirPictures) {
  CheckImageTexts(QStringLiteral("skin/theme.xml"), ReadText(QStringLiteral("skin/theme.xml")));
  CheckImageTexts(QStringLiteral("docs/skin-pictures.md"), ReadText(QStringLiteral("docs/skin-pictures.md")));
}

TEST(SkinPictures, ThemeDefinesTheDefaultFontAndEveryCommonDefault) {
  QXmlStreamReader xml(ReadText(QStringLiteral("skin/theme.xml")));
  bool defaultFont = false;
  std::map<QString, QString> defaults;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attrs = xml.attributes();
    if (xml.name() == QLatin1String("Font") && attrs.value(QLatin1String("default")) == QLatin1String("true"))
      defaultFont = attrs.value(QLatin1String("id")) == QLatin1String("0");
    if (xml.name() == QLatin1String("Default"))
      defaults[attrs.value(QLatin1String("name")).toString()] =
          attrs.value(QLatin1String("value")).toString();
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_TRUE(defaultFont);
  for (const char* kind :
       {"Button", "Edit", "Label", "Option", "CheckBox", "Progress", "Text", "List", "Combo"}) {
    ASSERT_TRUE(defaults.count(QLatin1String(kind))) << kind;
    EXPECT_FALSE(defaults[QLatin1String(kind)].trimmed().isEmpty()) << kind;
  }
}

}  // namespace

// The game-type options draw "opn_1.png" as background and as normal picture ("所有游戏" the
// normal row's top 44 pixels stretched to 50), and the other types their pushed and selected
// rows only 158 wide: a mark in the normal row's top 44 pixels would show twice on a deselected
// "所有游戏", and a bar that ended before the right edge would stop short (or be cut) in one cut.
TEST(SkinPictures, GameTypeOptionsLookTheSameWhicheverWayTheFrameCutsThem) {
  const QImage options = LoadSkinPicture(QStringLiteral("opn_1.png"));
  ASSERT_EQ(options.size(), QSize(174, 150));
  int marks = 0;
  for (int y = 0; y < 44; ++y) {
    for (int x = 0; x < 174; ++x) marks += qAlpha(options.pixel(x, y)) != 0 ? 1 : 0;
  }
  EXPECT_EQ(marks, 0) << "pixels drawn in the normal row's top 44 rows";
  for (const int row : {1, 2}) {  // hot, selected
    const int middle = row * 50 + 25;
    for (const int rightEdge : {157, 173}) {
      EXPECT_EQ(qAlpha(options.pixel(rightEdge, middle)), 255) << "row " << row << " at x " << rightEdge;
    }
    EXPECT_LT(qAlpha(options.pixel(2, middle)), 32)
        << "row " << row << " starts with a margin (a faint shadow)";
  }
}
