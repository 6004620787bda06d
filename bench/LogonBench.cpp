// bench_logon: zenvo-devserver under load, over loopback only. Starts the server on a free port
// and measures, each part bounded in count and time:
//   logons    logons per second and p50/p99 latency (connect to the finished logon) with 1, 10
//             and 100 clients signing in over and over;
//   idle      the server's resident memory before and with N connections that never answer the
//             handshake (memory per connection), how many it still holds after its handshake
//             deadline, and its memory once they are gone;
//   burst     1,000 logons started at once: the share answered;
//   flood     a good client's logon latency while 4 clients send logon requests without ever
//             reading the answers (reconnecting when dropped).
// The clients speak the packet protocol with the client's own codec (transport/PacketCodec.h),
// the logon record of services/LogonRecords.h and the client's password digest.
//
// Usage: bench_logon [--server PATH] [--only logons|idle|burst|flood] [--idle N]
// (arguments meant for Google Benchmark programs, --benchmark_*, are ignored).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/TextCodec.h"
#include "services/LogonRecords.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"
#include "transport/PacketCodec.h"

namespace {

using namespace zenvo;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Every logon request carries this account and the digest of this password, and a logon counts as
// done only when the server answers with the logon-finish command, so the server must accept this
// pair for the logon figures to mean anything.
constexpr const char* kAccount = "zhangsan";
constexpr const char* kPassword = "zs123456";

// Turns a clock duration into fractional milliseconds, e.g. 1500 µs gives 1.5.
double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// zenvo-devserver on free loopback ports, its log thrown away.
class Server {
 public:
  Server(const std::string& binary, const std::string& outFile) {
    // Every part of main reuses the same file name, so the previous server's port line must not be
    // read.
    std::remove(outFile.c_str());
    // `exec` replaces the shell with the server, so the started process is the server itself:
    // Terminate stops it, and Pid() is the one whose /proc entry RssKiB reads.
    const std::string command = "exec '" + binary + "' --port 0 >'" + outFile + "' 2>/dev/null </dev/null";
    m_process = platform::Process::Start("/bin/sh", {"-c", command});
    for (int i = 0; i < 1000 && m_port == 0 && m_process; ++i) {
      std::ifstream in(outFile);
      std::string line;
      while (std::getline(in, line)) {
        // The prefix is 16 characters long, and atoi stops at the first non-digit after it.
        if (line.rfind("login 127.0.0.1:", 0) == 0) m_port = static_cast<std::uint16_t>(std::atoi(line.c_str() + 16));
      }
      if (m_port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Server() {
    if (m_process) m_process->Terminate();
  }
  std::uint16_t Port() const { return m_port; }
  // Resident memory in KiB (VmRSS).
  long RssKiB() const {
    std::ifstream in("/proc/" + std::to_string(m_process->Pid()) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  }

 private:
  std::unique_ptr<platform::Process> m_process;
  std::uint16_t m_port = 0;
};

// One client connection, driven by the poll loop below.
struct Client {
  // A kLogon client signs in once and closes. A kFlood client sends logon requests without
  // reading. A kIdle client never answers the handshake.
  enum class Role { kLogon, kFlood, kIdle };
  // A logon client moves from kConnecting to kHandshake, then kSignedIn, then kDone. A flooder
  // goes to kRunning after its handshake. An idle client stays in kHandshake. kFailed can be
  // reached from any state.
  enum class State { kConnecting, kHandshake, kSignedIn, kRunning, kDone, kFailed };
  Role role = Role::kLogon;
  State state = State::kConnecting;
  int fd = -1;
  Clock::time_point start, end;  // of the last logon
  // Stays default-constructed if no handshake was ever answered, and RunBurst tests for that.
  Clock::time_point greeted;      // its handshake arrived
  // Lets RunLogons count each finished logon once before it restarts the client.
  bool counted = false;           // its outcome is in the figures
  Bytes in, out;
  std::unique_ptr<PacketCodec> codec;  // made once linked: it is not cheap to make
  int floodSent = 0;

  // Closing in the destructor means clearing a client vector drops all its connections; RunIdle
  // relies on this for its last memory reading.
  ~Client() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  bool Finished() const { return state == State::kDone || state == State::kFailed; }
};

// The request is encoded by the connection's own codec, which Step creates only after the
// handshake has arrived.
Bytes LogonRequest(PacketCodec& codec) {
  tagLogonAccounts request{};
  request.dwPlazaVersion = kPlazaVersion;
  SetFixedText(request.szMachineID, std::u16string(u"BENCHMACHINE"));
  SetFixedText(request.szPassword, CKQEncrypt::PasswordDigest(platform::Utf8ToUtf16(kPassword)));
  SetFixedText(request.szAccounts, platform::Utf8ToUtf16(kAccount));
  request.cbLogonKind = kLogonKindAccount;
  auto packet = codec.Encode(kMainLogon, kSubLogonAccounts, &request, sizeof request);
  return Bytes(packet.begin(), packet.end());
}

// Starts a non-blocking connect and resets the per-logon fields, so a finished Client can be
// started again. Returns true if the connect completed at once or is in progress; Step sees
// completion through POLLOUT. Start does not touch floodSent or greeted, and the fd must already
// be closed, which Fail and a finished logon both ensure.
bool Start(Client& c, std::uint16_t port) {
  c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (c.fd < 0) return false;
  int one = 1;
  ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The clock starts before connect, so a logon's latency includes the TCP connect.
  c.start = Clock::now();
  c.counted = false;
  c.state = Client::State::kConnecting;
  c.in.clear();
  c.out.clear();
  c.codec.reset();
  const int rc = ::connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return rc == 0 || errno == EINPROGRESS;
}

// A flooder that has sent this many requests and flushed them all is reconnected by RunFlood.
constexpr int kFloodRequestsPerConnection = 20000;

void Fail(Client& c) {
  c.state = Client::State::kFailed;
  c.Close();
}

// Advances one client by one poll result, in a fixed order: finish the connect, drain the socket,
// answer the handshake, decode packets, top up flood output, then flush. Each of these steps can
// move the state, so later steps in the same call see the new state.
void Step(Client& c, short revents) {
  // A finished non-blocking connect shows up as writable or as an error, and SO_ERROR tells which.
  if (c.state == Client::State::kConnecting && (revents & (POLLOUT | POLLERR | POLLHUP))) {
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error != 0) return Fail(c);
    c.state = Client::State::kHandshake;
  }
  // Reads until EAGAIN. Zero bytes means the server closed the connection, which fails the client.
  if (revents & POLLIN) {
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        c.in.insert(c.in.end(), buffer, buffer + n);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Fail(c);
      break;
    }
  } else if ((revents & (POLLERR | POLLHUP)) && c.state != Client::State::kConnecting) {
    return Fail(c);
  }
  // Idle clients never consume the handshake bytes, so `in.size() >= kHandshakeAnswerSize` stays
  // true for them. RunIdle and RunConnectBurst count greeted clients that way.
  if (c.state == Client::State::kHandshake && c.in.size() >= kHandshakeAnswerSize && c.role != Client::Role::kIdle) {
    std::array<std::uint8_t, kHandshakeAnswerSize> answer;
    BuildHandshakeAnswer(c.in.data() + kPacketHeaderSize, 256, answer);
    c.in.erase(c.in.begin(), c.in.begin() + kHandshakeAnswerSize);
    c.greeted = Clock::now();
    c.codec = std::make_unique<PacketCodec>();
    // The handshake answer and the logon request are queued together and leave in the same flush
    // below.
    c.out.insert(c.out.end(), answer.begin(), answer.end());
    const Bytes request = LogonRequest(*c.codec);
    c.out.insert(c.out.end(), request.begin(), request.end());
    c.state = c.role == Client::Role::kFlood ? Client::State::kRunning : Client::State::kSignedIn;
  }
  // Each packet carries its total size as a little-endian 16-bit value at offset 2. A size outside
  // the header-to-maximum range fails the client. A partial packet waits for the next read.
  if (c.state == Client::State::kSignedIn) {
    while (c.in.size() >= kPacketHeaderSize) {
      const std::size_t size = ReadU16LE(c.in.data() + 2);
      if (size < kPacketHeaderSize || size > kPacketMaxSize) return Fail(c);
      if (c.in.size() < size) break;
      PacketCommand command;
      std::span<const std::uint8_t> payload;
      if (!c.codec->Decode(c.in.data(), size, command, payload)) return Fail(c);
      c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(size));
      if (command.mainCommand == kMainLogon && command.subCommand == kSubLogonFailure) return Fail(c);
      // Closing here ends the connection after one logon; RunLogons and RunFlood start it again.
      if (command.mainCommand == kMainLogon && command.subCommand == kSubLogonFinish) {
        c.state = Client::State::kDone;
        c.end = Clock::now();
        c.Close();
        return;
      }
    }
  }
  // A flooder keeps its pipe full of logon requests and reads nothing.
  if (c.state == Client::State::kRunning && c.out.size() < 4096 && c.floodSent < kFloodRequestsPerConnection) {
    for (int i = 0; i < 32; ++i) {
      const Bytes request = LogonRequest(*c.codec);
      c.out.insert(c.out.end(), request.begin(), request.end());
      ++c.floodSent;
    }
  }
  while (!c.out.empty() && c.fd >= 0) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error here instead of a SIGPIPE that
    // would end the program.
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.out.erase(c.out.begin(), c.out.begin() + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return Fail(c);
  }
}

// Polls the clients once (up to `waitMs`) and advances those that are ready.
void PollOnce(std::vector<std::unique_ptr<Client>>& clients, int waitMs) {
  // `owners` runs parallel to `fds`, so each poll result maps back to its client.
  std::vector<pollfd> fds;
  std::vector<Client*> owners;
  for (auto& c : clients) {
    if (c->fd < 0 || c->Finished()) continue;
    short events = 0;
    // POLLOUT is requested while connecting, while output is pending, and always for flooders,
    // whose writable event is what triggers the top-up in Step.
    if (c->state == Client::State::kConnecting || !c->out.empty() || c->state == Client::State::kRunning) {
      events |= POLLOUT;
    }
    // POLLERR and POLLHUP are reported even without being requested, so a dropped flooder still
    // reaches Fail in Step.
    if (c->state != Client::State::kRunning) events |= POLLIN;
    fds.push_back({c->fd, events, 0});
    owners.push_back(c.get());
  }
  if (fds.empty()) return;
  // On a timeout or a poll error, no client is stepped.
  if (::poll(fds.data(), fds.size(), waitMs) <= 0) return;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0) Step(*owners[i], fds[i].revents);
  }
}

