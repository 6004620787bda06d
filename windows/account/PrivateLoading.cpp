/*
 * Keeps one loading window for its owner and creates it lazily. Show opens a new window when none
 * exists or the old one is gone, then centres it and sets the text. Hide only makes it invisible,
 * while Close, which the destructor also runs, closes the window and drops it.
 */
#include "windows/account/PrivateLoading.h"

#include "toolkit/Label.h"
#include "windows/dialogs/LoadingWnd.h"

namespace zenvo::windows {

CPrivateLoading::CPrivateLoading(std::string title) : m_title(std::move(title)) {}

CPrivateLoading::~CPrivateLoading() {
  Close();
}

void CPrivateLoading::Show(platform::WindowHandle owner, std::u16string_view text) {
  if (!m_window || !m_window->IsWindow()) {
    m_window = std::make_unique<CLoadingWnd>();
    // If the window fails to open it is dropped, so nothing shows and the next Show tries again.
    if (!m_window->Open(owner, m_title)) {
      m_window.reset();
      return;
    }
  }
  m_window->CenterWindow();
  m_window->ShowText(text);
}

void CPrivateLoading::Hide() {
  if (m_window && m_window->IsWindow()) m_window->ShowWindow(false);
}

void CPrivateLoading::Close() {
  if (m_window && m_window->IsWindow()) m_window->SendMessage(platform::kWmClose, 0, 0);
  m_window.reset();
}

bool CPrivateLoading::IsShown() const {
  return m_window && m_window->IsWindow() && m_window->IsWindowVisible();
}

std::string CPrivateLoading::Text() const {
  const auto* label = m_window ? m_window->FindControl<toolkit::CLabelUI>("LBL_DESP") : nullptr;
  return label != nullptr ? label->GetText() : std::string();
}

}  // namespace zenvo::windows
