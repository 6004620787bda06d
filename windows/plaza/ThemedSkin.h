// The skin text of a window whose skin includes the shared "theme.xml" (fonts, palette and
// control defaults) as a child of its Window: the include is replaced by the theme's own
// fonts and defaults, so that the skin builder receives one self-contained text.
#pragma once

#include <string>

namespace zenvo::toolkit {
class CManagerUI;
}

namespace zenvo::windows {

// The text of `skinFile` in the window's skin folder with `<Include source="theme.xml" />`
// expanded; the bare file name when a file cannot be read (the skin builder then reports what
// is wrong).
std::string ThemedSkinText(const toolkit::CManagerUI& manager, const std::string& skinFile);

}  // namespace zenvo::windows
