/*
 * Runs the game download window. Each queued game gets one row in LIST_DOWN, built from the item
 * skin, and row i matches download i in CDownloadList. Games arrive through AddDownload or a
 * kWmQueueDownload message whose first parameter holds a catalogue kind pointer. The refresh timer
 * passes CDownloadList's refresh to ApplyRefresh, and clicks on row buttons map back to their
 * index through RowOf. Closing stops the timer and cancels the jobs, and the object deletes itself
 * after its final message.
 */
#include "windows/download/DownLoadWnd.h"

#include <string>

#include "catalog/GameListItem.h"
#include "catalog/PlatformProxy.h"
#include "catalog/ServerListData.h"
#include "platform/Desktop.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "toolkit/Button.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/Label.h"
#include "toolkit/Progress.h"
#include "toolkit/SkinBuilder.h"
#include "windows/dialogs/BrowserLinks.h"

namespace zenvo::windows {

using toolkit::CButtonUI;
using toolkit::CContainerUI;
using toolkit::CControlUI;
using toolkit::CLabelUI;
using toolkit::CProgressUI;

namespace {

// The row's controls, found inside the row.
template <class T>
T* InRow(CContainerUI* row, std::string_view name) {
  // The cast gives null when the name is missing or the control has another type, so every caller
  // simply skips that control.
  return row ? dynamic_cast<T*>(row->FindSubControl(name)) : nullptr;
}

void SetRowText(CContainerUI* row, std::string_view name, const std::string& text) {
  if (CControlUI* control = InRow<CControlUI>(row, name)) control->SetText(text);
}

// Shows one of the row's two buttons and hides the other.
void ShowStart(CContainerUI* row, bool start) {
  if (CButtonUI* button = InRow<CButtonUI>(row, "BTN_START")) button->SetVisible(start);
  if (CButtonUI* button = InRow<CButtonUI>(row, "BTN_STOP")) button->SetVisible(!start);
}

}  // namespace

CDownLoadWnd::CDownLoadWnd() = default;

std::string CDownLoadWnd::GetSkinFile() {
  return std::string(kDownloadSkin);
}

// This runs after the close in HandleMessage as well, once OnFinalMessage deletes the object.
CDownLoadWnd::~CDownLoadWnd() {
  m_downloads.Close();
}

CDownLoadWnd* CDownLoadWnd::Find() {
  for (platform::WindowHandle handle : platform::FindWindows(kDownloadWindowClass)) {
    // Only a window of this process: the queue message carries a pointer of this process.
    if (auto* window = dynamic_cast<CDownLoadWnd*>(CWindowBase::FromHandle(handle))) return window;
  }
  return nullptr;
}

void CDownLoadWnd::InitWindow() {
  m_list = Require<CContainerUI>("LIST_DOWN");
  Require<CButtonUI>("BTN_CLOSE");
  Require<CButtonUI>("BTN_CANCEL");
  // Without the list no row can be built, and AddDownload then refuses every game.
  if (!m_list) return;
  m_itemSkinText = kDownloadItemSkin;
  // The row skin is checked once here: a probe row is built into the list and taken out again.
  std::string error;
  toolkit::CSkinBuilder::Options options;
  options.error = &error;
  // Build adds the probe to m_list, so it has to be taken out again whatever its type; null means
  // the row skin did not build.
  CControlUI* probe = toolkit::CItemSkinCache::Build(m_itemSkinText, &GetManager(), m_list, &options);
  if (!dynamic_cast<CContainerUI*>(probe)) {
    // A row whose root is not a container is reported as a missing container named after the row
    // skin.
    Require<CContainerUI>(std::string(kDownloadItemSkin) + " row");
  } else {
    // These lookups find the probe's controls inside the window's tree, so they must run before
    // the probe is removed below.
    Require<CLabelUI>("LBL_NAME");
    Require<CLabelUI>("LBL_SIZE");
    Require<CLabelUI>("LBL_SPEED");
    Require<CLabelUI>("LBL_DISP");
    Require<CProgressUI>("PRO_DOWN");
    Require<CButtonUI>("BTN_START");
    Require<CButtonUI>("BTN_STOP");
    Require<CButtonUI>("BTN_DELETE");
    Require<CButtonUI>("BTN_GWXZ");
  }
  if (probe) m_list->Remove(probe);
}

bool CDownLoadWnd::AddDownload(std::string_view name, std::string_view processName, std::string_view caption,
                               std::uint16_t kindId, std::uint16_t serverId) {
  if (!m_list || !IsWindow()) return false;
  const auto index = m_downloads.AddDownload(name, processName, caption, kindId, serverId);
  // No index means CDownloadList refused the game, for example because it is already queued.
  if (!index) return false;
  auto* row =
      dynamic_cast<CContainerUI*>(toolkit::CItemSkinCache::Build(m_itemSkinText, &GetManager(), m_list));
  // When the row does not build, any control left at the job's index is removed and the job is
  // dropped, so rows and jobs stay aligned.
  if (!row) {
    if (CControlUI* broken = m_list->GetItemAt(static_cast<int>(*index))) m_list->Remove(broken);
    m_downloads.Delete(*index);
    return false;
  }
  SetRowText(row, "LBL_NAME", std::string(caption));
  SetRowText(row, "LBL_SIZE", kConnectingText);
  SetRowText(row, "LBL_SPEED", kInitialSpeedText);
  // The item name stays on the button, so a later BTN_GWXZ click can look up its manual download
  // address.
  if (CButtonUI* manual = InRow<CButtonUI>(row, "BTN_GWXZ")) manual->SetUserData(std::string(name));
  Renumber();
  // The timer starts with the first queued game; SetTimer's result records whether it runs.
  if (!m_refreshing) m_refreshing = SetTimer(kDownloadRefreshTimer, kDownloadRefreshMs);
  return true;
}

std::size_t CDownLoadWnd::RowCount() const {
  return m_list ? static_cast<std::size_t>(m_list->GetCount()) : 0;
}

CContainerUI* CDownLoadWnd::RowAt(std::size_t index) const {
  if (index >= RowCount()) return nullptr;
  return dynamic_cast<CContainerUI*>(m_list->GetItemAt(static_cast<int>(index)));
}

void CDownLoadWnd::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType != toolkit::kNotifyClick || !msg.pSender) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_CLOSE" || name == "BTN_CANCEL") {
    StopRefresh();
    Close(0);
  } else if (name == "BTN_MIN") {
    Minimize();
  } else if (name == "BTN_START") {
    // A control outside any row gives RowCount(), which the check below rejects.
    const std::size_t index = RowOf(msg.pSender);
    if (index < RowCount() && m_downloads.Start(index)) {
      SetRowText(RowAt(index), "LBL_DISP", kDownloadingText);
      ShowStart(RowAt(index), false);
    }
  } else if (name == "BTN_STOP") {
    const std::size_t index = RowOf(msg.pSender);
    if (index < RowCount() && m_downloads.Stop(index)) {
      CContainerUI* row = RowAt(index);
      SetRowText(row, "LBL_DISP", kPausedText);
      ShowStart(row, true);
      if (CButtonUI* start = InRow<CButtonUI>(row, "BTN_START")) start->SetToolTip(kContinueTooltip);
    }
  } else if (name == "BTN_DELETE") {
    const std::size_t index = RowOf(msg.pSender);
    // The row goes only when the list accepted the delete, which keeps row and job indices in
    // step.
    if (index < RowCount() && m_downloads.Delete(index)) RemoveRow(index);
  } else if (name == "BTN_GWXZ") {
    OpenInBrowserOrSay(Handle(), m_downloads.ManualDownloadAddress(msg.pSender->GetUserData()));
  }
}

