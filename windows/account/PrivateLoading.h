// The loading window a service window keeps for itself (safe box, exchange, gift): created on
// first use over its owner with the owner's title, shown with a progress text and hidden when a
// reply arrives; it goes with its owner.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Messages.h"

namespace zenvo::windows {

class CLoadingWnd;

class CPrivateLoading {
 public:
  explicit CPrivateLoading(std::string title);
  ~CPrivateLoading();
  CPrivateLoading(const CPrivateLoading&) = delete;
  CPrivateLoading& operator=(const CPrivateLoading&) = delete;

  void Show(platform::WindowHandle owner, std::u16string_view text);
  void Hide();
  // Closes the window (the owner is closing).
  void Close();
  bool IsShown() const;
  // The progress text last shown (UTF-8), empty before the first.
  std::string Text() const;
  const std::string& Title() const { return m_title; }

 private:
  std::string m_title;
  std::unique_ptr<CLoadingWnd> m_window;
};

}  // namespace zenvo::windows
