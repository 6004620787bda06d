/*
 * Keeps the room's user list: one row per user, built from the row skin and tagged with the user
 * id, with its cell texts asked column by column from the list's text callback. Insert drops any
 * earlier row of the same user, then puts the signed-in user first and everyone else after the
 * rows of equal or higher member order. Rows are found by walking the list and comparing tags.
 * Fill needs the row to be in the list already, since it passes the row's list index to the
 * callback.
 */
#include "windows/plaza/RoomUserList.h"

#include "platform/TextCodec.h"
#include "room/ClientUserItem.h"
#include "room/GameLevelParser.h"
#include "room/PlazaUserManager.h"
#include "room/ServerItemProxy.h"
#include "shell/GlobalUserInfo.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/ListUI.h"
#include "toolkit/Window.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// Brackets of a name would open a tag of the HTML-like text: they are shown as their wide forms.
std::string PlainText(std::u16string text) {
  // The wide forms look alike but do not start markup; other characters pass through before
  // conversion to UTF-8.
  for (char16_t& c : text) {
    switch (c) {
      case u'<':
        c = u'＜';
        break;
      case u'>':
        c = u'＞';
        break;
      case u'{':
        c = u'｛';
        break;
      case u'}':
        c = u'｝';
        break;
      default:
        break;
    }
  }
  return platform::Utf16ToUtf8(text);
}

std::string Coloured(const std::string& colour, const std::string& text) {
  return "<c " + colour + ">" + text + "</c>";
}

bool IsSignedInUser(const CServerItemProxy& room, const IClientUserItem& user) {
  // The same object counts first; otherwise the ids are compared, and a global user id of 0 never
  // matches.
  if (&user == room.GetLocalUser()) return true;
  const CGlobalUserInfo* me = CGlobalUserInfo::Instance();
  return me != nullptr && me->userId != 0 && user.GetUserId() == me->userId;
}

}  // namespace

std::string MemberOrderColour(std::uint8_t memberOrder) {
  // Member order 0, then 1 to 3, then 4 and 5, then 6 and above each get their own colour.
  if (memberOrder == 0) return "#000000";
  if (memberOrder <= 3) return "#033EF4";
  if (memberOrder <= 5) return "#FF383B";
  return "#E900F0";
}

std::string UserListText(const IClientUserItem& user, const IGameLevelParser* levels, int column) {
  const std::string colour = MemberOrderColour(user.GetMemberOrder());
  switch (column) {
    case 0:
      // The unary + prints the order as a number instead of a character; order 2 gives "<i vip.png
      // 9 2>".
      return user.GetMemberOrder() > 0 ? "<i vip.png 9 " + std::to_string(+user.GetMemberOrder()) + ">" : "";
    case 1:
      return "<i face_2.png 12 6>";
    case 2:
      return Coloured(colour, PlainText(user.GetNickName()));
    case 3:
      return Coloured(colour, std::to_string(user.GetUserScore()));
    case 4: {
      const std::uint16_t table = user.GetTableId();
      // Tables are counted from 0 and shown from 1, so table 4 shows "5"; a user at no table shows
      // 0.
      return Coloured(colour, std::to_string(table == kInvalidTable ? 0 : table + 1));
    }
    case 5:
      // Without a level parser the level shows as 0 and the level name as empty.
      return Coloured(colour, std::to_string(levels != nullptr ? levels->GetUserLevel(&user) : 0));
    case 6:
      return Coloured(colour, levels != nullptr ? PlainText(levels->GetUserLevelName(&user)) : std::string());
    default:
      return {};
  }
}

void CRoomUserList::Bind(CWindowBase& window) {
  m_window = &window;
  m_list = window.Require<CListUI>("RoomUserList");
}

void CRoomUserList::Clear() {
  if (m_list != nullptr) m_list->RemoveAll();
}

CControlUI* CRoomUserList::Row(std::uint32_t userId) const {
  if (m_list == nullptr) return nullptr;
  for (int i = 0; i < m_list->GetCount(); ++i) {
    CControlUI* row = m_list->GetItemAt(i);
    // The first row tagged with the id is taken.
    if (row != nullptr && row->GetTag() == userId) return row;
  }
  return nullptr;
}

