// Item skins: the small skin files a window builds once per list row or tree node
// ("UserlistItem.xml", "MatchRoomItem.xml", …). CItemSkinCache builds them like
// CSkinBuilder::Build, but reads each file once and keeps its text while the file is unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "toolkit/SkinBuilder.h"

namespace zenvo::toolkit {

class CItemSkinCache {
 public:
  // Builds the item skin `file` of the manager's skin folder (skin text starting with '<' is
  // built as it is). Same results and ownership as CSkinBuilder::Build.
  static CControlUI* Build(std::string_view file, CManagerUI* manager, CContainerUI* parent = nullptr,
                           const CSkinBuilder::Options* options = nullptr);
  // Forgets every kept text.
  static void Clear();
  static std::size_t CachedCount();

  // Only small files are kept, and only so many.
  static constexpr std::size_t kMaxCachedBytes = 64u * 1024u;
  static constexpr std::size_t kMaxEntries = 64;
};

}  // namespace zenvo::toolkit
