// The login server's logon commands (main command 1) and the daily sign-in state (main
// command 3): packed, little-endian records with UTF-16 texts zero-padded to their width, and
// the decoders that check a reply's size before anything of it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenvo {

// Command ids.
inline constexpr std::uint16_t kMainLogon = 1;
inline constexpr std::uint16_t kSubLogonAccounts = 2;     // client → server: logon by account
inline constexpr std::uint16_t kSubRegisterAccounts = 3;  // client → server: registration
inline constexpr std::uint16_t kSubLogonSuccess = 100;
inline constexpr std::uint16_t kSubLogonFailure = 101;
inline constexpr std::uint16_t kSubLogonFinish = 102;
inline constexpr std::uint16_t kSubCloseWaiting = 103;  // the hall frame closes its loading window
inline constexpr std::uint16_t kSubLogonNotice = 200;   // ignored
inline constexpr std::uint16_t kSubLogonRecords = 306;  // 204-byte records, accepted without use

inline constexpr std::uint16_t kMainUserService = 3;
inline constexpr std::uint16_t kSubSignInQuery = 506;  // client → server
inline constexpr std::uint16_t kSubSignInState = 505;
inline constexpr std::uint16_t kSubServiceSuccess = 900;
inline constexpr std::uint16_t kSubServiceFailure = 901;

inline constexpr std::uint32_t kPlazaVersion = 0x06060003;
inline constexpr std::uint8_t kLogonKindAccount = 3;
inline constexpr std::size_t kLogonRecordSize = 204;  // one record of sub 306

// Extension block types of the logon success reply.
inline constexpr std::uint16_t kBlockEnd = 0;
inline constexpr std::uint16_t kBlockMember = 2;     // exactly 18 bytes
inline constexpr std::uint16_t kBlockSignature = 3;  // at most 64 bytes
inline constexpr std::uint16_t kMemberBlockSize = 18;
inline constexpr std::uint16_t kSignatureBlockMax = 64;

#pragma pack(push, 1)

// Logon request (1, 2).
struct tagLogonAccounts {
  std::uint32_t dwPlazaVersion;
  char16_t szMachineID[33];
  char16_t szPassword[33];  // the password digest
  char16_t szAccounts[32];
  std::uint8_t cbLogonKind;  // always 3
  std::uint8_t cbReserved[64];
  char16_t szToken[32];  // the "pbkey.dat" token
};

// Registration request (1, 3): a new account with its nickname; the replies are those of a
// logon. The 200 bytes after the trailing 1 complete the record to its 669 bytes, all zero.
struct tagRegisterAccounts {
  std::uint32_t dwPlazaVersion;
  char16_t szMachineID[33];
  char16_t szLogonPass[33];  // the password digest
  char16_t szInsurePass[33];  // the same digest: the safe box starts with the logon password
  std::uint16_t wFaceID;
  std::uint8_t cbGender;  // 1 male, 0 female
  std::uint8_t cbReserved0;
  char16_t szAccounts[32];
  char16_t szNickName[32];
  char16_t szToken[32];  // the "pbkey.dat" token
  std::uint8_t cbReserved[70];
  std::uint8_t cbValid;  // always 1
  std::uint8_t cbTail[200];
};

// Logon success (1, 100): the fixed part; extension blocks follow it.
struct tagLogonSuccess {
  std::uint16_t wFaceID;
  std::uint32_t dwUserID;
  std::uint32_t dwGameID;
  std::uint8_t cbReserved0[4];
  std::uint32_t dwCustomID;
  std::uint32_t dwLogonValueA;
  std::uint32_t dwExperience;
  std::uint32_t dwLogonValueB;
  std::int64_t lScore;
  std::int64_t lInsureScore;
  std::int64_t lDisplayScore;
  std::uint8_t cbGender;
  std::uint8_t cbMachineBound;
  char16_t szAccounts[32];
  char16_t szNickName[32];
  std::uint8_t cbUnused[64];
  std::uint8_t cbLogonFlag;
};

