// Painting the hall frame: its skin (skin/Main.xml of the source tree) loaded offscreen, as the
// toolkit tests load skins, and painted 100 times into a picture — once with every control's
// image texts parsed and resolved anew at each paint (the caches made to start over before
// each paint, as painting went before the caches), once with the caches warm. The pictures
// themselves stay cached in both. Then the cost of one picture's path: resolving it (the
// link check follows the path through the file system) against finding it in a control's
// cache. Each figure is the median of several rounds, both kinds alternating.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/Container.h"
#include "toolkit/Manager.h"
#include "toolkit/WebBrowser.h"
#include "toolkit/Window.h"
#include "toolkit/detail/ImageText.h"

namespace {

using namespace zenvo::toolkit;
using Clock = std::chrono::steady_clock;

constexpr int kPaints = 100;
constexpr int kRounds = 7;
constexpr int kLookups = 20000;

const std::string kSource = ZENVO_SOURCE_DIR;

class HallWindow : public CWindowBase {
 public:
  std::string GetWindowClassName() const override { return "FrmPaintBench"; }
  std::string GetSkinFile() override { return "Main.xml"; }
  std::string GetSkinFolder() override { return kSource + "/skin"; }
  // The room tables' layout of the hall lays its tiles out as a plain tile layout does.
  CControlUI* CreateControl(std::string_view kind) override {
    if (kind == "RoomTileLayout") return new CTileLayoutUI;
    return CWindowBase::CreateControl(kind);
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double PaintMs(QWidget& host, QImage& picture, bool cold) {
  const auto start = Clock::now();
  for (int i = 0; i < kPaints; ++i) {
    if (cold) detail::ForgetResolvedImages();
    QPainter painter(&picture);
    host.render(&painter);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every image text the frame's controls carry.
void CollectImageTexts(CControlUI* control, std::vector<std::string>& texts) {
  if (!control) return;
  for (int slot = 0; slot < static_cast<int>(ImageSlot::Count); ++slot) {
    const std::string& text = control->GetImage(static_cast<ImageSlot>(slot));
    if (!text.empty()) texts.push_back(text);
  }
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) CollectImageTexts(container->GetItemAt(i), texts);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  CManagerUI::SetResourceRoot(kSource);
  CManagerUI::SetDefaultSkinFolder(kSource + "/skin");
  CWebBrowserUI::SetEngineEnabled(false);  // the hall page is not what is measured
  HallWindow window;
  if (!window.Create(0, "大厅", 0, 0, 0, 0, 1000, 700)) {
    std::fprintf(stderr, "bench_paint: the hall skin did not load: %s\n", window.LastError().c_str());
    return 1;
  }
  QWidget* host = window.GetHostWidget();
  window.GetManager().UpdateLayout();
  QImage picture(host->size(), QImage::Format_ARGB32_Premultiplied);
  PaintMs(*host, picture, true);  // warms the picture cache and Qt
  PaintMs(*host, picture, false);

  std::vector<double> cold, warm;
  for (int round = 0; round < kRounds; ++round) {
    cold.push_back(PaintMs(*host, picture, true));
    warm.push_back(PaintMs(*host, picture, false));
  }
  const double coldMs = Median(cold), warmMs = Median(warm);
  std::printf("bench_paint: the hall frame (%dx%d) painted %d times, median of %d rounds\n", host->width(),
              host->height(), kPaints, kRounds);
  std::printf("  image texts resolved at every paint: %8.2f ms (%.3f ms a paint)\n", coldMs, coldMs / kPaints);
  std::printf("  warm path cache:                     %8.2f ms (%.3f ms a paint)\n", warmMs, warmMs / kPaints);
  std::printf("  ratio warm / resolved every paint:   %8.2fx\n", warmMs / coldMs);

  // One picture's path: resolved with its link check, against a hit in a control's cache.
  std::vector<std::string> texts;
  CollectImageTexts(window.GetRoot(), texts);
  const std::string& folder = window.GetManager().GetSkinFolder();
  std::vector<std::string> files, found;
  for (const std::string& text : texts) {
    detail::ImageTextParts parts;
    if (!detail::ParseImageText(text, parts)) continue;
    const auto path = detail::ResolveResourcePath(folder, kSource, parts.file);
    if (!path || !std::filesystem::exists(*path)) continue;
    files.push_back(parts.file);
    found.push_back(text);
  }
  texts = found;
  if (files.empty()) {
    std::fprintf(stderr, "bench_paint: the hall skin names no picture\n");
    return 1;
  }
  std::vector<double> resolveNs, cachedNs;
  std::size_t sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
      const auto path = detail::ResolveResourcePath(folder, kSource, files[i % files.size()]);
      sink += path ? path->size() : 0;
    }
    resolveNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kLookups);
    // One cache per image text, as each control has its own; filled before the clock starts.
    std::vector<detail::ImageTextCache> caches(texts.size());
    for (std::size_t t = 0; t < texts.size(); ++t) caches[t].Resolve(folder, kSource, texts[t]);
    start = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
      const std::size_t t = static_cast<std::size_t>(i) % texts.size();
      const detail::ResolvedImage* image = caches[t].Resolve(folder, kSource, texts[t]);
      sink += image ? image->path.size() : 0;
    }
    cachedNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kLookups);
  }
  std::printf("one picture's path (%zu image texts of the frame, %d lookups, median of %d rounds):\n",
              texts.size(), kLookups, kRounds);
  std::printf("  resolved with its link check:        %8.0f ns\n", Median(resolveNs));
  std::printf("  from the control's cache:            %8.0f ns (%.0fx less)\n", Median(cachedNs),
              Median(resolveNs) / Median(cachedNs));
  return sink == 0 ? 1 : 0;
}
