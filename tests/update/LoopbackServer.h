// A small HTTP server on a loopback ephemeral port for the update tests that need answers a
// plain file server does not give (redirections, slow bodies, counted requests).
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace zenvo::test {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }

  httplib::Server& Server() { return m_server; }

  // Serves the files below `root`, as the stand-in web server does, and counts every request
  // before it is answered (so a count read after an answer already holds it).
  bool Start(const std::string& root) {
    if (!m_server.set_mount_point("/", root)) return false;
    return Start();
  }
  int RequestCount() const { return m_requests.load(); }

  // Starts listening; call after the handlers are in place.
  bool Start() {
    m_server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++m_requests;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) return false;
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  void Stop() {
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

 private:
  httplib::Server m_server;
  std::thread m_thread;
  int m_port = 0;
  std::atomic<int> m_requests{0};
};

// An address on which nothing listens: a port that was free a moment ago.
inline std::string DeadAddress() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace zenvo::test
