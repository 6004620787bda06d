#include "devserver/WebServer.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>

namespace zenvo::devserver {

WebServer::WebServer() = default;

WebServer::~WebServer() {
  Stop();
}

bool WebServer::Start(const std::string& root, const std::string& host, std::uint16_t port) {
  Stop();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return false;
  m_server = std::make_unique<httplib::Server>();
  // Files only, below the root (the library refuses paths that climb out of it).
  if (!m_server->set_mount_point("/", root)) return false;
  m_server->set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(m_lock);
    m_lastTarget = request.target;
    ++m_requests;
  });
  int bound = port == 0 ? m_server->bind_to_any_port(host) : (m_server->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    m_server.reset();
    return false;
  }
  m_host = host;
  m_port = static_cast<std::uint16_t>(bound);
  m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
  // Stop() must find the loop running, or it could not end it.
  while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void WebServer::Stop() {
  if (m_server) m_server->stop();
  if (m_thread.joinable()) m_thread.join();
  m_server.reset();
  m_port = 0;
}

std::string WebServer::LastTarget() const {
  std::lock_guard lock(m_lock);
  return m_lastTarget;
}

std::string WebServer::BaseUrl() const {
  return "http://" + m_host + ":" + std::to_string(m_port);
}

}  // namespace zenvo::devserver
