// One large update file downloaded over loopback from the stand-in web server: the client's
// download path (a download task as the update runs it, its MD5 taken while it writes and
// checked at the end) against `curl -s -o FILE URL && md5sum FILE`, which writes the file and
// then reads it again to hash it. Both run alternately in the same run, each after a warm-up
// round; the medians and their ratio are reported.
//
//   bench_download [--megabytes N] [--runs N]    (default: 500 MB, 5 runs of each)
//
// Options of the Google Benchmark programs (--benchmark_*), which ./zenvo bench passes to every
// benchmark, are ignored.
//
// Everything it writes lies in one folder under /tmp that is removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "devserver/WebServer.h"
#include "platform/Files.h"
#include "update/DownloadTask.h"
#include "update/GlobalUnits.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  long megabytes = 500;
  int runs = 5;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return false;
    if (arg.rfind("--benchmark_", 0) == 0) continue;  // meant for the Google Benchmark programs
    if (i + 1 >= argc) return false;
    const long value = std::strtol(argv[++i], nullptr, 10);
    if (arg == "--megabytes" && value > 0 && value <= 4000) {
      options.megabytes = value;
    } else if (arg == "--runs" && value > 0 && value <= 50) {
      options.runs = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
}

// The folder under /tmp, removed however the program ends its main.
struct Scratch {
  fs::path folder = fs::path("/tmp") / ("zenvo-benchdl-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(folder); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

bool WriteBlob(const fs::path& path, long megabytes) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (long m = 0; m < megabytes && out; ++m) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  return static_cast<bool>(out);
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The client: one download task with the published MD5, to the end of its check.
double ClientRun(const std::string& url, const std::string& md5, bool& ok) {
  auto task = std::make_shared<zenvo::CDownloadTask>(url, "blob.bin", "bench", md5);
  const auto start = Clock::now();
  if (!task->StartTask()) {
    ok = false;
    return 0;
  }
  int state = task->State();
  while (state == zenvo::CDownloadTask::kRunning || state == zenvo::CDownloadTask::kNew) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    state = task->State();
  }
  const double seconds = Seconds(start);
  ok = state == zenvo::CDownloadTask::kDone;
  if (!ok)
    std::fprintf(stderr, "bench_download: the client's download ended in state %d, error %d, after %.1f s (%lld bytes)\n",
                 state, task->Error(), seconds, static_cast<long long>(task->Received()));
  std::error_code ec;
  fs::remove(task->Destination(), ec);
  return seconds;
}

// curl writes the file, md5sum reads it back.
double CurlRun(const std::string& url, const fs::path& file, const std::string& md5, bool& ok) {
  const std::string command = "curl -s -o '" + file.string() + "' '" + url + "' && md5sum '" + file.string() + "'";
  const auto start = Clock::now();
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ok = ::pclose(pipe) == 0;
  } else {
    ok = false;
  }
  const double seconds = Seconds(start);
  ok = ok && out.rfind(md5, 0) == 0;
  std::error_code ec;
  fs::remove(file, ec);
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: bench_download [--megabytes N (1-4000, default 500)] [--runs N (1-50, default 5)]\n");
    return 2;
  }
  Scratch scratch;
  const fs::path web = scratch.folder / "web";
  const fs::path program = scratch.folder / "program";
  fs::create_directories(web);
  fs::create_directories(program);
  if (!WriteBlob(web / "blob.bin", options.megabytes)) {
    std::fprintf(stderr, "bench_download: cannot write %ld MB under %s\n", options.megabytes, scratch.folder.c_str());
    return 1;
  }
  const std::string md5 = zenvo::CGlobalUnits::FileMd5((web / "blob.bin").string());
  zenvo::platform::SetProgramDirectory(program.string());

  zenvo::devserver::WebServer server;
  if (!server.Start(web.string())) {
    std::fprintf(stderr, "bench_download: the web server did not start\n");
    return 1;
  }
  const std::string url = server.BaseUrl() + "/blob.bin";
  zenvo::CGlobalUnits units;

  std::printf("bench_download: %ld MB over loopback, %d runs of each after one warm-up round\n",
              options.megabytes, options.runs);
  std::vector<double> client, curl;
  bool ok = true;
  for (int run = -1; run < options.runs && ok; ++run) {
    bool clientOk = false, curlOk = false;
    const double c = ClientRun(url, md5, clientOk);
    const double k = CurlRun(url, scratch.folder / "curl.bin", md5, curlOk);
    ok = clientOk && curlOk;
    if (!ok) std::fprintf(stderr, "bench_download: a download failed (client %d, curl %d)\n", clientOk, curlOk);
    if (run < 0) continue;  // the warm-up round
    client.push_back(c);
    curl.push_back(k);
    std::printf("  run %d: client %.3f s, curl + md5sum %.3f s\n", run + 1, c, k);
  }
  if (!ok) return 1;
  const double clientMedian = Median(client), curlMedian = Median(curl);
  const double mb = static_cast<double>(options.megabytes);
  std::printf("client (download + MD5 while writing): median %.3f s (%.0f MB/s)\n", clientMedian, mb / clientMedian);
  std::printf("curl -s -o FILE URL && md5sum FILE:     median %.3f s (%.0f MB/s)\n", curlMedian, mb / curlMedian);
  std::printf("ratio client / curl+md5sum: %.2fx\n", clientMedian / curlMedian);
  return 0;
}
