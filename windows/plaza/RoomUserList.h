// The users of a room ("RoomUserList"): one row per user, 24 high and tagged with the user id;
// the signed-in user first, then by member order, higher first. The texts of a row are the
// list's text callback's (the hall frame, which asks UserListText), column by column:
//   0 the member badge "<i vip.png 9 N>" (members only)   1 the user icon "<i face_2.png 12 6>"
//   2 nickname   3 score   4 table number + 1 (0: not seated)   5 game level   6 level name
// columns 2 to 6 in the colour of the member order. A row holds one label per column (built
// from "room\UserRow.xml"), so the badge, the icon and the colours are drawn as well.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zenvo {
class CServerItemProxy;
class IClientUserItem;
class IGameLevelParser;
}  // namespace zenvo

namespace zenvo::toolkit {
class CControlUI;
class CListUI;
class CWindowBase;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

inline constexpr int kUserListColumns = 7;
inline constexpr int kUserRowHeight = 24;
inline constexpr char kUserRowSkin[] = "room\\UserRow.xml";

// The colour of a member order: 0 "#000000", 1-3 "#033EF4", 4-5 "#FF383B", 6 and above "#E900F0".
std::string MemberOrderColour(std::uint8_t memberOrder);
// The text of one column of a user's row; empty for a column that does not exist. Nicknames and
// level names are shown as text: their brackets never start a tag.
std::string UserListText(const IClientUserItem& user, const IGameLevelParser* levels, int column);

class CRoomUserList {
 public:
  void Bind(toolkit::CWindowBase& window);

  void Clear();
  // Places the user's row (algorithm of the room view): his old row goes, the signed-in user
  // comes first, anybody else before the first listed user of a lower member order; a listed
  // user the room no longer knows ends the walk (his row goes, the new one is appended).
  void Insert(CServerItemProxy& room, const IClientUserItem& user);
  void Remove(std::uint32_t userId);
  // Asks the text callback again for the row of a user (all rows: RefreshAll).
  void Refresh(std::uint32_t userId);
  void RefreshAll();

  toolkit::CControlUI* Row(std::uint32_t userId) const;
  // The user ids of the rows, top to bottom.
  std::vector<std::uint32_t> UserIds() const;
  // The user id of the selected row; 0 when none is selected.
  std::uint32_t SelectedUserId() const;
  // Selects the row (a right click on it); false when it is not a row of the list.
  bool SelectRow(toolkit::CControlUI* row);
  toolkit::CListUI* List() const { return m_list; }

 private:
  toolkit::CControlUI* NewRow(std::uint32_t userId);
  void Fill(toolkit::CControlUI* row);

  toolkit::CWindowBase* m_window = nullptr;
  toolkit::CListUI* m_list = nullptr;
};

}  // namespace zenvo::windows
