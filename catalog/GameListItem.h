// The items of the game catalogue: one per record, linked to its parent.
#pragma once

#include <cstdint>

#include "catalog/CatalogRecords.h"

namespace zenvo {

enum GameListItemCategory : std::uint32_t {
  kItemType = 0,
  kItemKind = 1,
  kItemNode = 2,
  kItemPage = 3,
  kItemServer = 4,
};

class CGameListItem {
 public:
  virtual ~CGameListItem() = default;
  virtual std::uint16_t GetSortID() const = 0;

  GameListItemCategory GetItemGenre() const { return m_category; }
  CGameListItem* GetParentListItem() const { return m_parent; }
  void SetParentListItem(CGameListItem* parent) { m_parent = parent; }

 protected:
  explicit CGameListItem(GameListItemCategory category) : m_category(category) {}

 private:
  GameListItemCategory m_category;
  CGameListItem* m_parent = nullptr;
};

// An item holding a private copy of its wire record (zero-filled when new).
template <class Record, GameListItemCategory kCategory>
class CGameListItemWith : public CGameListItem {
 public:
  CGameListItemWith() : CGameListItem(kCategory), m_record{} {}
  std::uint16_t GetSortID() const override { return m_record.sortId; }
  Record& GetRecord() { return m_record; }
  const Record& GetRecord() const { return m_record; }

 private:
  // Aligned so that the record's texts at even offsets can be read in place.
  alignas(8) Record m_record;
};

class CGameTypeItem : public CGameListItemWith<GameTypeRecord, kItemType> {};

class CGameKindItem : public CGameListItemWith<GameKindRecord, kItemKind> {
 public:
  // Set by the hall frame when it first asks for the kind's rooms.
  bool m_roomsRequested = false;
  std::uint32_t m_requestTime = 0;  // seconds since 1970
  // The game client's version (8 bits each of major, minor, build, revision); 0: not installed.
  std::uint32_t m_installedVersion = 0;
};

class CGameNodeItem : public CGameListItemWith<GameNodeRecord, kItemNode> {};
class CGamePageItem : public CGameListItemWith<GamePageRecord, kItemPage> {};

class CGameServerItem : public CGameListItemWith<GameServerRecord, kItemServer> {
 public:
  // The kind of the server's kindId (not owned; null when unknown). The parent may be a node.
  CGameKindItem* m_kind = nullptr;
};

}  // namespace zenvo
