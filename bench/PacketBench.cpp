// Packet encoding and decoding of the packet socket's codec against two baselines measured in
// the same run, per packet:
//   stream    the same work written out plainly: the byte maps and one zlib stream per
//             direction, set up once and reset per packet (deflateReset/inflateReset), fixed
//             buffers. The codec does exactly this, so the honest expectation is a ratio of 1.
//   one-call  zlib's compress()/uncompress(), which set a stream up and tear it down per packet
//             (five allocations and the state's initialisation for deflate, one for inflate).
// What the codec saves is therefore the per-packet stream set-up and its heap allocations (it
// makes none, which the counters below check), not the compression work: deflate itself
// dominates every packet that compresses. It also skips zlib for packets too short for any
// zlib stream to be shorter (the packet is the same).
//
// Allocator effects: compress() allocates about 270 KB and frees it per call. With glibc's
// defaults, freeing it lets the heap top be trimmed, so the next call faults its pages in again;
// that made the one-call baseline look over a hundred times slower than it is. The program
// therefore turns trimming off and fixes the mmap threshold (mallopt) before anything runs, so
// every variant reuses heap pages alike; `--glibc-heap-defaults` keeps glibc's behaviour to
// show that effect. The variants run interleaved in random order, repeated (5 by default, each
// after its own warm-up), and the table reports medians.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <set>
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

const int kSizes[] = {4, 64, 200, 1000, 16376};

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

// The packet header and the byte-map pass with its check sum, as the codec does them; returns
// the packet's length before compression.
std::size_t MapPacket(std::uint16_t main, std::uint16_t sub, const std::uint8_t* payload, std::size_t size,
                      std::uint8_t* packet) {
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
  return length;
}