platform::LResult CDownLoadWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                              platform::LParam lParam, bool& handled) {
  // handled stays false for a close, so the base window still closes once the jobs are cancelled.
  handled = false;
  if (message == platform::kWmTimer && wParam == kDownloadRefreshTimer) {
    OnRefresh();
    handled = true;
  } else if (message == kWmQueueDownload) {
    OnQueue(wParam, lParam);
    handled = true;
  } else if (message == platform::kWmClose) {
    // Refreshing stops first; every job is cancelled before the window goes.
    StopRefresh();
    m_downloads.Close();
  }
  return 0;
}

void CDownLoadWnd::OnFinalMessage() {
  delete this;
}

void CDownLoadWnd::OnQueue(platform::WParam kindItem, platform::LParam serverId) {
  // The first parameter must be one of the catalogue's kinds: anything else is ignored.
  const CServerListData* catalogue = CServerListData::Instance();
  // kindItem is compared with the catalogue's kind addresses and is used as a pointer only after
  // it matches one of them.
  if (!catalogue || kindItem == 0) return;
  const CGameKindItem* kind = nullptr;
  for (const auto& [id, item] : catalogue->Kinds()) {
    if (reinterpret_cast<platform::WParam>(item.get()) == kindItem) kind = item.get();
  }
  if (!kind) return;
  const GameKindRecord& record = kind->GetRecord();
  const std::string processName =
      platform::Utf16ToUtf8(PackedText<sizeof record.processName>(record.processName));
  const std::string kindName = platform::Utf16ToUtf8(PackedText<sizeof record.name>(record.name));
  // Unary plus passes the field's value rather than binding a reference to it. Only the low 16
  // bits of lParam are kept as the server id.
  AddDownload(CDownloadList::ItemNameOfProcess(processName), processName, kindName, +record.kindId,
              static_cast<std::uint16_t>(serverId));
}