struct Latencies {
  std::vector<double> ms;
  // Sorts in place and returns the element at floor(q·n), capped at n−1. With n=200, P(0.99) is
  // index 198 and P(0.5) is index 100. Returns 0 when there is no latency. After a call, ms.back()
  // is the maximum.
  double P(double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  }
};

// `concurrency` clients sign in over and over until `total` logons or `seconds` passed.
void RunLogons(std::uint16_t port, int concurrency, int total, double seconds) {
  // Keeps up to `concurrency` logons in flight. Each finished client is counted once and restarted
  // while fewer than `total` have been started. The loop stops at the deadline, or earlier once no
  // socket is open. The rate is done/elapsed.
  std::vector<std::unique_ptr<Client>> clients;
  Latencies latencies;
  int started = 0, failed = 0;
  const auto begin = Clock::now();
  const auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (int i = 0; i < concurrency && started < total; ++i, ++started) {
    clients.push_back(std::make_unique<Client>());
    // A client whose start fails is marked failed, so the first pass counts it and starts it
    // again.
    if (!Start(*clients.back(), port)) Fail(*clients.back());
  }
  while (Clock::now() < end) {
    PollOnce(clients, 100);
    bool anyOpen = false;
    for (auto& c : clients) {
      if (c->Finished() && !c->counted) {
        c->counted = true;
        if (c->state == Client::State::kDone) latencies.ms.push_back(Ms(c->end - c->start));
        if (c->state == Client::State::kFailed) ++failed;
        if (started < total) {
          ++started;
          if (!Start(*c, port)) Fail(*c);
        }
      }
      anyOpen = anyOpen || c->fd >= 0;
    }
    if (!anyOpen) break;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  const std::size_t done = latencies.ms.size();
  std::printf("logons  clients=%-3d logons=%zu failed=%d in %.2f s: %.0f logons/s  p50 %.2f ms  p99 %.2f ms\n",
              concurrency, done, failed, elapsed, static_cast<double>(done) / elapsed, latencies.P(0.5),
              latencies.P(0.99));
}

// Measures server memory with `count` silent connections. The per-connection figure is (with −
// before) / held; e.g. RSS going from 10,000 to 30,000 KiB with 2,000 held gives 10 KiB each. A
// connection the server closes shows up as a zero-byte read, which fails the client and closes its
// fd, so `open` counts the connections still held after 12 s.
void RunIdle(Server& server, const std::string& label, int count) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = server.RssKiB();
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<Client>());
    clients.back()->role = Client::Role::kIdle;
    if (!Start(*clients.back(), server.Port())) Fail(*clients.back());
  }
  // Each has its handshake once the server took it.
  const auto until = Clock::now() + std::chrono::seconds(10);
  // Counts clients with buffered handshake bytes, which idle clients keep (see Step).
  auto greeted = [&] {
    return std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->in.size() >= kHandshakeAnswerSize; });
  };
  while (Clock::now() < until && greeted() < count) PollOnce(clients, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long with = server.RssKiB();
  const long held = greeted();
  std::printf("idle    %s: %ld of %d connections held; server RSS %ld KiB -> %ld KiB (%.1f KiB per connection)\n",
              label.c_str(), held, count, before, with,
              held > 0 ? static_cast<double>(with - before) / static_cast<double>(held) : 0.0);
  // Past the 10-second handshake deadline: which does the server still hold?
  const auto later = Clock::now() + std::chrono::seconds(12);
  while (Clock::now() < later) PollOnce(clients, 100);
  const long open = std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->fd >= 0; });
  const long after = server.RssKiB();
  clients.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::printf("idle    %s: after 12 s %ld still open; server RSS %ld KiB, %ld KiB once all are closed\n",
              label.c_str(), open, after, server.RssKiB());
}