std::vector<std::uint32_t> CRoomUserList::UserIds() const {
  std::vector<std::uint32_t> ids;
  for (int i = 0; m_list != nullptr && i < m_list->GetCount(); ++i) {
    ids.push_back(static_cast<std::uint32_t>(m_list->GetItemAt(i)->GetTag()));
  }
  return ids;
}

std::uint32_t CRoomUserList::SelectedUserId() const {
  // 0 stands for no selection.
  if (m_list == nullptr || m_list->GetCurSel() < 0) return 0;
  const CControlUI* row = m_list->GetItemAt(m_list->GetCurSel());
  return row != nullptr ? static_cast<std::uint32_t>(row->GetTag()) : 0;
}

bool CRoomUserList::SelectRow(CControlUI* row) {
  if (m_list == nullptr || row == nullptr) return false;
  const int index = m_list->GetItemIndex(row);
  return index >= 0 && m_list->SelectItem(index);
}

CControlUI* CRoomUserList::NewRow(std::uint32_t userId) {
  CControlUI* row = CItemSkinCache::Build(kUserRowSkin, &m_window->GetManager());
  if (row == nullptr) return nullptr;
  row->SetTag(userId);
  // Every row gets the same fixed height and asks for the context menu.
  row->SetFixedHeight(kUserRowHeight);
  row->SetContextMenuUsed(true);
  return row;
}

void CRoomUserList::Fill(CControlUI* row) {
  auto* element = dynamic_cast<CListContainerElementUI*>(row);
  if (element == nullptr || m_list == nullptr) return;
  IListCallbackUI* callback = m_list->GetTextCallback();
  const int index = m_list->GetItemIndex(row);
  // A row skin with fewer children than columns gets only as many texts as it has children.
  for (int column = 0; column < kUserListColumns && column < element->GetCount(); ++column) {
    element->GetItemAt(column)->SetText(callback != nullptr ? callback->GetItemText(row, index, column)
                                                            : std::string());
  }
}

void CRoomUserList::Insert(CServerItemProxy& room, const IClientUserItem& user) {
  if (m_list == nullptr || m_window == nullptr) return;
  // Removing first keeps one row per user id even when the same user is inserted again.
  Remove(user.GetUserId());
  CControlUI* row = NewRow(user.GetUserId());
  if (row == nullptr) return;
  int position = m_list->GetCount();
  if (IsSignedInUser(room, user)) {
    position = 0;
  } else {
    IPlazaUserManager* users = room.GetUserManager();
    // The walk starts after the first row, the place of the signed-in user. With orders [me, 5, 3,
    // 0], a new user of order 3 goes before the order-0 row at index 3, so users of equal order
    // keep their arrival order.
    for (int i = 1; i < m_list->GetCount(); ++i) {
      CControlUI* listed = m_list->GetItemAt(i);
      const IClientUserItem* other =
          users != nullptr ? users->FindUserById(static_cast<std::uint32_t>(listed->GetTag())) : nullptr;
      if (other == nullptr) {
        // Someone who left without a word: his row goes and the walk ends here.
        m_list->Remove(listed);
        // The stale row is gone, so the new user goes to the end of the list.
        position = m_list->GetCount();
        break;
      }
      if (other->GetMemberOrder() < user.GetMemberOrder()) {
        position = i;
        break;
      }
    }
  }
  // A row the list did not take is deleted here.
  if (!m_list->AddAt(row, position)) {
    delete row;
    return;
  }
  // Filled only after insertion, because Fill asks the list for the row's index.
  Fill(row);
}

void CRoomUserList::Remove(std::uint32_t userId) {
  // Row finds nothing without a list, so m_list is used only once a row was found.
  if (CControlUI* row = Row(userId)) m_list->Remove(row);
}

void CRoomUserList::Refresh(std::uint32_t userId) {
  if (CControlUI* row = Row(userId)) Fill(row);
}

void CRoomUserList::RefreshAll() {
  // Each row's texts are asked again, for example after level or score data changed.
  for (int i = 0; m_list != nullptr && i < m_list->GetCount(); ++i) Fill(m_list->GetItemAt(i));
}

}  // namespace zenvo::windows
