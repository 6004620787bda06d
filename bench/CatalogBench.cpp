// The hall's game catalogue at scale: the login server's records decoded into the catalogue,
// the hall frame's tiles and room tree built from them (offscreen), one online-count update,
// and the CPU the shown hall then uses while idle. Each step is timed for a full catalogue
// (20,000 games, 50,000 rooms) and, as the baseline measured in the same run, for a small one
// (15 games, 15 rooms).
//
//   bench_catalog [--idle SECONDS] [--baseline-only]
//     --idle SECONDS   default 10; 0 skips the idle measurement
//     --baseline-only  measures the small catalogue alone (the full one takes a while)
//   Other options, meant for the Google Benchmark programs that ./zenvo bench runs alongside, are
//   ignored.
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/CatalogCommands.h"
#include "catalog/ServerListData.h"
#include "platform/MessageLoop.h"
#include "shell/FixedText.h"
#include "toolkit/Manager.h"
#include "toolkit/TreeViewUI.h"
#include "toolkit/WebBrowser.h"
#include "windows/plaza/PlazaCatalogView.h"
#include "windows/plaza/PlazaFrame.h"

namespace {

using namespace zenvo;
using Clock = std::chrono::steady_clock;

struct Size {
  int types;
  int kinds;
  int rooms;
  int roomsOfFirstKind;  // kind 1 gets this many rooms; the rest are spread over the others
  int countUpdates;      // pairs in the online-count update
};

struct Payloads {
  std::vector<std::uint8_t> types, kinds, rooms, counts;
};

template <class Record>
void Append(std::vector<std::uint8_t>& out, const Record& record) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  out.insert(out.end(), bytes, bytes + sizeof record);
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The records as the login server sends them (sub 100, 101, 104 and 301 payloads).
Payloads Encode(const Size& size) {
  Payloads p;
  for (int t = 1; t <= size.types; ++t) {
    GameTypeRecord r{};
    r.typeId = static_cast<std::uint16_t>(t);
    r.sortId = static_cast<std::uint16_t>(t);
    SetPackedText<sizeof r.name>(r.name, u"棋牌游戏" + std::u16string(1, u'0' + t % 10));
    Append(p.types, r);
  }
  for (int k = 1; k <= size.kinds; ++k) {
    GameKindRecord r{};
    r.kindId = static_cast<std::uint16_t>(k);
    r.typeId = static_cast<std::uint16_t>(1 + k % size.types);
    r.sortId = static_cast<std::uint16_t>(k - 1);
    SetPackedText<sizeof r.name>(r.name, u"游戏" + std::u16string(1, u'0' + k % 10));
    SetPackedText<sizeof r.processName>(r.processName, u"BenchGame.exe");
    Append(p.kinds, r);
  }
  for (int s = 1; s <= size.rooms; ++s) {
    GameServerRecord r{};
    r.serverId = static_cast<std::uint16_t>(s);
    r.kindId = static_cast<std::uint16_t>(s <= size.roomsOfFirstKind || size.kinds == 1
                                              ? 1
                                              : 2 + (s - size.roomsOfFirstKind) % (size.kinds - 1));
    r.sortId = static_cast<std::uint16_t>(s);
    r.serverType = kServerTypeShowsSitScore;
    r.onlineCount = 10;
    r.fullCount = 100;
    r.minSitScore = 1000;
    SetPackedText<sizeof r.serverName>(r.serverName, u"新手场");
    Append(p.rooms, r);
  }
  // Counts for the first rooms (all of kind 1, the kind the hall shows).
  Put16(p.counts, static_cast<std::uint32_t>(size.countUpdates));
  for (int s = 1; s <= size.countUpdates; ++s) {
    Put16(p.counts, static_cast<std::uint32_t>(s));
    const std::uint32_t count = 80;  // the rooms turn "爆满"
    for (int b = 0; b < 4; ++b) p.counts.push_back(static_cast<std::uint8_t>(count >> (8 * b)));
  }
  return p;
}

void Feed(CServerListData& catalogue, const Payloads& p) {
  bool ok = ApplyCatalogCommand(catalogue, kSubListType, p.types.data(), p.types.size()) &&
            ApplyCatalogCommand(catalogue, kSubListKind, p.kinds.data(), p.kinds.size()) &&
            ApplyCatalogCommand(catalogue, kSubListServer, p.rooms.data(), p.rooms.size());
  if (!ok) {
    std::fprintf(stderr, "bench_catalog: a payload was refused\n");
    std::exit(1);
  }
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  double decodeInsertMs = 0;   // records decoded into the catalogue, no listener (median of 3)
  double frameMs = 0;          // records into the catalogue with the hall frame listening, laid out
  double showMs = 0;           // the frame shown and painted
  double openKindMs = 0;       // the room tree of kind 1, laid out
  double countUpdateMs = 0;    // one online-count update (sub 301), the tree redrawn
  double idleCpuPercent = -1;  // CPU of the idle, shown hall
  int tiles = 0;       // tiles made for the all-games page (the games in view)
  int gamesOnPage = 0;  // games on that page
  int treeRows = 0;
};

Figures Measure(const Size& size, int idleSeconds) {
  const Payloads payloads = Encode(size);
  Figures f;
  {
    // The median of three fresh catalogues: the first also grows the heap, which the runs with
    // the frame below find grown.
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
      CServerListData catalogue;
      const auto start = Clock::now();
      Feed(catalogue, payloads);
      runs.push_back(MsSince(start));
    }
    std::sort(runs.begin(), runs.end());
    f.decodeInsertMs = runs[1];
  }

