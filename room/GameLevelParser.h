// Names a player's level from his score with a level table per game: read from the game's
// "GameLevel.ini" or "GoldGameLevel.ini", or the built-in table. Every room session creates its
// own parser through CGameLevelParserHelper and loads it when the room configuration is done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transport/UnknownEx.h"

namespace zenvo {

class IClientUserItem;

#pragma pack(push, 1)
// One level: the lowest score of the level and its name.
struct tagLevelDescribe {
  std::int32_t lLevelScore;
  char16_t szLevelName[16];
};
#pragma pack(pop)
static_assert(sizeof(tagLevelDescribe) == 36);

// The section and key pattern of a level file.
inline constexpr char kLevelSection[] = "LevelDescribe";
inline constexpr char kLevelKeyPattern[] = "LevelItem%d";

class IGameLevelParser : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0x12823198, 0x27B6, 0x46C5, {0x9C, 0x2C, 0x9C, 0x37, 0x08, 0x58, 0xBF, 0xFA}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  virtual std::u16string GetKindName() const = 0;
  // Keeps at most 31 characters.
  virtual void SetKindName(std::u16string_view name) = 0;
  virtual std::u16string GetUserLevelName(const IClientUserItem* user) const = 0;
  virtual std::u16string GetLevelName(std::int64_t score) const = 0;
  // The level index of the user's score; 0 with an empty table.
  virtual std::uint16_t GetUserLevel(const IClientUserItem* user) const = 0;
  // Writes the table; 0 (nothing written) when it does not fit `capacity`.
  virtual std::uint16_t GetLevels(tagLevelDescribe* levels, std::uint16_t capacity) const = 0;
  // Only into an empty table; true when it then holds levels.
  virtual bool SetLevels(const tagLevelDescribe* levels, std::uint16_t count) = 0;
  // The level file of the room's game by its server type (program directory, game base name).
  virtual bool LoadLevels(std::u16string_view kindName, std::string_view baseName, std::uint16_t serverType) = 0;
  // Appends the levels of an INI file; false only when a level cannot be kept.
  virtual bool LoadLevelFile(const std::string& path) = 0;
  // Appends the 18 built-in levels.
  virtual bool LoadDefaultLevels() = 0;

 protected:
  ~IGameLevelParser() = default;
};

class CGameLevelParser final : public IGameLevelParser {
 public:
  CGameLevelParser() = default;
  // Hands its level objects back to the process-wide pool.
  ~CGameLevelParser();
  CGameLevelParser(const CGameLevelParser&) = delete;
  CGameLevelParser& operator=(const CGameLevelParser&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  std::u16string GetKindName() const override { return m_kindName; }
  void SetKindName(std::u16string_view name) override;
  std::u16string GetUserLevelName(const IClientUserItem* user) const override;
  std::u16string GetLevelName(std::int64_t score) const override;
  std::uint16_t GetUserLevel(const IClientUserItem* user) const override;
  std::uint16_t GetLevels(tagLevelDescribe* levels, std::uint16_t capacity) const override;
  bool SetLevels(const tagLevelDescribe* levels, std::uint16_t count) override;
  bool LoadLevels(std::u16string_view kindName, std::string_view baseName, std::uint16_t serverType) override;
  bool LoadLevelFile(const std::string& path) override;
  bool LoadDefaultLevels() override;

  std::size_t LevelCount() const { return m_levels.size(); }
  // Level objects waiting in the process-wide pool (for tests).
  static std::size_t PoolSize();

 private:
  bool AppendLevel(std::int32_t score, std::u16string_view name);

  std::u16string m_kindName;
  std::vector<tagLevelDescribe*> m_levels;  // from the pool, in the order loaded
};

using CGameLevelParserHelper = CTempldateHelperStatic<IGameLevelParser, CGameLevelParser>;

// The level name of a score in the built-in table.
std::u16string DefaultLevelName(std::int64_t score);

}  // namespace zenvo
