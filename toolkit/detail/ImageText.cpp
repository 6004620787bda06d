/*
 * Parses skin image texts, checks that their picture paths stay inside a resource root, caches
 * resolved texts and decoded pictures, and draws a picture with an optional source cut,
 * destination offset, fade, tiling and nine-part corners. A control's ImageTextCache parses a text
 * and checks its path once, LoadPicture turns the path into a pixmap, and DrawPicture paints it
 * with the parsed parts. ForgetResolvedImages bumps a shared generation that each cache compares
 * on its next lookup.
 */
#include "toolkit/detail/ImageText.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <unordered_map>

namespace zenvo::toolkit::detail {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPathLength = 1024;
constexpr std::size_t kMaxCachedPictures = 512;

// True when `path` is `root` or lies below it (both lexically normal and absolute).
bool IsInside(const fs::path& path, const fs::path& root) {
  // Compares component by component, so root /a/b holds /a/b/c but not /a/bc; the path iterator
  // also advances when an empty root component is skipped.
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

fs::path NormalFolder(std::string_view folder) {
  fs::path p(std::string{folder});
  std::error_code ec;
  if (p.is_relative()) p = fs::absolute(p, ec);
  return p.lexically_normal();
}

}  // namespace

bool ParseImageText(std::string_view text, ImageTextParts& out) {
  // The output is cleared first, so a false return never leaves an earlier parse behind;
  // whitespace-only text gives false.
  out = ImageTextParts{};
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.find('=') == std::string_view::npos) {  // a bare file name
    std::size_t end = text.find_last_not_of(" \t\r\n");
    out.file = std::string(text.substr(0, end + 1));
    return !out.file.empty();
  }
  for (const auto& [key, value] : ParseAttributeList(text)) {
    // Either key names the file and the later one wins; unknown keys are ignored, while a
    // malformed rectangle or a fade outside 0 to 255 rejects the whole text.
    if (key == "file" || key == "res") {
      out.file = value;
    } else if (key == "source") {
      out.source = ParseRect(value);
      if (!out.source) return false;
    } else if (key == "dest") {
      out.dest = ParseRect(value);
      if (!out.dest) return false;
    } else if (key == "corner") {
      auto corner = ParseRect(value);
      if (!corner) return false;
      out.corner = *corner;
    } else if (key == "fade") {
      auto fade = ParseNumber(value);
      if (!fade || *fade < 0 || *fade > 255) return false;
      out.fade = static_cast<int>(*fade);
    } else if (key == "xtiled") {
      out.xtiled = ParseBool(value);
    } else if (key == "ytiled") {
      out.ytiled = ParseBool(value);
    }
  }
  return !out.file.empty();
}

namespace {

// ResolveResourcePath; `linksChecked` tells whether the path named something, whose links
// were then followed and found to stay inside.
std::optional<std::string> Resolve(std::string_view folder, std::string_view root, std::string_view relative,
                                   bool& linksChecked) {
  linksChecked = false;
  if (relative.empty() || relative.size() > kMaxPathLength) return std::nullopt;
  std::string name(relative);
  if (name.find('\0') != std::string::npos) return std::nullopt;
  for (char& c : name) {
    // Backslashes become slashes before the absolute-path check, so a leading backslash is refused
    // like a leading slash.
    if (c == '\\') c = '/';
  }
  // Absolute paths and drive letters are never skin paths.
  if (name.front() == '/' || (name.size() > 1 && name[1] == ':')) return std::nullopt;
  const fs::path rootPath = NormalFolder(root);
  // Lexical normalization folds '..' before the containment check, so folder root/skin with
  // '../../x.png' becomes a path outside root and is refused.
  const fs::path candidate = (NormalFolder(folder) / name).lexically_normal();
  if (!IsInside(candidate, rootPath)) return std::nullopt;
  // A symbolic link must not lead out either.
  std::error_code ec;
  // Only an existing path can be followed through links; a missing one is returned with
  // linksChecked false, which tells the cache not to keep it.
  if (fs::exists(candidate, ec)) {
    const fs::path real = fs::weakly_canonical(candidate, ec);
    const fs::path realRoot = fs::weakly_canonical(rootPath, ec);
    if (ec || !IsInside(real, realRoot)) return std::nullopt;
    linksChecked = true;
  }
  return candidate.string();
}

// Shared by every ImageTextCache; a cache whose stored generation differs drops all its entries
// before its next lookup.
std::atomic<std::uint64_t> g_resolvedGeneration{0};

}  // namespace

std::optional<std::string> ResolveResourcePath(std::string_view folder, std::string_view root,
                                               std::string_view relative) {
  bool linksChecked = false;
  return Resolve(folder, root, relative, linksChecked);
}

