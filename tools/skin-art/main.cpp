// zenvo-skin-art: paints every picture of the skin folder, deterministically, and optionally a
// contact sheet of all of them or the picture list for the documentation.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/skin-art/Pictures.h"

using namespace zenvo::art;

namespace {

void Usage(FILE* to) {
  std::fputs(
      "Usage: zenvo-skin-art [--sheet SHEET.png] [--list] [OUTDIR]\n\n"
      "Paints every picture of the skin folder into OUTDIR (the skin folder, e.g. \"skin\"),\n"
      "keeping its sub-folders (common/, plaza/, ItemIcon/, face/, 0/ ... 4/ and so on).\n\n"
      "  --sheet SHEET.png  also write a contact sheet of all pictures with their names\n"
      "  --list             print the picture table (path, size, strips, use) as Markdown\n"
      "  --help             this text\n\n"
      "The pictures use the font \"WenQuanYi Micro Hei\" (package fonts-wqy-microhei).\n",
      to);
}

bool Save(const QImage& img, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Any path ending in ".jpg" (in any case) is written as JPEG at quality 90 from an RGB32 copy,
  // which drops the alpha channel. Every other path is written as PNG from an ARGB32 copy,
  // whatever its extension. The result of mkpath is not checked, so a folder that cannot be made
  // shows up as a failed write, with the writer's error printed.
  const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
  QImageWriter writer(path, jpeg ? "jpg" : "png");
  if (jpeg) writer.setQuality(90);
  if (!writer.write(jpeg ? img.convertToFormat(QImage::Format_RGB32)
                         : img.convertToFormat(QImage::Format_ARGB32))) {
    std::fprintf(stderr, "zenvo-skin-art: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

// Pictures drawn for the orange caption and top bar are shown on orange in the sheet.
bool OnAccent(const QString& path) {
  // This is a plain prefix test, so a path such as "launcher/1050…" also matches "launcher/105".
  for (const char* prefix :
       {"common/sys_", "plaza/tool_", "plaza/btn_changeskin", "launcher/105", "launcher/106", "launcher/107",
        "launcher/108", "launcher/110", "launcher/116", "logo/logo_small"})
    if (path.startsWith(QLatin1String(prefix))) return true;
  return false;
}

// This works in two passes. The first places every picture in a cell, left to right, and starts a
// new row when the cell would cross the right padding. The second paints the orange header and
// then each cell, so the sheet height is known before the image is made.
QImage Sheet(const std::vector<Picture>& pictures) {
  const int width = 1500, pad = 14, label = 30;
  struct Placed {
    const Picture* pic;
    QRect box;
    QSize shown;
  };
  std::vector<Placed> placed;
  // y starts at 96 to leave room for the 80-pixel header band plus a margin.
  int x = pad, y = 96, rowH = 0;
  for (const Picture& pic : pictures) {
    QSize s = pic.image.size();
    // Pictures are only ever shrunk, to fit 460×330. For example, 920×200 gives min(1, 0.5, 1.65)
    // = 0.5, which shows it at 460×100. Its cell is then max(476, 150) = 476 wide and 100 + 16 +
    // 30 = 146 high.
    const double scale = std::min({1.0, 460.0 / s.width(), 330.0 / s.height()});
    s = QSize(int(s.width() * scale), int(s.height() * scale));
    // The 150-pixel minimum keeps the name label readable under tiny pictures. The 16 adds an
    // 8-pixel margin on each side.
    const int cw = std::max(s.width() + 16, 150), ch = s.height() + 16 + label;
    if (x + cw > width - pad) {
      x = pad;
      y += rowH + pad;
      rowH = 0;
    }
    placed.push_back({&pic, QRect(x, y, cw, ch), s});
    x += cw + pad;
    rowH = std::max(rowH, ch);
  }
  // The sheet ends one padding below the tallest cell of the last row.
  const int height = y + rowH + pad;
  QImage sheet = NewImage(width, height, pal::kCream);
  QPainter p(&sheet);
  Begin(p);
  QLinearGradient head(0, 0, 0, 80);
  head.setColorAt(0, QColor(0xFF, 0x96, 0x3A));
  head.setColorAt(1, QColor(0xF2, 0x62, 0x1E));
  p.fillRect(QRect(0, 0, width, 80), head);
  DrawEmblem(p, QRectF(16, 10, 60, 60));
  DrawWordmark(p, QRectF(88, 14, 400, 34), true);
  Text(p, QRectF(90, 48, 800, 24), QStringLiteral("皮肤图片总览 · %1 张图片").arg(pictures.size()), Font(15),
       QColor(0xFF, 0xF1, 0xE0), Qt::AlignLeft | Qt::AlignVCenter);
  for (const Placed& pl : placed) {
    const QRect& b = pl.box;
    p.setPen(QPen(pal::kLine, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // The picture is centred horizontally in its cell, 8 pixels below the cell's top.
    const QRect area(b.left() + (b.width() - pl.shown.width()) / 2, b.top() + 8, pl.shown.width(),
                     pl.shown.height());
    // A faint checkerboard shows transparency.
    p.save();
    p.setClipRect(area);
    // The clip rectangle cuts the last, partial 8×8 squares to the picture area. The parity of the
    // square's column plus row picks between the two shades.
    for (int cy = area.top(); cy < area.bottom(); cy += 8)
      for (int cx = area.left(); cx < area.right(); cx += 8)
        p.fillRect(QRect(cx, cy, 8, 8), ((cx - area.left()) / 8 + (cy - area.top()) / 8) % 2
                                            ? QColor(0xEE, 0xEA, 0xE6)
                                            : QColor(0xF8, 0xF6, 0xF4));
    p.restore();
    // The orange fill is painted over the checkerboard but under the picture, so transparent parts
    // show the colour the picture is meant for.
    if (OnAccent(pl.pic->path)) {
      QLinearGradient g(area.topLeft(), area.bottomLeft());
      g.setColorAt(0, QColor(0xFF, 0x96, 0x3A));
      g.setColorAt(1, QColor(0xF2, 0x62, 0x1E));
      p.fillRect(area, g);
    }
    p.drawImage(area, pl.pic->image);
    // The label fills the bottom 30 pixels of the cell and shows the path and the unscaled size.
    Text(p, QRectF(b.left() + 4, b.bottom() - label, b.width() - 8, label - 2),
         QStringLiteral("%1  %2×%3").arg(pl.pic->path).arg(pl.pic->image.width()).arg(pl.pic->image.height()),
         Font(12), pal::kText, Qt::AlignCenter);
  }
  return sheet;
}

void PrintList(const std::vector<Picture>& pictures) {
  std::printf(
      "| Path | Size | Strip layout (source rectangles) | Use and image texts |\n|---|---|---|---|\n");
  for (const Picture& pic : pictures) {
    QString use = pic.use;
    // A '|' in the use text would split the Markdown table cell, so it is escaped as "\|".
    use.replace(QLatin1Char('|'), QLatin1String("\\|"));
    std::printf("| `%s` | %d×%d | %s | %s |\n", qPrintable(pic.path), pic.image.width(), pic.image.height(),
                qPrintable(pic.layout), qPrintable(use));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // This must happen before QGuiApplication is constructed. It picks the offscreen platform only
  // when QT_QPA_PLATFORM is unset or empty, so the tool runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QString outDir, sheetPath;
  bool list = false;
  // mid(1) skips the program name.
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      Usage(stdout);
      return 0;
    } else if (a == QLatin1String("--sheet") && i + 1 < args.size()) {
      sheetPath = args[++i];
    } else if (a == QLatin1String("--list")) {
      list = true;
    } else if (!a.startsWith(QLatin1Char('-')) && outDir.isEmpty()) {
      outDir = a;
    } else {
      std::fprintf(stderr, "zenvo-skin-art: unknown argument '%s'\n\n", qPrintable(a));
      Usage(stderr);
      return 2;
    }
  }
  // With nothing to write or print, the tool shows usage and exits 2.
  if (outDir.isEmpty() && sheetPath.isEmpty() && !list) {
    Usage(stderr);
    return 2;
  }
  // The order of these calls is the order of the list, the sheet and the saving.
  std::vector<Picture> pictures;
  AddChromePictures(pictures);
  AddIllustrations(pictures);
  AddRoomPictures(pictures);
  AddAccountPictures(pictures);
  if (list) PrintList(pictures);
  int failures = 0;
  if (!outDir.isEmpty()) {
    // Every picture is attempted even after a failed one, and each failure is counted.
    for (const Picture& pic : pictures)
      if (!Save(pic.image, QDir(outDir).filePath(pic.path))) ++failures;
    if (!failures)
      std::fprintf(stderr, "zenvo-skin-art: wrote %zu pictures to %s\n", pictures.size(), qPrintable(outDir));
  }
  // The sheet is still written when some pictures failed, and its own failure adds to the count.
  if (!sheetPath.isEmpty() && !Save(Sheet(pictures), sheetPath)) ++failures;
  if (failures) {
    std::fprintf(stderr,
                 "zenvo-skin-art: %d picture(s) could not be written; check that the folder is writable\n",
                 failures);
    return 1;
  }
  return 0;
}