void CDownLoadWnd::OnRefresh() {
  ApplyRefresh(m_downloads.Refresh());
}

void CDownLoadWnd::ApplyRefresh(const tagDownloadRefresh& refresh) {
  for (const tagRowRefresh& change : refresh.rows) {
    // A row index the list no longer has is skipped.
    CContainerUI* row = RowAt(change.row);
    if (!row) continue;
    if (change.size) SetRowText(row, "LBL_SIZE", *change.size);
    if (change.speed) SetRowText(row, "LBL_SPEED", *change.speed);
    if (change.status) SetRowText(row, "LBL_DISP", *change.status);
    // bar and barText apply only when the row has its progress control.
    if (CProgressUI* bar = InRow<CProgressUI>(row, "PRO_DOWN")) {
      if (change.bar) bar->SetValue(static_cast<int>(*change.bar));
      if (change.barText) bar->SetText(*change.barText);
    }
    // A retry tooltip brings the start button back and labels it as a retry.
    if (change.retryTooltip) {
      ShowStart(row, true);
      if (CButtonUI* start = InRow<CButtonUI>(row, "BTN_START")) start->SetToolTip(*change.retryTooltip);
    }
    // After this removal the later rows shift down by one, so a later change's row index refers to
    // the shifted list.
    if (change.removed) RemoveRow(change.row);
  }
  // Stopping and closing come after all rows, so the last changes reach the controls first.
  if (refresh.stopRefresh) StopRefresh();
  if (refresh.closeWindow) Close(0);
}

void CDownLoadWnd::StopRefresh() {
  // KillTimer is called only while the timer runs, so this can be called more than once.
  if (m_refreshing) KillTimer(kDownloadRefreshTimer);
  m_refreshing = false;
}

// CDownloadList calls this through IInstalledSink; without a hall controller the notice is
// dropped.
void CDownLoadWnd::RaiseInstalled(std::uint16_t kindId, std::uint16_t serverId) {
  if (CPlatformProxy* hall = CPlatformProxy::Instance()) hall->RaiseInstalled(kindId, serverId);
}

std::size_t CDownLoadWnd::RowOf(CControlUI* control) const {
  while (control && control->GetParent() != m_list) control = control->GetParent();
  // A null control means the clicked control is not inside the list.
  if (!control || !m_list) return RowCount();
  const int index = m_list->GetItemIndex(control);
  return index < 0 ? RowCount() : static_cast<std::size_t>(index);
}

void CDownLoadWnd::RemoveRow(std::size_t index) {
  if (CControlUI* row = RowAt(index)) m_list->Remove(row);
  Renumber();
}

void CDownLoadWnd::Renumber() {
  // Each row and its start and stop buttons are tagged with the row's current index, from 0 to
  // count - 1.
  for (std::size_t index = 0; index < RowCount(); ++index) {
    CContainerUI* row = RowAt(index);
    row->SetTag(index);
    if (CButtonUI* start = InRow<CButtonUI>(row, "BTN_START")) start->SetTag(index);
    if (CButtonUI* stop = InRow<CButtonUI>(row, "BTN_STOP")) stop->SetTag(index);
  }
}

}  // namespace zenvo::windows
