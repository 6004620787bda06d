// Packet encoding and decoding of the packet socket's codec (one zlib stream pair per
// connection, reset per packet) against zlib's one-call compress()/uncompress() of the same
// packets, measured in the same run. Reports each ratio and the heap allocations per packet,
// counted by the replaced allocation functions below.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "transport/ByteMaps.h"
#include "transport/PacketCodec.h"

// ---- allocation counting: every operator new and every malloc family call of the process.
namespace {
std::atomic<long long> g_allocations{0};
}

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void free(void* p) {
  __libc_free(p);
}
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = __libc_malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  __libc_free(p);
}
void operator delete[](void* p) noexcept {
  __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  __libc_free(p);
}

namespace {

using namespace zenvo;

const int kSizes[] = {64, 200, 1000, 16376};

// Record-like payloads: ids, small numbers and zero-padded UTF-16 names, as the servers send.
std::vector<std::uint8_t> RecordData(std::size_t size) {
  std::mt19937 rng(static_cast<std::uint32_t>(size));
  std::vector<std::uint8_t> data;
  const char16_t* names[] = {u"斗地主", u"中国象棋", u"新手房间", u"player01", u"欢乐麻将"};
  while (data.size() < size) {
    const std::uint32_t id = rng() % 5000, score = rng() % 100000;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(score >> (8 * i)));
    std::u16string name = names[rng() % 5];
    name.resize(16);
    for (char16_t c : name) {
      data.push_back(static_cast<std::uint8_t>(c & 0xFF));
      data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  data.resize(size);
  return data;
}

// The same packet built with the one-call compress(); fixed buffers, so what it allocates is
// zlib's own set-up per call.
std::size_t OneCallEncode(std::uint16_t main, std::uint16_t sub, const std::uint8_t* payload,
                          std::size_t size, std::uint8_t* packet, std::uint8_t* work) {
  const std::size_t length = 8 + size;
  packet[0] = 0;
  packet[1] = 0;
  WriteU16LE(packet + 2, static_cast<std::uint16_t>(length));
  WriteU16LE(packet + 4, main);
  WriteU16LE(packet + 6, sub);
  std::memcpy(packet + 8, payload, size);
  std::uint8_t sum = 0;
  for (std::size_t i = 4; i < length; ++i) {
    sum = static_cast<std::uint8_t>(sum + packet[i]);
    packet[i] = kSendByteMap[packet[i]];
  }
  packet[0] = kDataKindMapped;
  packet[1] = static_cast<std::uint8_t>(0x100 - sum);
  uLongf compressed = kPacketMaxSize;
  if (compress(work, &compressed, packet + 4, length - 4) == Z_OK && compressed > 0 &&
      compressed < length - 4) {
    packet[0] |= kDataKindCompressed;
    WriteU16LE(packet + 2, static_cast<std::uint16_t>(compressed + 4));
    std::memcpy(packet + 4, work, compressed);
    return compressed + 4;
  }
  return length;
}

bool OneCallDecode(const std::uint8_t* packet, std::size_t length, std::uint8_t* plain) {
  if (length < 8 || ReadU16LE(packet + 2) != length) return false;
  std::uint8_t kind = packet[0];
  if (kind & kDataKindCompressed) {
    uLongf inflated = kPacketMaxSize;
    if (uncompress(plain + 4, &inflated, packet + 4, length - 4) != Z_OK) return false;
    if (inflated < length - 4 || inflated + 4 > kPacketMaxSize) return false;
    length = inflated + 4;
  } else {
    std::memcpy(plain + 4, packet + 4, length - 4);
  }
  std::uint8_t sum = packet[1];
  for (std::size_t i = 4; i < length; ++i) {
    plain[i] = kRecvByteMap[plain[i]];
    sum = static_cast<std::uint8_t>(sum + plain[i]);
  }
  return sum == 0;
}

void Report(benchmark::State& state, long long allocations, std::size_t bytes) {
  state.counters["allocs_per_packet"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_EncodeCodec(benchmark::State& state) {
  const auto payload = RecordData(static_cast<std::size_t>(state.range(0)));
  PacketCodec codec;
  const long long before = g_allocations.load();
  for (auto _ : state) {
    auto packet = codec.Encode(2, 100, payload.data(), payload.size());
    benchmark::DoNotOptimize(packet.data());
  }
  Report(state, g_allocations.load() - before, payload.size());
}

void BM_EncodeOneCall(benchmark::State& state) {
  const auto payload = RecordData(static_cast<std::size_t>(state.range(0)));
  static std::uint8_t packet[kPacketMaxSize], work[kPacketMaxSize];
  const long long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OneCallEncode(2, 100, payload.data(), payload.size(), packet, work));
  }
  Report(state, g_allocations.load() - before, payload.size());
}

void BM_DecodeCodec(benchmark::State& state) {
  const auto payload = RecordData(static_cast<std::size_t>(state.range(0)));
  PacketCodec codec;
  auto encoded = codec.Encode(2, 100, payload.data(), payload.size());
  const std::vector<std::uint8_t> packet(encoded.begin(), encoded.end());
  const long long before = g_allocations.load();
  for (auto _ : state) {
    PacketCommand command;
    std::span<const std::uint8_t> out;
    if (!codec.Decode(packet.data(), packet.size(), command, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, g_allocations.load() - before, payload.size());
}

void BM_DecodeOneCall(benchmark::State& state) {
  const auto payload = RecordData(static_cast<std::size_t>(state.range(0)));
  PacketCodec codec;
  auto encoded = codec.Encode(2, 100, payload.data(), payload.size());
  const std::vector<std::uint8_t> packet(encoded.begin(), encoded.end());
  static std::uint8_t plain[4 + kPacketMaxSize];
  const long long before = g_allocations.load();
  for (auto _ : state) {
    if (!OneCallDecode(packet.data(), packet.size(), plain)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(plain);
  }
  Report(state, g_allocations.load() - before, payload.size());
}

BENCHMARK(BM_EncodeCodec)->Arg(64)->Arg(200)->Arg(1000)->Arg(16376);
BENCHMARK(BM_EncodeOneCall)->Arg(64)->Arg(200)->Arg(1000)->Arg(16376);
BENCHMARK(BM_DecodeCodec)->Arg(64)->Arg(200)->Arg(1000)->Arg(16376);
BENCHMARK(BM_DecodeOneCall)->Arg(64)->Arg(200)->Arg(1000)->Arg(16376);

// Keeps the time per packet and the allocation count of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    double nsPerPacket = 0;
    double allocations = 0;
  };
  std::map<std::string, Figure> figures;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Figure f;
      f.nsPerPacket = run.GetAdjustedCPUTime();
      if (auto it = run.counters.find("allocs_per_packet"); it != run.counters.end())
        f.allocations = it->second.value;
      figures[run.benchmark_name()] = f;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nPacket codec against the one-call zlib baseline (same run; ratio = baseline time / codec time)\n");
  std::printf("%-8s %7s %12s %12s %7s %14s %14s\n", "what", "payload", "codec ns", "one-call ns", "ratio",
              "codec allocs", "one-call allocs");
  bool zeroAllocations = true;
  for (const char* what : {"Encode", "Decode"}) {
    for (int size : kSizes) {
      const std::string suffix = "/" + std::to_string(size);
      auto codec = reporter.figures.find(std::string("BM_") + what + "Codec" + suffix);
      auto baseline = reporter.figures.find(std::string("BM_") + what + "OneCall" + suffix);
      if (codec == reporter.figures.end() || baseline == reporter.figures.end()) continue;
      std::printf("%-8s %7d %12.0f %12.0f %6.2fx %14.2f %14.2f\n", what, size, codec->second.nsPerPacket,
                  baseline->second.nsPerPacket, baseline->second.nsPerPacket / codec->second.nsPerPacket,
                  codec->second.allocations, baseline->second.allocations);
      if (codec->second.allocations != 0) zeroAllocations = false;
    }
  }
  std::printf("codec heap allocations per packet: %s\n", zeroAllocations ? "0" : "NOT ZERO");
  return zeroAllocations ? 0 : 1;
}
