// Image texts of skins (`file='x.png' source='…' dest='…' corner='…' fade='…' xtiled='…'`),
// safe resolution of picture paths, a picture cache and drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Attributes.h"

class QPainter;
class QPixmap;
class QRect;

namespace zenvo::toolkit::detail {

struct ImageTextParts {
  std::string file;
  std::optional<Rect> source;
  std::optional<Rect> dest;
  Rect corner;
  int fade = 255;
  bool xtiled = false;
  bool ytiled = false;
};

// A bare file name or key='value' pairs; false when no file is named or a value is malformed.
bool ParseImageText(std::string_view text, ImageTextParts& out);

// `relative` inside `folder`, as a full path; nullopt when it is empty, absolute, too long or
// leads outside `root` (also through symbolic links). `\` and `/` both separate folders.
std::optional<std::string> ResolveResourcePath(std::string_view folder, std::string_view root,
                                               std::string_view relative);

// An image text parsed, with the full path of its picture.
struct ResolvedImage {
  ImageTextParts parts;
  std::string path;
};

// The image texts one control draws, each parsed and its path resolved (with the link check of
// ResolveResourcePath) once rather than at every paint. Entries are keyed by the resource root,
// the skin folder and the text, so a changed root or folder resolves anew. A path that named
// no file yet is not kept: its link check runs again at the next paint, so a link put there
// later is still seen. ForgetResolvedImages() makes every cache start over.
class ImageTextCache {
 public:
  // The parsed text and full path (valid until the next call); null when the text is malformed
  // or the path refused.
  const ResolvedImage* Resolve(std::string_view folder, std::string_view root, std::string_view text);

 private:
  struct Entry {
    std::string root;
    std::string folder;
    std::string text;
    std::optional<ResolvedImage> image;
  };
  static constexpr std::size_t kMaxEntries = 16;  // a control draws a handful of pictures
  std::vector<Entry> m_entries;
  std::uint64_t m_generation = 0;
  std::optional<ResolvedImage> m_uncached;
};
void ForgetResolvedImages();

// The picture at a full path (cached); null when it cannot be read or is too large.
const QPixmap* LoadPicture(const std::string& path);
void ClearPictureCache();
inline constexpr long long kMaxPictureBytes = 16ll * 1024 * 1024;

// Draws a picture into `target` (the control's rectangle) as its image text says.
void DrawPicture(QPainter& painter, const QRect& target, const QPixmap& picture, const ImageTextParts& parts);

}  // namespace zenvo::toolkit::detail