// An extension block's head; the data follows.
struct tagDataDescribe {
  std::uint16_t wDataSize;
  std::uint16_t wDataDescribe;
};

// Logon failure (1, 101): the fixed part; a zero-terminated message follows.
struct tagLogonFailure {
  std::int32_t lResultCode;
};

// Logon finished (1, 102).
struct tagLogonFinish {
  std::uint16_t wIdleHoldTime;  // seconds the login server keeps an idle connection
  std::uint16_t wLogonParam2;
  std::uint8_t cbCarried;
  std::uint16_t wCarried;
  char16_t szText1[32];
  char16_t szText2[64];
  char16_t szText3[32];
  char16_t szText4[32];
  char16_t szText5[64];
  char16_t szText6[32];
  char16_t szText7[32];
};

// The logon summary, argument of platform event 1.
struct tagLogonSummary {
  std::uint32_t dwCarried;
  std::uint32_t dwCarried2;
  char16_t szText1[32];
  char16_t szText2[64];
  char16_t szText3[32];
  char16_t szText4[32];
  char16_t szText5[64];
  char16_t szText6[32];
  char16_t szText7[32];
};

// Sign-in state query (3, 506); the sign-in request (3, 304) has the same layout.
struct tagSignInQuery {
  std::uint32_t dwUserID;
  std::uint32_t dwReserved;
  char16_t szDate[100];  // "%d-%02d-%02d"
};

#pragma pack(pop)

static_assert(sizeof(tagLogonAccounts) == 329);
static_assert(offsetof(tagLogonAccounts, szMachineID) == 4 && offsetof(tagLogonAccounts, szPassword) == 70 &&
              offsetof(tagLogonAccounts, szAccounts) == 136 &&
              offsetof(tagLogonAccounts, cbLogonKind) == 200 && offsetof(tagLogonAccounts, szToken) == 265);
static_assert(sizeof(tagRegisterAccounts) == 669);
static_assert(offsetof(tagRegisterAccounts, szMachineID) == 4 && offsetof(tagRegisterAccounts, szLogonPass) == 70 &&
              offsetof(tagRegisterAccounts, szInsurePass) == 136 && offsetof(tagRegisterAccounts, wFaceID) == 202 &&
              offsetof(tagRegisterAccounts, cbGender) == 204 && offsetof(tagRegisterAccounts, szAccounts) == 206 &&
              offsetof(tagRegisterAccounts, szNickName) == 270 && offsetof(tagRegisterAccounts, szToken) == 334 &&
              offsetof(tagRegisterAccounts, cbReserved) == 398 && offsetof(tagRegisterAccounts, cbValid) == 468);
static_assert(sizeof(tagLogonSuccess) == 249);
static_assert(offsetof(tagLogonSuccess, dwUserID) == 2 && offsetof(tagLogonSuccess, dwGameID) == 6 &&
              offsetof(tagLogonSuccess, dwCustomID) == 14 && offsetof(tagLogonSuccess, dwLogonValueA) == 18 &&
              offsetof(tagLogonSuccess, dwExperience) == 22 &&
              offsetof(tagLogonSuccess, dwLogonValueB) == 26 && offsetof(tagLogonSuccess, lScore) == 30 &&
              offsetof(tagLogonSuccess, lInsureScore) == 38 &&
              offsetof(tagLogonSuccess, lDisplayScore) == 46 && offsetof(tagLogonSuccess, cbGender) == 54 &&
              offsetof(tagLogonSuccess, cbMachineBound) == 55 &&
              offsetof(tagLogonSuccess, szAccounts) == 56 && offsetof(tagLogonSuccess, szNickName) == 120 &&
              offsetof(tagLogonSuccess, cbLogonFlag) == 248);
