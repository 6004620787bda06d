/*
 * Queues a game in the one download window. The kind is looked up in the server-list catalogue to
 * give the caption, and the names are converted to UTF-8. An open window is handed the request;
 * otherwise a new window is created, centred, shown and then given the game.
 */
#include "windows/download/OpenDownload.h"

#include <string>

#include "catalog/GameListItem.h"
#include "catalog/ServerListData.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "windows/download/DownLoadWnd.h"

namespace zenvo::windows {

CDownLoadWnd* OpenDownload(platform::WindowHandle owner, std::u16string_view baseName,
                           std::u16string_view processName, std::uint16_t kindId, std::uint16_t serverId) {
  const CServerListData* catalogue = CServerListData::Instance();
  // Without a catalogue, or for a kindId it does not know, the kind is null and the caption stays
  // the base name.
  CGameKindItem* kind = catalogue ? catalogue->FindGameKind(kindId) : nullptr;
  const std::string name = platform::Utf16ToUtf8(baseName);
  const std::string process = platform::Utf16ToUtf8(processName);
  std::string caption = name;
  if (kind)
    caption = platform::Utf16ToUtf8(PackedText<sizeof kind->GetRecord().name>(kind->GetRecord().name));

  if (CDownLoadWnd* window = CDownLoadWnd::Find()) {
    if (kind) {
      // The kind item's address travels in WParam and serverId in the last argument.
      window->SendMessage(kWmQueueDownload, reinterpret_cast<platform::WParam>(kind), serverId);
    } else {
      // A kind the catalogue does not know cannot travel in the message: queue it directly.
      window->AddDownload(name, process, caption, kindId, serverId);
    }
    return window;
  }
  auto* window = new CDownLoadWnd();
  // When creation fails the object is deleted here and the caller gets null.
  if (!window->Create(owner, kDownloadTitle, 0, 0, 0, 0, kDownloadWidth, kDownloadHeight)) {
    delete window;
    return nullptr;
  }
  window->CenterWindow();
  window->ShowWindow(true);
  window->AddDownload(name, process, caption, kindId, serverId);
  return window;
}

}  // namespace zenvo::windows