// Starts `count` logons at once and waits up to 15 s. It reports the logons answered, those under
// 1 s, latency percentiles, and how many clients were greeted within 1 s of their start.
void RunBurst(std::uint16_t port, int count) {
  std::vector<std::unique_ptr<Client>> clients;
  const auto begin = Clock::now();
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<Client>());
    if (!Start(*clients.back(), port)) Fail(*clients.back());
  }
  const auto until = begin + std::chrono::seconds(15);
  auto finished = [&] {
    return std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->Finished(); });
  };
  while (Clock::now() < until && finished() < count) PollOnce(clients, 100);
  Latencies latencies;
  long withinOne = 0, acceptedWithinOne = 0;
  for (auto& c : clients) {
    // A default-constructed `greeted` means the client never received the handshake.
    if (c->greeted != Clock::time_point{} && c->greeted - c->start < std::chrono::seconds(1)) ++acceptedWithinOne;
    if (c->state != Client::State::kDone) continue;
    latencies.ms.push_back(Ms(c->end - c->start));
    if (latencies.ms.back() < 1000) ++withinOne;
  }
  const long answered = static_cast<long>(latencies.ms.size());
  // A connect that overflowed the listen backlog is greeted only after the handshake of the TCP
  // connection is sent again (1 s, 3 s, 7 s later): the share greeted within a second shows it.
  std::printf("burst   %d logons at once: %ld answered (%.1f %%) in 15 s, %ld within 1 s, p50 %.0f ms, p99 %.0f ms; "
              "%ld greeted within 1 s\n",
              count, answered, 100.0 * static_cast<double>(answered) / count, withinOne, latencies.P(0.5),
              latencies.P(0.99), acceptedWithinOne);
}

