/*
 * Runs the modal face choice. InitWindow fills "FaceList" with one tile per face picture it finds.
 * A click on a tile's button sends that tile's face number through the custom face proxy, and the
 * proxy's reply closes the dialog with the number the server returned. RunFaceChoice returns that
 * result, or -1 when the dialog fails to open, is closed, or the request cannot start.
 */
#include "windows/account/UserFaceDlg.h"

#include <cstring>
#include <filesystem>

#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/ItemSkin.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {
constexpr std::u16string_view kNoServer = u"无法连接服务器，头像修改失败，请检查网络是否畅通！";
}  // namespace

CUserFaceDlg::CUserFaceDlg() {
  m_proxy.SetSink(this);
}

CUserFaceDlg::~CUserFaceDlg() {
  m_proxy.SetSink(nullptr);
}

void CUserFaceDlg::InitWindow() {
  CAccountWnd::InitWindow();
  Require<CTileLayoutUI>("FaceList");
  if (!MissingControls().empty()) return;
  FillFaces();
}

void CUserFaceDlg::FillFaces() {
  auto* list = FindControl<CTileLayoutUI>("FaceList");
  list->RemoveAll();
  // Tries face numbers 0 … 99 and skips any whose picture does not resolve to a regular file, so
  // the tiles can have gaps in their numbers; each tile's button tag keeps its number.
  for (int n = 0; n < kFaceNumbersTried; ++n) {
    const std::string picture = "face\\" + std::to_string(n) + ".png";
    const auto path = GetManager().ResolvePath(picture);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) continue;
    auto* tile = dynamic_cast<CContainerUI*>(CItemSkinCache::Build(kUserFaceItemSkin, &GetManager()));
    // A tile skin that fails to build or has fewer than two children ends the whole fill, keeping
    // the tiles added so far.
    if (tile == nullptr || tile->GetCount() < 2) {
      delete tile;
      return;
    }
    tile->GetItemAt(0)->SetBkImage("file='" + picture + "'");
    CControlUI* button = tile->GetItemAt(1);
    button->SetName("Btnface");
    button->SetTag(static_cast<std::uintptr_t>(n));
    list->Add(tile);
  }
}

std::vector<std::uint32_t> CUserFaceDlg::TileTags() const {
  std::vector<std::uint32_t> tags;
  const auto* list = FindControl<CTileLayoutUI>("FaceList");
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    const auto* tile = dynamic_cast<const CContainerUI*>(list->GetItemAt(i));
    if (tile != nullptr && tile->GetCount() >= 2)
      tags.push_back(static_cast<std::uint32_t>(tile->GetItemAt(1)->GetTag()));
  }
  return tags;
}

void CUserFaceDlg::Notify(TNotifyUI& msg) {
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "Btnface") {
    m_proxy.SetFaceId(static_cast<std::uint16_t>(msg.pSender->GetTag()));
    if (!m_proxy.ChangeFace()) Close(kNoFaceChosen);
  } else if (name == "BTN_CLOSE") {
    Close(kNoFaceChosen);
  } else if (name == "BTN_MIN") {
    Minimize();
  }
}

void CUserFaceDlg::OnFaceLink(int errorCode) {
  if (errorCode != 0) Say(kNoServer, false);
}

void CUserFaceDlg::OnFaceShut(std::uint8_t shutReason) {
  // A shut with reason 1 is ignored, and so is any shut after a successful change.
  if (shutReason != 1 && !m_changed) Say(kNoServer, false);
}

void CUserFaceDlg::OnFaceChanged(const void* data, std::uint16_t size) {
  // The reply must hold at least a 16-bit face number; memcpy reads it without assuming the data
  // is aligned.
  if (data == nullptr || size < sizeof(std::uint16_t)) return;
  std::uint16_t face = 0;
  std::memcpy(&face, data, sizeof face);
  // Setting this before closing keeps a later shut callback from reporting a failure.
  m_changed = true;
  Close(face);
}

int RunFaceChoice(platform::WindowHandle owner) {
  CUserFaceDlg dialog;
  if (!dialog.Open(owner, kUserFaceDlgTitle, kDialogStyle)) return kNoFaceChosen;
  return dialog.RunModal(kNoFaceChosen);
}

}  // namespace zenvo::windows
