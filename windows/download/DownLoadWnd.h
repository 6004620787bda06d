// CDownLoadWnd: the hall's game download window ("游戏下载"). One row per queued game, built
// from the item skin; the rows' decisions and the 30 ms refresh come from CDownloadList, this
// window only carries them to the controls. When the last game is installed the hall
// controller is told (RaiseInstalled) and the window closes.
//
// Controls of "DownLoad2.xml":
// | Name       | Kind                      | Required | Use                                  |
// |------------|---------------------------|----------|--------------------------------------|
// | LIST_DOWN  | Container (VerticalLayout) | yes     | holds the rows                       |
// | BTN_CLOSE  | Button                    | yes      | closes the window                    |
// | BTN_CANCEL | Button                    | yes      | closes the window                    |
// | BTN_MIN    | Button                    | no       | minimises the window                 |
//
// Controls of each row ("DownItem.xml", looked up inside the row; checked once at skin load):
// | Name       | Kind      | Required | Use                                              |
// |------------|-----------|----------|--------------------------------------------------|
// | (root)     | Container | yes      | the row; its tag is the row's index              |
// | LBL_NAME   | Label     | yes      | the game's name                                  |
// | LBL_SIZE   | Label     | yes      | "连接中...", the size or "current/count"         |
// | LBL_SPEED  | Label     | yes      | the speed                                        |
// | LBL_DISP   | Label     | yes      | the row's state                                  |
// | PRO_DOWN   | Progress  | yes      | the progress, 0–100, with its percentage as text |
// | BTN_START  | Button    | yes      | starts, continues or retries (tag: row index)    |
// | BTN_STOP   | Button    | yes      | pauses (tag: row index)                          |
// | BTN_DELETE | Button    | yes      | removes the row                                  |
// | BTN_GWXZ   | Button    | yes      | the installer in the browser (user data: name)   |
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/Window.h"
#include "update/DownloadList.h"

namespace zenvo {
class CGameKindItem;
}

namespace zenvo::windows {

inline constexpr char kDownloadSkin[] = "DownLoad2.xml";
inline constexpr char kDownloadItemSkin[] = "DownItem.xml";
inline constexpr char kDownloadTitle[] = "游戏下载";
inline constexpr int kDownloadWidth = 800;
inline constexpr int kDownloadHeight = 572;
inline constexpr std::uint32_t kDownloadRefreshTimer = 1;

class CDownLoadWnd : public toolkit::CWindowBase, private IInstalledSink {
 public:
  // Created with new: the window deletes itself when it has closed.
  CDownLoadWnd();
  ~CDownLoadWnd() override;

  // The download window of this process, or null.
  static CDownLoadWnd* Find();

  std::string GetWindowClassName() const override { return kDownloadWindowClass; }
  std::string GetSkinFile() override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;
  void OnFinalMessage() override;

  // Queues a game: a new row showing `caption`. False while closing, for a game already queued
  // or one that is not an update item.
  bool AddDownload(std::string_view name, std::string_view processName, std::string_view caption,
                   std::uint16_t kindId, std::uint16_t serverId);
  // Carries one refresh of the rows to their controls (the timer does this every 30 ms).
  void ApplyRefresh(const tagDownloadRefresh& refresh);

  const CDownloadList& Downloads() const { return m_downloads; }
  std::size_t RowCount() const;
  // The row at `index` (null past the end).
  toolkit::CContainerUI* RowAt(std::size_t index) const;

 private:
  void RaiseInstalled(std::uint16_t kindId, std::uint16_t serverId) override;
  void OnQueue(platform::WParam kindItem, platform::LParam serverId);
  void OnRefresh();
  void StopRefresh();
  // The index of the row holding `control`, or the row count when it is in none.
  std::size_t RowOf(toolkit::CControlUI* control) const;
  void RemoveRow(std::size_t index);
  void Renumber();

  CDownloadList m_downloads{this};
  std::string m_itemSkinText;  // the row skin
  toolkit::CContainerUI* m_list = nullptr;
  bool m_refreshing = false;
};

}  // namespace zenvo::windows
