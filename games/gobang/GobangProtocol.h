// The game protocol of 五子棋 between the game client and the game server: the frame commands
// (main 100) and the game commands (main 200) with their records. Packed, little-endian;
// board points are columns x and rows y from 0 to 14, the top-left corner being (0, 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace zenvo::games::gobang {

inline constexpr std::uint16_t kBoardLines = 15;
inline constexpr std::uint16_t kChairCount = 2;
inline constexpr std::uint16_t kNoChair = 0xFFFF;
// Seconds a player has for each move; running out of it loses the game.
inline constexpr std::uint16_t kMoveSeconds = 30;
// Seconds left on a move's clock when the server warns the player (200, 104).
inline constexpr std::uint16_t kWarningSeconds = 10;
// The score a game moves from the loser to the winner unless the room says otherwise.
inline constexpr std::int64_t kDefaultWinScore = 20;

namespace cmd {
inline constexpr std::uint16_t kMainFrame = 100;
inline constexpr std::uint16_t kSubReady = 1;       // client: ready for a new game (no payload)
inline constexpr std::uint16_t kSubGameStatus = 2;  // server: GameStatusRecord
inline constexpr std::uint16_t kSubGiveUp = 3;      // client: gives the running game up (no payload)

inline constexpr std::uint16_t kMainGame = 200;
inline constexpr std::uint16_t kSubMove = 1;           // client: MoveRecord
inline constexpr std::uint16_t kSubGameStart = 100;    // server: GameStartRecord
inline constexpr std::uint16_t kSubMoveMade = 101;     // server: MoveMadeRecord
inline constexpr std::uint16_t kSubIllegalMove = 102;  // server: IllegalMoveRecord
inline constexpr std::uint16_t kSubGameEnd = 103;      // server: GameEndRecord
inline constexpr std::uint16_t kSubTimeWarning = 104;  // server: TimeWarningRecord
}  // namespace cmd

// GameStatusRecord::cbStatus.
inline constexpr std::uint8_t kStatusWaiting = 0;
inline constexpr std::uint8_t kStatusPlaying = 1;

// Board cells of GameStatusRecord::cbBoard.
inline constexpr std::uint8_t kCellEmpty = 0;
inline constexpr std::uint8_t kCellBlack = 1;
inline constexpr std::uint8_t kCellWhite = 2;

// Coordinates of "no point" (no last move).
inline constexpr std::uint8_t kNoPoint = 0xFF;

// IllegalMoveRecord::cbReason.
enum class IllegalReason : std::uint8_t {
  kOffBoard = 1,     // x or y outside 0..14
  kOccupied = 2,     // a stone is there already
  kNotYourTurn = 3,  // the other player is to move
  kNotPlaying = 4,   // no game is running at the table
};

// GameEndRecord::cbReason.
enum class EndReason : std::uint8_t {
  kFive = 1,        // five or more in a row
  kBoardFull = 2,   // a draw: no point left
  kGiveUp = 3,      // the loser gave up
  kTimeOut = 4,     // the loser's move clock ran out
  kPlayerLeft = 5,  // a player left the running game; nobody wins
};

#pragma pack(push, 1)

// (100, 2): the state of the table's game. Sent to the table when a player gets ready, when a
// game starts and ends, and to a looker-on who sends ready (he gets the whole position).
struct GameStatusRecord {
  std::uint8_t cbStatus;        // kStatusWaiting or kStatusPlaying
  std::uint8_t cbReady[2];      // per chair: 1 when ready for the next game (waiting only)
  std::uint16_t wBlackChair;    // kNoChair while waiting before the first game
  std::uint16_t wCurrentChair;  // the chair to move; kNoChair while waiting
  std::uint16_t wTimeLeft;      // seconds left for the current move
  std::uint16_t wMoveCount;
  std::uint8_t cbLastX;  // kNoPoint before the first move
  std::uint8_t cbLastY;
  std::uint8_t cbBoard[kBoardLines * kBoardLines];  // index y * 15 + x; kCell* values
};

// (200, 100): a game starts. Black moves first.
struct GameStartRecord {
  std::uint16_t wBlackChair;
  std::uint16_t wFirstChair;  // always the black chair
  std::uint16_t wMoveSeconds;
};

// (200, 1): the player to move puts a stone on (x, y).
struct MoveRecord {
  std::uint8_t cbX;
  std::uint8_t cbY;
};

// (200, 101): a stone was put on the board.
struct MoveMadeRecord {
  std::uint16_t wChair;
  std::uint8_t cbX;
  std::uint8_t cbY;
  std::uint16_t wNextChair;  // kNoChair when the move ended the game
  std::uint16_t wTimeLeft;   // seconds the next player has; 0 when the game ended
};

// (200, 102): the move was refused; the position did not change.
struct IllegalMoveRecord {
  std::uint8_t cbReason;  // IllegalReason
  std::uint8_t cbX;
  std::uint8_t cbY;
};

// (200, 103): the game is over.
struct GameEndRecord {
  std::uint8_t cbReason;         // EndReason
  std::uint16_t wWinnerChair;    // kNoChair for a draw or a left player
  std::int64_t lScoreChange[2];  // per chair
};

// (200, 104): the player to move has few seconds left.
struct TimeWarningRecord {
  std::uint16_t wChair;
  std::uint16_t wTimeLeft;
};

#pragma pack(pop)

static_assert(sizeof(GameStatusRecord) == 238 && offsetof(GameStatusRecord, wBlackChair) == 3 &&
              offsetof(GameStatusRecord, wCurrentChair) == 5 && offsetof(GameStatusRecord, wTimeLeft) == 7 &&
              offsetof(GameStatusRecord, wMoveCount) == 9 && offsetof(GameStatusRecord, cbLastX) == 11 &&
              offsetof(GameStatusRecord, cbBoard) == 13);
static_assert(sizeof(GameStartRecord) == 6);
static_assert(sizeof(MoveRecord) == 2);
static_assert(sizeof(MoveMadeRecord) == 8 && offsetof(MoveMadeRecord, wNextChair) == 4);
static_assert(sizeof(IllegalMoveRecord) == 3);
static_assert(sizeof(GameEndRecord) == 19 && offsetof(GameEndRecord, lScoreChange) == 3);
static_assert(sizeof(TimeWarningRecord) == 4);

// A record read from a payload of exactly its size; nothing otherwise.
template <typename Record>
std::optional<Record> ReadRecord(std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeof(Record)) return std::nullopt;
  Record record;
  std::memcpy(&record, payload.data(), sizeof record);
  return record;
}

// The bytes of a record, to send.
template <typename Record>
std::vector<std::uint8_t> RecordBytes(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

}  // namespace zenvo::games::gobang
