// Image texts of skins (`file='x.png' source='…' dest='…' corner='…' fade='…' xtiled='…'`),
// safe resolution of picture paths, a picture cache and drawing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The picture at a full path (cached); null when it cannot be read or is too large.
const QPixmap* LoadPicture(const std::string& path);
void ClearPictureCache();
inline constexpr long long kMaxPictureBytes = 16ll * 1024 * 1024;

// Draws a picture into `target` (the control's rectangle) as its image text says.
void DrawPicture(QPainter& painter, const QRect& target, const QPixmap& picture, const ImageTextParts& parts);

}  // namespace zenvo::toolkit::detail
