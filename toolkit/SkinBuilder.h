// CSkinBuilder: builds a control tree from a skin — a file of the window's skin folder or
// skin text held in the program — and keeps the registry of element kinds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zenvo::toolkit {

class CContainerUI;
class CControlUI;
class CManagerUI;

using ControlFactory = std::function<CControlUI*()>;

class CSkinBuilder {
 public:
  // Registers (or replaces) an element kind, e.g. RegisterControlKind("Verify", …).
  static bool RegisterControlKind(std::string kind, ControlFactory factory);
  static bool IsControlKind(std::string_view kind);
  // A new control of a registered kind, or null.
  static CControlUI* CreateControl(std::string_view kind);

  struct Options {
    // Asked first for every element kind (a window's own kinds); null = not one of them.
    std::function<CControlUI*(std::string_view kind)> createControl;
    // Receives a description of what was wrong when building fails.
    std::string* error = nullptr;
  };

  // Builds `fileOrText` (text when it starts with '<', else a skin the program holds as the
  // resource ":/skins/<name>", else a file name in the manager's skin folder). The window
  // attributes, fonts and default attributes of a `Window` element go to the manager; with a
  // parent, the built controls are added to it. Returns the first control built (owned by the
  // parent, else by the caller), or null on any error. Item skins are built many times by
  // calling this again.
  static CControlUI* Build(std::string_view fileOrText, CManagerUI* manager, CContainerUI* parent = nullptr,
                           const Options* options = nullptr);

  // Limits on what a skin may hold.
  static constexpr std::size_t kMaxSkinBytes = 4u * 1024u * 1024u;
  static constexpr int kMaxDepth = 64;
  static constexpr int kMaxIncludeDepth = 8;
};

}  // namespace zenvo::toolkit
