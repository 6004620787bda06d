// The hall frame's account windows: opens the safe box, the exchange, the user centre, the
// sign-in, the member-level overview, the machine binding and the gift window over the frame,
// keeps one of each kind (an open one comes to the front) and shows the binding's outcome on
// the frame's lock buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "windows/plaza/PlazaDialogs.h"

namespace zenvo {
class IPlazaProxySink;
}

namespace zenvo::toolkit {
class CWindowBase;
}

namespace zenvo::windows {

class CDialogWnd;

class CAccountWindows {
 public:
  // Runs a modal window (the exchange, the binding) and returns its result; default RunModal.
  using ModalRunner = std::function<int(CDialogWnd& window)>;

  // The frame the windows open over, that redraws its user panel, and where it keeps the
  // dialogs the windows use (they follow the frame's choice). Makes the member badge of
  // "BTN_LEAVEL_SHOW" a link to the member-level overview.
  void Bind(toolkit::CWindowBase& frame, IPlazaProxySink* sink, IPlazaDialogs* const* dialogs);
  void SetModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }

  void OpenBankBox();
  int RunExchange();
  void OpenUserCenter();
  void OpenSignin();
  void OpenVipOverview();
  // "BTN_BD" (bind) or "BTN_JB" (release): the binding window, modally; a binding shows
  // "BTN_JB", a release "BTN_BD". Its result (-1 when cancelled or already open).
  int RunBinding(bool bind);
  // The gift to the room user `userId` with his nickname and game id (0: unknown).
  void OpenGift(std::uint32_t userId, std::u16string_view nickname, std::uint32_t gameId);

 private:
  int RunModal(CDialogWnd& window);
  IPlazaDialogs* Dialogs() const { return m_dialogs != nullptr ? *m_dialogs : nullptr; }

  toolkit::CWindowBase* m_frame = nullptr;
  IPlazaProxySink* m_sink = nullptr;
  IPlazaDialogs* const* m_dialogs = nullptr;
  ModalRunner m_runModal;
};

}  // namespace zenvo::windows