// `count` connects at once, nothing more: how many are greeted with the handshake within a
// second (a connect dropped from a full backlog comes again only after a second or more).
void RunConnectBurst(std::uint16_t port, int count) {
  // Uses idle clients, so only the handshake arrival is counted. The count is read once at 1 s and
  // again at up to 8 s.
  std::vector<std::unique_ptr<Client>> clients;
  const auto begin = Clock::now();
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<Client>());
    clients.back()->role = Client::Role::kIdle;
    if (!Start(*clients.back(), port)) Fail(*clients.back());
  }
  auto greeted = [&] {
    return std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->in.size() >= kHandshakeAnswerSize; });
  };
  while (Clock::now() < begin + std::chrono::seconds(1) && greeted() < count) PollOnce(clients, 20);
  const long withinOne = greeted();
  while (Clock::now() < begin + std::chrono::seconds(8) && greeted() < count) PollOnce(clients, 20);
  std::printf("burst   %d connects at once: %ld greeted within 1 s, %ld within 8 s\n", count, withinOne,
              static_cast<long>(greeted()));
}

// Flooders stream for 500 ms before the good client starts. The good client is last in the vector,
// so the reconnect loop (i + 1 < size) skips it. It then signs in repeatedly until `logons`
// results or 60 s.
void RunFlood(std::uint16_t port, int flooders, int logons) {
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < flooders; ++i) {
    clients.push_back(std::make_unique<Client>());
    clients.back()->role = Client::Role::kFlood;
    Start(*clients.back(), port);
  }
  const auto warm = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < warm) PollOnce(clients, 20);
  clients.push_back(std::make_unique<Client>());
  // The reference stays valid because the Client lives behind a unique_ptr and nothing is added
  // after it.
  Client& good = *clients.back();
  Latencies latencies;
  int reconnects = 0, done = 0, failed = 0;
  const auto until = Clock::now() + std::chrono::seconds(60);
  Start(good, port);
  while (Clock::now() < until && done + failed < logons) {
    PollOnce(clients, 20);
    if (good.Finished()) {
      if (good.state == Client::State::kDone) {
        latencies.ms.push_back(Ms(good.end - good.start));
        ++done;
      } else {
        ++failed;
      }
      if (done + failed < logons) Start(good, port);
    }
    for (std::size_t i = 0; i + 1 < clients.size(); ++i) {
      Client& f = *clients[i];
      // A flooder is reconnected when the server dropped it, or when it reached its cap and
      // flushed everything.
      if (f.state == Client::State::kFailed || (f.state == Client::State::kRunning && f.floodSent >= kFloodRequestsPerConnection && f.out.empty())) {
        ++reconnects;
        f.Close();
        // Start leaves floodSent alone, so it is reset here.
        f.floodSent = 0;
        Start(f, port);
      }
    }
  }
  // P sorts the latencies, so it must run before ms.back() is read as the maximum below.
  const double p50 = latencies.P(0.5);
  std::printf("flood   %d flooders (%d reconnects): good logons %d answered, %d failed, p50 %.2f ms, max %.2f ms\n",
              flooders, reconnects, done, failed, p50, latencies.ms.empty() ? 0.0 : latencies.ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary;
  std::string only;
  int idleCount = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--server" && i + 1 < argc) {
      binary = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--idle" && i + 1 < argc) {
      // The idle connection count is clamped to 1–10000.
      idleCount = std::clamp(std::atoi(argv[++i]), 1, 10000);
    } else if (a.rfind("--benchmark", 0) == 0) {
      // meant for the Google Benchmark programs
    } else {
      std::fprintf(stderr, "Usage: bench_logon [--server PATH] [--only logons|idle|burst|flood] [--idle N]\n");
      return 2;
    }
  }
  // The default server path is relative to this program's folder, e.g. "build/bench/bench_logon"
  // gives "build/bench/../bin/zenvo-devserver". Without a slash, "./../bin/zenvo-devserver" is
  // used.
  if (binary.empty()) {
    std::string self = argv[0];
    const auto slash = self.rfind('/');
    binary = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/../bin/zenvo-devserver";
  }
  const std::string outFile = "/tmp/bench_logon." + std::to_string(::getpid()) + ".out";
  // Each part gets a fresh server, so connections and memory left by one part are not measured by
  // the next.
  auto fresh = [&] { return std::make_unique<Server>(binary, outFile); };
  auto want = [&](const char* part) { return only.empty() || only == part; };

  if (want("logons")) {
    auto server = fresh();
    // The comma expression prints the message and then returns 1. Only this part checks that the
    // server started.
    if (server->Port() == 0) return std::fprintf(stderr, "bench_logon: %s did not start\n", binary.c_str()), 1;
    RunLogons(server->Port(), 1, 2000, 10);
    RunLogons(server->Port(), 10, 5000, 10);
    RunLogons(server->Port(), 100, 10000, 10);
  }
  if (want("idle")) {
    auto server = fresh();
    RunIdle(*server, std::to_string(idleCount) + " silent", idleCount);
  }
  // The "burst" part runs the connect-only burst and then the logon burst, each on its own server.
  if (want("burst")) {
    auto server = fresh();
    RunConnectBurst(server->Port(), 1000);
  }
  if (want("burst")) {
    auto server = fresh();
    RunBurst(server->Port(), 1000);
  }
  if (want("flood")) {
    auto server = fresh();
    RunFlood(server->Port(), 4, 20);
  }
  std::remove(outFile.c_str());
  return 0;
}
