// Stand-in for the platform's web server: serves the files of a web root over HTTP (server
// lists, update files, pages) on its own thread. Files are streamed in pieces, so a large one
// is never held in memory whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace zenvo::devserver {

class WebServer {
 public:
  WebServer();
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Serves `root` on host:port (port 0: ephemeral); false when the folder or port is unusable.
  bool Start(const std::string& root, const std::string& host = "127.0.0.1", std::uint16_t port = 0);
  void Stop();
  std::uint16_t Port() const { return m_port; }
  // Requests answered so far.
  int RequestCount() const { return m_requests.load(); }
  // The path and query of the last request.
  std::string LastTarget() const;
  // The base address, "http://host:port".
  std::string BaseUrl() const;

 private:
  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  std::string m_host;
  std::uint16_t m_port = 0;
  std::atomic<int> m_requests{0};
  mutable std::mutex m_lock;
  std::string m_lastTarget;
};

}  // namespace zenvo::devserver