  CServerListData catalogue;
  windows::CDuiPlazaFrame frame;
  frame.GetCatalogView().SetKindRoomsRequester([](std::uint16_t) {});
  if (!frame.CreateFrame()) {
    std::fprintf(stderr, "bench_catalog: the hall frame did not load: %s\n", frame.LastError().c_str());
    std::exit(1);
  }
  catalogue.SetCatalogSink(&frame);
  platform::ProcessPendingMessages();

  auto start = Clock::now();
  Feed(catalogue, payloads);
  frame.GetManager().UpdateLayout();
  f.frameMs = MsSince(start);
  auto* all = frame.FindControl<toolkit::CContainerUI>("TILELAY_GAMEITEMS");
  f.tiles = all != nullptr ? all->GetCount() : 0;
  const auto* games = frame.GetCatalogView().KindsOnPage(0);
  f.gamesOnPage = games != nullptr ? static_cast<int>(games->size()) : 0;

  start = Clock::now();
  frame.ShowWindow(true, false);
  platform::PumpUntil([&] { return frame.IsWindowVisible(); }, 5000);
  platform::ProcessPendingMessages();
  f.showMs = MsSince(start);

  start = Clock::now();
  frame.GetCatalogView().OpenKind(catalogue.FindGameKind(1));
  frame.GetManager().UpdateLayout();
  f.openKindMs = MsSince(start);
  auto* tree = frame.FindControl<toolkit::CTreeViewUI>("TREE_GAMEROOMS");
  f.treeRows = tree != nullptr ? tree->GetCount() : 0;
  platform::ProcessPendingMessages();

  start = Clock::now();
  ApplyCatalogCommand(catalogue, kSubServerOnline, payloads.counts.data(), payloads.counts.size());
  frame.GetManager().UpdateLayout();
  f.countUpdateMs = MsSince(start);
  platform::ProcessPendingMessages();

  if (idleSeconds > 0) {
    // The hall's own message loop, which sleeps until something is due (a loop that looked at a
    // condition now and then would wake the process itself).
    const double cpuBefore = CpuSeconds();
    const auto idleStart = Clock::now();
    QTimer::singleShot(idleSeconds * 1000, [] { platform::PostQuit(0); });
    platform::RunMessageLoop();
    const double wall = MsSince(idleStart) / 1000.0;
    f.idleCpuPercent = 100.0 * (CpuSeconds() - cpuBefore) / wall;
  }
  catalogue.SetCatalogSink(nullptr);
  return f;
}

void Report(const char* what, const Size& size, const Figures& f) {
  std::printf("%-9s %6d games %6d rooms (%5d of the shown game): %d tiles made for %d games, tree rows %d\n",
              what, size.kinds, size.rooms, size.roomsOfFirstKind, f.tiles, f.gamesOnPage, f.treeRows);
  std::printf("  decode + insert into the catalogue        %10.1f ms\n", f.decodeInsertMs);
  std::printf("  the same with the hall frame, laid out    %10.1f ms\n", f.frameMs);
  std::printf("  frame shown                               %10.1f ms\n", f.showMs);
  std::printf("  room tree of the shown game, laid out     %10.1f ms\n", f.openKindMs);
  std::printf("  online-count update (%4d rooms)          %10.2f ms\n", size.countUpdates, f.countUpdateMs);
  if (f.idleCpuPercent >= 0) std::printf("  CPU while idle                            %10.2f %%\n", f.idleCpuPercent);
}

}  // namespace

int main(int argc, char** argv) {
  int idleSeconds = 10;
  bool baselineOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) idleSeconds = std::max(0, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--baseline-only") == 0) baselineOnly = true;
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: bench_catalog [--idle SECONDS] [--baseline-only]\n"
                  "  --idle SECONDS   how long to measure the CPU of the idle hall (default 10, 0 skips it)\n"
                  "  --baseline-only  only the small catalogue (15 games), not the full one\n");
      return 0;
    }
  }
  if (idleSeconds > 600) {
    std::fprintf(stderr, "bench_catalog: --idle takes at most 600 seconds\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  platform::InitApplication(argc, argv);
  toolkit::CManagerUI::SetResourceRoot(ZENVO_SOURCE_DIR);
  toolkit::CManagerUI::SetDefaultSkinFolder(std::string(ZENVO_SOURCE_DIR) + "/skin");
  toolkit::CWebBrowserUI::SetEngineEnabled(false);

  const Size small{3, 15, 15, 5, 5};
  const Size full{10, 20000, 50000, 10000, 1000};
  const Figures base = Measure(small, idleSeconds);
  Report("baseline", small, base);
  if (baselineOnly) return 0;
  const Figures big = Measure(full, idleSeconds);
  Report("full", full, big);
  std::printf("full / baseline: catalogue %.0fx, frame %.0fx, room tree %.0fx, count update %.1fx\n",
              big.decodeInsertMs / base.decodeInsertMs, big.frameMs / base.frameMs,
              big.openKindMs / base.openKindMs, big.countUpdateMs / base.countUpdateMs);
  return 0;
}