static_assert(sizeof(tagDataDescribe) == 4);
static_assert(sizeof(tagLogonFailure) == 4);
static_assert(sizeof(tagLogonFinish) == 583);
static_assert(offsetof(tagLogonFinish, cbCarried) == 4 && offsetof(tagLogonFinish, wCarried) == 5 &&
              offsetof(tagLogonFinish, szText1) == 7 && offsetof(tagLogonFinish, szText2) == 71 &&
              offsetof(tagLogonFinish, szText3) == 199 && offsetof(tagLogonFinish, szText4) == 263 &&
              offsetof(tagLogonFinish, szText5) == 327 && offsetof(tagLogonFinish, szText6) == 455 &&
              offsetof(tagLogonFinish, szText7) == 519);
static_assert(sizeof(tagLogonSummary) == 584);
static_assert(offsetof(tagLogonSummary, szText1) == 8 && offsetof(tagLogonSummary, szText2) == 72 &&
              offsetof(tagLogonSummary, szText3) == 200 && offsetof(tagLogonSummary, szText4) == 264 &&
              offsetof(tagLogonSummary, szText5) == 328 && offsetof(tagLogonSummary, szText6) == 456 &&
              offsetof(tagLogonSummary, szText7) == 520);
static_assert(sizeof(tagSignInQuery) == 208);

// What the extension blocks of a success reply carry; each part is present only when a
// well-formed block of its type was found.
struct LogonExtensions {
  bool hasMember = false;
  std::uint8_t memberOrder = 0;
  std::uint8_t memberRight = 0;
  std::uint8_t memberInfo[16] = {};
  bool hasSignature = false;
  std::u16string signature;  // at most 32 characters as sent; stored cut to its field
};

// A decoded success reply.
struct LogonSuccessReply {
  tagLogonSuccess fixed;
  LogonExtensions extensions;
};

// A decoded failure reply.
struct LogonFailureReply {
  std::int32_t resultCode = 0;
  std::u16string message;
};

// Walks the extension blocks of `data` (16-bit size, 16-bit type, data): a block of type 0, or
// one whose data would run past the end, ends the walk; every other block is handed to `visit`.
void WalkExtensionBlocks(std::span<const std::uint8_t> data,
                         const std::function<void(std::uint16_t type, std::span<const std::uint8_t> block)>& visit);
// The logon reply's blocks: the member block and the signature; other types and sizes are
// skipped.
LogonExtensions ParseExtensionBlocks(std::span<const std::uint8_t> data);

// The decoders: nothing for a payload that breaks the reply's size rule.
std::optional<LogonSuccessReply> ParseLogonSuccess(std::span<const std::uint8_t> payload);  // ≥ 249
std::optional<LogonFailureReply> ParseLogonFailure(std::span<const std::uint8_t> payload);  // ≥ 4
std::optional<tagLogonFinish> ParseLogonFinish(std::span<const std::uint8_t> payload);      // exactly 583
// The date text of a sign-in state reply (bytes 8 onward, at most 100 characters).
std::optional<std::u16string> ParseSignInState(std::span<const std::uint8_t> payload);  // ≥ 8
// Sub 306: a whole number of 204-byte records.
bool IsWholeLogonRecordList(std::size_t size);

// The argument of platform event 6 after a refused registration: the 32-bit code and the
// message (at most kRegisterFailureChars characters) with its terminating zero.
inline constexpr std::size_t kRegisterFailureChars = 512;
std::vector<std::uint8_t> RegisterFailureRecord(const LogonFailureReply& failure);
// Reads such a record back (the message up to its zero, at most kRegisterFailureChars).
LogonFailureReply ReadRegisterFailure(const void* record);

// The logon summary built from a finished record.
tagLogonSummary MakeLogonSummary(const tagLogonFinish& finish);

// Today's local date as the sign-in state speaks it: "%d-%02d-%02d".
std::u16string SignInDateText(std::int64_t unixTime);

}  // namespace zenvo
