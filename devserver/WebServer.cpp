#include "devserver/WebServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace zenvo::devserver {
namespace {

namespace fs = std::filesystem;

// A file goes out in pieces of this size: serving it never holds more than one in memory.
constexpr std::size_t kPieceBytes = 256 * 1024;

std::string ContentType(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"}, {".htm", "text/html"},        {".css", "text/css"},
      {".js", "text/javascript"}, {".json", "application/json"}, {".txt", "text/plain"},
      {".ini", "text/plain"}, {".xml", "text/xml"},         {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
      {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
  };
  const std::string extension = file.extension().string();
  for (const auto& [ending, type] : kTypes) {
    if (extension == ending) return type;
  }
  return "application/octet-stream";
}

// The file below `root` (already canonical) that the decoded request path names: no piece may
// climb ("..") and the file, links followed, must still lie below the root. A path ending in
// "/" names the folder's index.html.
std::optional<fs::path> FileBelow(const fs::path& root, std::string path) {
  if (path.empty() || path.front() != '/' || path.size() > 4096 || path.find('\0') != std::string::npos)
    return std::nullopt;
  if (path.back() == '/') path += "index.html";
  fs::path file = root;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string piece = path.substr(start, end - start);
    if (piece == "..") return std::nullopt;
    if (!piece.empty() && piece != ".") file /= piece;
    start = end + 1;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootEnd != root.end()) return std::nullopt;
  return real;
}

// Sends `file` piece by piece from the offset the server asks for.
void StreamFile(httplib::Response& response, const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (ec || !*stream) {
    response.status = 404;
    return;
  }
  auto piece = std::make_shared<std::vector<char>>(kPieceBytes);
  response.set_content_provider(
      static_cast<std::size_t>(size), ContentType(file),
      [stream, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (static_cast<std::size_t>(stream->tellg()) != offset) stream->seekg(static_cast<std::streamoff>(offset));
        const std::size_t want = std::min(length, piece->size());
        stream->read(piece->data(), static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(stream->gcount());
        // A file that shrank while it was sent ends the response.
        return got > 0 && sink.write(piece->data(), got);
      });
}

}  // namespace

WebServer::WebServer() = default;

WebServer::~WebServer() {
  Stop();
}

bool WebServer::Start(const std::string& root, const std::string& host, std::uint16_t port) {
  Stop();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return false;
  const fs::path realRoot = fs::canonical(root, ec);
  if (ec) return false;
  m_server = std::make_unique<httplib::Server>();
  // Files only, below the root, streamed rather than read whole into memory.
  m_server->Get(".*", [realRoot](const httplib::Request& request, httplib::Response& response) {
    const auto file = FileBelow(realRoot, request.path);
    if (!file) {
      response.status = 404;
      return;
    }
    StreamFile(response, *file);
  });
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
