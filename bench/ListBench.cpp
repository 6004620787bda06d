// Building list rows from an item skin (as the windows fill their lists: one skin build per
// row, added to a list) — straight from the file, through the item skin cache, from skin text
// and by hand — against a baseline of adding the same number of plain labels to a
// vertical layout, measured in the same run. Reports the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "toolkit/Button.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/Label.h"
#include "toolkit/ListUI.h"
#include "toolkit/Manager.h"
#include "toolkit/SkinBuilder.h"

namespace {

using namespace zenvo::toolkit;

constexpr int kRows = 1000;

// The saved-accounts entry of the login window.
constexpr const char* kUserItem = R"(<?xml version="1.0" encoding="utf-8"?>
<ListContainerElement width="250" height="30" inset="5,0,0,0">
  <HorizontalLayout>
    <Label name="LBL_ACCOUNT" width="190" />
    <Button name="BTN_CLEAR" width="30" height="30" showhtml="true" text="{a}清除{/a}" />
  </HorizontalLayout>
</ListContainerElement>)";

CManagerUI& Manager() {
  static CManagerUI* manager = [] {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zenvo-listbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "UserlistItem.xml") << kUserItem;
    CManagerUI::SetResourceRoot(folder.string());
    auto* m = new CManagerUI;
    m->SetSkinFolder(folder.string());
    return m;
  }();
  return *manager;
}

void BM_PlainLabels(benchmark::State& state) {
  for (auto _ : state) {
    CVerticalLayoutUI layout;
    layout.SetManager(&Manager(), nullptr);
    layout.SetPos(Rect{0, 0, 250, 300});
    for (int i = 0; i < kRows; ++i) {
      auto* label = new CLabelUI;
      label->SetFixedHeight(30);
      label->SetText("account");
      layout.Add(label);
    }
    benchmark::DoNotOptimize(layout.GetCount());
  }
}
BENCHMARK(BM_PlainLabels)->Unit(benchmark::kMillisecond);

void BM_ItemSkinRows(benchmark::State& state) {
  for (auto _ : state) {
    CListUI list;
    list.SetManager(&Manager(), nullptr);
    list.SetPos(Rect{0, 0, 250, 300});
    for (int i = 0; i < kRows; ++i) {
      auto* row = static_cast<CContainerUI*>(CSkinBuilder::Build("UserlistItem.xml", &Manager()));
      row->FindSubControl("LBL_ACCOUNT")->SetText("account");
      list.Add(row);
    }
    if (list.GetCount() != kRows) state.SkipWithError("rows were not built");
  }
}
BENCHMARK(BM_ItemSkinRows)->Unit(benchmark::kMillisecond);

// The same rows through the item skin cache (the file is read once).
void BM_ItemSkinRowsCached(benchmark::State& state) {
  for (auto _ : state) {
    CListUI list;
    list.SetManager(&Manager(), nullptr);
    list.SetPos(Rect{0, 0, 250, 300});
    for (int i = 0; i < kRows; ++i) {
      auto* row = static_cast<CContainerUI*>(CItemSkinCache::Build("UserlistItem.xml", &Manager()));
      row->FindSubControl("LBL_ACCOUNT")->SetText("account");
      list.Add(row);
    }
    if (list.GetCount() != kRows) state.SkipWithError("rows were not built");
  }
}
BENCHMARK(BM_ItemSkinRowsCached)->Unit(benchmark::kMillisecond);

// The same rows from the skin text held in the program (no file read per row).
void BM_ItemSkinRowsFromText(benchmark::State& state) {
  for (auto _ : state) {
    CListUI list;
    list.SetManager(&Manager(), nullptr);
    list.SetPos(Rect{0, 0, 250, 300});
    for (int i = 0; i < kRows; ++i) {
      auto* row = static_cast<CContainerUI*>(CSkinBuilder::Build(kUserItem, &Manager()));
      row->FindSubControl("LBL_ACCOUNT")->SetText("account");
      list.Add(row);
    }
    if (list.GetCount() != kRows) state.SkipWithError("rows were not built");
  }
}
BENCHMARK(BM_ItemSkinRowsFromText)->Unit(benchmark::kMillisecond);

// The same four controls per row put together by hand (no skin at all).
void BM_HandBuiltRows(benchmark::State& state) {
  for (auto _ : state) {
    CListUI list;
    list.SetManager(&Manager(), nullptr);
    list.SetPos(Rect{0, 0, 250, 300});
    for (int i = 0; i < kRows; ++i) {
      auto* row = new CListContainerElementUI;
      row->ApplyAttributeList(R"(width="250" height="30" inset="5,0,0,0")");
      auto* line = new CHorizontalLayoutUI;
      auto* label = new CLabelUI;
      label->ApplyAttributeList(R"(name="LBL_ACCOUNT" width="190")");
      auto* button = new CButtonUI;
      button->ApplyAttributeList(
          R"(name="BTN_CLEAR" width="30" height="30" showhtml="true" text="{a}清除{/a}")");
      line->Add(label);
      line->Add(button);
      row->Add(line);
      label->SetText("account");
      list.Add(row);
    }
  }
}
BENCHMARK(BM_HandBuiltRows)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        ms[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto base = reporter.ms.find("BM_PlainLabels");
  if (base == reporter.ms.end()) return 0;
  std::printf("\n%d rows against %d plain labels (same run; ratio = rows time / labels time)\n", kRows,
              kRows);
  for (const auto& [name, ms] : reporter.ms) {
    if (name != base->first) std::printf("%-28s %8.2f ms  %6.2fx\n", name.c_str(), ms, ms / base->second);
  }
  std::printf("%-28s %8.2f ms  (baseline)\n", base->first.c_str(), base->second);
  return 0;
}
