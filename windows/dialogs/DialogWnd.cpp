#include "windows/dialogs/DialogWnd.h"

#include <filesystem>
#include <fstream>

#include "shell/PlatformConfig.h"
#include "toolkit/Label.h"
#include "toolkit/SkinBuilder.h"

namespace zenvo::windows {
namespace {
constexpr std::string_view kThemeInclude = R"(<Include source="theme.xml" />)";
}  // namespace

std::string CDialogWnd::GetSkinFolder() {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  if (config && config->IsLoaded() && !config->GetSkinName().empty()) return config->GetSkinName();
  return CWindowBase::GetSkinFolder();
}

std::string CDialogWnd::GetSkinFile() {
  return m_skinText.empty() ? SkinName() : m_skinText;
}

// The skin builder refuses an Include whose file holds no control, as the theme (fonts and
// default attributes only) does. So the theme is applied to the manager first and the skin is
// built from its text without that Include; a skin without it is built from its file as is.
void CDialogWnd::PrepareSkin() {
  m_skinText.clear();
  toolkit::CManagerUI& manager = GetManager();
  manager.SetSkinFolder(GetSkinFolder());
  const auto path = manager.ResolvePath(SkinName());
  if (!path) return;
  std::error_code error;
  const auto size = std::filesystem::file_size(*path, error);
  if (error || size > toolkit::CSkinBuilder::kMaxSkinBytes) return;  // the builder reports it
  std::ifstream file(*path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!file.read(text.data(), static_cast<std::streamsize>(text.size()))) return;
  const std::size_t at = text.find(kThemeInclude);
  if (at == std::string::npos) return;
  text.erase(at, kThemeInclude.size());
  std::string ignored;  // "holds no control": the fonts and defaults are in the manager
  toolkit::CSkinBuilder::Options options;
  options.error = &ignored;
  toolkit::CSkinBuilder::Build("theme.xml", &manager, nullptr, &options);
  // Text skins start with '<': drop what comes before the XML declaration, if anything.
  const std::size_t start = text.find('<');
  if (start == std::string::npos) return;
  m_skinText = text.substr(start);
}

void CDialogWnd::InitWindow() {
  if (auto* title = FindControl<toolkit::CLabelUI>("LBL_TITLE")) title->SetText(GetTitle());
}

bool CDialogWnd::Open(platform::WindowHandle owner, std::string title, std::uint32_t style, int cx, int cy) {
  m_closeSeen = false;
  m_closeResult = 0;
  PrepareSkin();
  if (!Create(owner, std::move(title), style & ~toolkit::kStyleVisible, 0, 0, 0, cx, cy)) return false;
  CenterWindow();
  return true;
}

int CDialogWnd::RunModal(int onQuit) {
  ShowModal();
  return m_closeSeen ? m_closeResult : onQuit;
}

platform::LResult CDialogWnd::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam,
                                            bool& handled) {
  handled = false;
  if (message == platform::kWmClose && !m_closeSeen) {
    m_closeSeen = true;
    m_closeResult = static_cast<int>(wParam);
  }
  return 0;
}

void CDialogWnd::OnFinalMessage() {
  if (m_deleteOnClose) delete this;
}

}  // namespace zenvo::windows