const ResolvedImage* ImageTextCache::Resolve(std::string_view folder, std::string_view root,
                                             std::string_view text) {
  const std::uint64_t generation = g_resolvedGeneration.load(std::memory_order_relaxed);
  if (generation != m_generation) {
    m_entries.clear();
    m_generation = generation;
  }
  // Linear search over at most kMaxEntries entries; a cached null image means the text was
  // malformed or its path refused, and it is answered without parsing again.
  for (const Entry& entry : m_entries) {
    if (entry.text == text && entry.folder == folder && entry.root == root) {
      return entry.image ? &*entry.image : nullptr;
    }
  }
  std::optional<ResolvedImage> image;
  bool keep = true;  // malformed texts and refused paths stay so
  ResolvedImage resolved;
  if (ParseImageText(text, resolved.parts)) {
    bool linksChecked = false;
    if (auto path = detail::Resolve(folder, root, resolved.parts.file, linksChecked)) {
      resolved.path = std::move(*path);
      image = std::move(resolved);
      keep = linksChecked;
    }
  }
  // A resolved path that did not exist yet lands in the single m_uncached slot, replaced by the
  // next such call, which is why returned pointers last only until the next call.
  if (!keep) {
    m_uncached = std::move(image);
    return m_uncached ? &*m_uncached : nullptr;
  }
  // A full cache is cleared rather than trimmed; the push_back can also move entries, another
  // reason earlier pointers expire.
  if (m_entries.size() >= kMaxEntries) m_entries.clear();
  m_entries.push_back(Entry{std::string(root), std::string(folder), std::string(text), std::move(image)});
  const Entry& added = m_entries.back();
  return added.image ? &*added.image : nullptr;
}

void ForgetResolvedImages() {
  g_resolvedGeneration.fetch_add(1, std::memory_order_relaxed);
}

namespace {
std::unordered_map<std::string, QPixmap>& Cache() {
  static std::unordered_map<std::string, QPixmap> cache;
  return cache;
}
}  // namespace

const QPixmap* LoadPicture(const std::string& path) {
  auto& cache = Cache();
  // Cached by the exact path string; failed loads are not cached, so an unreadable file is tried
  // again on each call.
  if (auto it = cache.find(path); it != cache.end()) return &it->second;
  const QString file = QString::fromStdString(path);
  QFileInfo info(file);
  if (!info.isFile() || info.size() > kMaxPictureBytes) return nullptr;
  QImageReader reader(file);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > 8192 || size.height() > 8192)) return nullptr;
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  // Clearing the whole cache at the limit leaves every pointer handed out earlier dangling, so
  // callers must not hold one across loads.
  if (cache.size() >= kMaxCachedPictures) cache.clear();
  return &cache.emplace(path, QPixmap::fromImage(std::move(image))).first->second;
}

void ClearPictureCache() {
  Cache().clear();
}

namespace {

void DrawPiece(QPainter& painter, const QRect& to, const QPixmap& picture, const QRect& from, bool xtiled,
               bool ytiled) {
  if (to.isEmpty() || from.isEmpty()) return;
  if (!xtiled && !ytiled) {
    painter.drawPixmap(to, picture, from);
    return;
  }
  // Tiled along one axis, the tile is first stretched to the destination's extent on the other
  // axis so it repeats only where asked; tiled along both, it repeats at its natural size.
  QPixmap tile = picture.copy(from);
  if (xtiled && !ytiled) tile = tile.scaled(tile.width(), to.height());
  if (ytiled && !xtiled) tile = tile.scaled(to.width(), tile.height());
  painter.drawTiledPixmap(to, tile);
}

}  // namespace

void DrawPicture(QPainter& painter, const QRect& target, const QPixmap& picture, const ImageTextParts& parts) {
  QRect source = picture.rect();
  if (parts.source) {
    const Rect& s = *parts.source;
    // Rect edges are exclusive: source 0,0,10,10 gives the 10 by 10 QRect from (0,0) to (9,9),
    // which is then clipped to the picture.
    source = QRect(QPoint(s.left, s.top), QPoint(s.right - 1, s.bottom - 1)).intersected(picture.rect());
  }
  QRect dest = target;
  if (parts.dest) {
    const Rect& d = *parts.dest;
    dest = QRect(QPoint(target.left() + d.left, target.top() + d.top),
                 QPoint(target.left() + d.right - 1, target.top() + d.bottom - 1));
  }
  if (source.isEmpty() || dest.isEmpty()) return;
  painter.save();
  // Fade multiplies the painter's opacity: fade 128 at full opacity draws at about 0.5.
  painter.setOpacity(painter.opacity() * parts.fade / 255.0);
  const Rect& c = parts.corner;
  const bool nine = c.left > 0 || c.top > 0 || c.right > 0 || c.bottom > 0;
  if (!nine) {
    DrawPiece(painter, dest, picture, source, parts.xtiled, parts.ytiled);
  } else {
    // Corners keep their size; edges stretch along one axis, the middle along both.
    const int sl = std::min(c.left, source.width()), sr = std::min(c.right, source.width() - sl);
    const int st = std::min(c.top, source.height()), sb = std::min(c.bottom, source.height() - st);
    const int dl = std::min(sl, dest.width()), dr = std::min(sr, dest.width() - dl);
    const int dt = std::min(st, dest.height()), db = std::min(sb, dest.height() - dt);
    const int sx[4] = {source.left(), source.left() + sl, source.right() + 1 - sr, source.right() + 1};
    const int sy[4] = {source.top(), source.top() + st, source.bottom() + 1 - sb, source.bottom() + 1};
    const int dx[4] = {dest.left(), dest.left() + dl, dest.right() + 1 - dr, dest.right() + 1};
    const int dy[4] = {dest.top(), dest.top() + dt, dest.bottom() + 1 - db, dest.bottom() + 1};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        const QRect from(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
        const QRect to(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
        // Corners are never tiled; edges and the centre tile as the text asks.
        const bool middle = row == 1 || col == 1;
        DrawPiece(painter, to, picture, from, middle && parts.xtiled, middle && parts.ytiled);
      }
    }
  }
  painter.restore();
}

}  // namespace zenvo::toolkit::detail