// The same packet built with the one-call compress(); fixed buffers, so what it allocates is
// zlib's own set-up per call.
std::size_t OneCallEncode(std::uint16_t main, std::uint16_t sub, const std::uint8_t* payload,
                          std::size_t size, std::uint8_t* packet, std::uint8_t* work) {
  const std::size_t length = MapPacket(main, sub, payload, size, packet);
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

// The receiving byte-map pass over a packet's bytes from offset 4 in `plain`; true when the
// check sum `sum` (the packet's second byte) comes out right.
bool UnmapPacket(std::uint8_t sum, std::uint8_t* plain, std::size_t length) {
  for (std::size_t i = 4; i < length; ++i) {
    plain[i] = kRecvByteMap[plain[i]];
    sum = static_cast<std::uint8_t>(sum + plain[i]);
  }
  return sum == 0;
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
  return UnmapPacket(packet[1], plain, length);
}

// The codec's work written out plainly with its own long-lived zlib streams.
struct StreamBaseline {
  z_stream deflater{};
  z_stream inflater{};
  bool ready = false;
  StreamBaseline() {
    ready = deflateInit(&deflater, Z_DEFAULT_COMPRESSION) == Z_OK && inflateInit(&inflater) == Z_OK;
  }
  ~StreamBaseline() {
    deflateEnd(&deflater);
    inflateEnd(&inflater);
  }

  std::size_t Encode(std::uint16_t main, std::uint16_t sub, const std::uint8_t* payload, std::size_t size,
                     std::uint8_t* packet, std::uint8_t* work) {
    const std::size_t length = MapPacket(main, sub, payload, size, packet);
    const std::size_t input = length - 4;
    deflateReset(&deflater);
    deflater.next_in = packet + 4;
    deflater.avail_in = static_cast<uInt>(input);
    deflater.next_out = work;
    deflater.avail_out = static_cast<uInt>(input - 1);
    if (deflate(&deflater, Z_FINISH) == Z_STREAM_END && deflater.total_out > 0 && deflater.total_out < input) {
      packet[0] |= kDataKindCompressed;
      WriteU16LE(packet + 2, static_cast<std::uint16_t>(deflater.total_out + 4));
      std::memcpy(packet + 4, work, deflater.total_out);
      return deflater.total_out + 4;
    }
    return length;
  }

  bool Decode(const std::uint8_t* packet, std::size_t length, std::uint8_t* plain) {
    if (length < 8 || ReadU16LE(packet + 2) != length) return false;
    if (packet[0] & kDataKindCompressed) {
      inflateReset(&inflater);
      inflater.next_in = const_cast<Bytef*>(packet + 4);
      inflater.avail_in = static_cast<uInt>(length - 4);
      inflater.next_out = plain + 4;
      inflater.avail_out = static_cast<uInt>(kPacketMaxSize);
      if (inflate(&inflater, Z_FINISH) != Z_STREAM_END) return false;
      if (inflater.total_out < length - 4 || inflater.total_out + 4 > kPacketMaxSize) return false;
      length = inflater.total_out + 4;
    } else {
      std::memcpy(plain + 4, packet + 4, length - 4);
    }
    return UnmapPacket(packet[1], plain, length);
  }
};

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

void BM_EncodeStream(benchmark::State& state) {
  const auto payload = RecordData(static_cast<std::size_t>(state.range(0)));
  StreamBaseline baseline;
  static std::uint8_t packet[kPacketMaxSize], work[kPacketMaxSize];
  const long long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(baseline.Encode(2, 100, payload.data(), payload.size(), packet, work));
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

void BM_DecodeStream(benchmark::State& state) {
  const auto payload = RecordData(static_cast<std::size_t>(state.range(0)));
  PacketCodec codec;
  auto encoded = codec.Encode(2, 100, payload.data(), payload.size());
  const std::vector<std::uint8_t> packet(encoded.begin(), encoded.end());
  StreamBaseline baseline;
  static std::uint8_t plain[4 + kPacketMaxSize];
  const long long before = g_allocations.load();
  for (auto _ : state) {
    if (!baseline.Decode(packet.data(), packet.size(), plain)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(plain);
  }
  Report(state, g_allocations.load() - before, payload.size());
}

#define ZENVO_PACKET_SIZES ->Arg(4)->Arg(64)->Arg(200)->Arg(1000)->Arg(16376)
BENCHMARK(BM_EncodeCodec) ZENVO_PACKET_SIZES;
BENCHMARK(BM_EncodeStream) ZENVO_PACKET_SIZES;
BENCHMARK(BM_EncodeOneCall) ZENVO_PACKET_SIZES;
BENCHMARK(BM_DecodeCodec) ZENVO_PACKET_SIZES;
BENCHMARK(BM_DecodeStream) ZENVO_PACKET_SIZES;
BENCHMARK(BM_DecodeOneCall) ZENVO_PACKET_SIZES;

// Keeps the time per packet and the allocation count of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    double nsPerPacket = 0;
    double allocations = 0;
  };
  std::map<std::string, Figure> figures;
  std::set<std::string> medians;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && run.run_type != Run::RT_Iteration) continue;
      // With repetitions the median stands; a single run stands for itself.
      if (!median && figures.count(run.run_name.str()) && medians.count(run.run_name.str())) continue;
      if (median) medians.insert(run.run_name.str());
      Figure f;
      f.nsPerPacket = run.GetAdjustedCPUTime();
      if (auto it = run.counters.find("allocs_per_packet"); it != run.counters.end())
        f.allocations = it->second.value;
      figures[run.run_name.str()] = f;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool heapDefaults = false;
  bool repetitionsGiven = false;
  for (auto it = args.begin() + 1; it != args.end();) {
    const std::string arg = *it;
    if (arg == "--glibc-heap-defaults") {
      heapDefaults = true;
      it = args.erase(it);
      continue;
    }
    if (arg.rfind("--benchmark_repetitions", 0) == 0) repetitionsGiven = true;
    ++it;
  }
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven) args.insert(args.begin() + 1, {repetitions, interleave, aggregatesOnly});
  if (!heapDefaults) {
    // Freed memory stays with the process and large blocks come from the heap: no variant pays
    // page faults for memory another call gave back.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nPacket codec against its baselines, %s (same run, medians; ratio = baseline time / codec time)\n",
              heapDefaults ? "glibc heap defaults (trimming on)" : "heap trimming off");
  std::printf("%-7s %7s %10s %10s %7s %11s %7s %7s %7s\n", "what", "payload", "codec ns", "stream ns", "ratio",
              "one-call ns", "ratio", "allocs", "1-call");
  bool zeroAllocations = true;
  for (const char* what : {"Encode", "Decode"}) {
    for (int size : kSizes) {
      const std::string suffix = "/" + std::to_string(size);
      auto codec = reporter.figures.find(std::string("BM_") + what + "Codec" + suffix);
      auto stream = reporter.figures.find(std::string("BM_") + what + "Stream" + suffix);
      auto oneCall = reporter.figures.find(std::string("BM_") + what + "OneCall" + suffix);
      if (codec == reporter.figures.end() || stream == reporter.figures.end() || oneCall == reporter.figures.end())
        continue;
      const double ns = codec->second.nsPerPacket;
      std::printf("%-7s %7d %10.0f %10.0f %6.2fx %11.0f %6.2fx %7.2f %7.2f\n", what, size, ns,
                  stream->second.nsPerPacket, stream->second.nsPerPacket / ns, oneCall->second.nsPerPacket,
                  oneCall->second.nsPerPacket / ns, codec->second.allocations, oneCall->second.allocations);
      if (codec->second.allocations != 0) zeroAllocations = false;
    }
  }
  std::printf("codec heap allocations per packet: %s\n", zeroAllocations ? "0" : "NOT ZERO");
  return zeroAllocations ? 0 : 1;
}
