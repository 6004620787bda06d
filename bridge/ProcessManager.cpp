/*
 * Builds the byte records the hall sends to a game client over the channel, and implements
 * CProcessManager, which starts that client and talks to it. StartGameClient creates a timer
 * window and a CProcessControl whose sink is this manager. It then starts the program with the
 * channel window's handle as an argument and arms the watchdog. The client's register packet fixes
 * m_clientWindow, tells the sink, activates the client and switches the watchdog to the linked
 * interval. Later packets from that window go to the sink, and the Send methods deliver records as
 * deferred packets. m_alive tells code that called into the sink whether the manager was destroyed
 * meanwhile.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bridge/ProcessManagerImpl.h"
#include "platform/Files.h"

namespace zenvo {
namespace {

using channel_cmd::kMainControl;
using channel_cmd::kSubActivate;

// Appends a trivially copyable record's bytes. (Grown first and copied into: GCC 12 takes an
// insert into an empty vector for an overflow when optimising, and the release build fails.)
template <typename Record>
void AppendBytes(std::vector<std::uint8_t>& out, const Record& record) {
  const std::size_t at = out.size();
  out.resize(at + sizeof record);
  std::memcpy(out.data() + at, &record, sizeof record);
}

// A list record: the count byte, then `count` items of the same size.
template <typename Item>
std::vector<std::uint8_t> BuildList(const Item* items, std::size_t count, std::size_t limit) {
  // A null array is an empty list, and the count is cut to `limit`. For example, 5 items of 20
  // bytes give 1 + 100 = 101 bytes.
  if (items == nullptr) count = 0;
  count = std::min(count, limit);
  std::vector<std::uint8_t> out;
  out.reserve(1 + count * sizeof(Item));
  out.push_back(static_cast<std::uint8_t>(count));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(items);
  if (count > 0) out.insert(out.end(), bytes, bytes + count * sizeof(Item));
  return out;
}

// The number of characters of a UTF-8 text (bytes that do not continue a sequence).
std::size_t Utf8Characters(std::string_view text) {
  // Continuation bytes are 10xxxxxx, so a two-byte "é" counts once.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

bool IsPlainProgramName(std::string_view name) {
  // Empty names, and names of more than 64 characters, are refused.
  if (name.empty() || Utf8Characters(name) > 64) return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  // Refused anywhere in the name, even inside "a..b".
  if (name.find("..") != std::string_view::npos) return false;
  // Control characters (below 0x20, and DEL) are refused too.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string TransmittalArgument(platform::WindowHandle window) {
  // The handle is written in signed decimal after the prefix, e.g. handle 4660 gives the prefix
  // followed by "4660".
  return kTransmittalPrefix + std::to_string(static_cast<std::int64_t>(window));
}

std::vector<std::uint8_t> BuildClientServerRecord(const tagClientServerInfo& info) {
  // Value-initialised, so fields and text bytes that are not set go out as zeros.
  ClientServerRecord record{};
  record.wTableID = info.wTableID;
  record.wChairID = info.wChairID;
  record.dwUserID = info.dwUserID;
  record.dwUserRight = info.dwUserRight;
  record.dwMasterRight = info.dwMasterRight;
  record.wKindID = info.wKindID;
  record.wServerID = info.wServerID;
  record.wServerType = info.wServerType;
  record.dwServerRule = info.dwServerRule;
  SetPackedText<sizeof record.szServerName>(record.szServerName, info.serverName);
  std::vector<std::uint8_t> out;
  AppendBytes(out, record);
  return out;
}

std::vector<std::uint8_t> BuildClientUserRecord(const IClientUserItem& user) {
  // Zero-filled like the server record; only the fixed part is filled here, and the extensions
  // follow it.
  ClientUserRecord record{};
  record.cbRelation = user.GetRelation();
  record.dwGameID = user.GetGameId();
  record.dwUserID = user.GetUserId();
  record.dwGroupID = user.GetGroupId();
  record.wFaceID = user.GetFaceId();
  record.dwCustomID = user.GetCustomId();
  record.cbGender = user.GetGender();
  record.cbMemberOrder = user.GetMemberOrder();
  record.cbMasterOrder = user.GetMasterOrder();
  record.wTableID = user.GetTableId();
  record.wChairID = user.GetChairId();
  record.cbUserStatus = user.GetUserStatus();
  record.lScore = user.GetUserScore();
  record.lGrade = user.GetUserGrade();
  record.lInsure = user.GetUserInsure();
  record.dwWinCount = user.GetWinCount();
  record.dwLostCount = user.GetLostCount();
  record.dwDrawCount = user.GetDrawCount();
  record.dwFleeCount = user.GetFleeCount();
  record.dwUserMedal = user.GetUserMedal();
  record.dwExperience = user.GetExperience();
  record.lLoveLiness = user.GetLoveliness();

  std::vector<std::uint8_t> out;
  out.reserve(kMaxChannelPayload);
  AppendBytes(out, record);

  // Each extension only if it is not empty and still fits the extension space.
  std::size_t used = 0;
  // An extension is skipped when it is empty or when its head and data would take the extension
  // total past kMaxUserExtensionSize. Later, smaller ones can still fit.
  auto append = [&](std::uint16_t type, const void* data, std::size_t size) {
    if (size == 0 || used + sizeof(ExtensionHead) + size > kMaxUserExtensionSize) return;
    AppendBytes(out, ExtensionHead{static_cast<std::uint16_t>(size), type});
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    used += sizeof(ExtensionHead) + size;
  };
  auto appendText = [&](std::uint16_t type, std::u16string text) {
    // Text stops at its first NUL and is sent with one terminating NUL, e.g. "Ann" gives (3 + 1) *
    // 2 = 8 data bytes.
    text.resize(std::min(text.find(u'\0'), text.size()));
    if (!text.empty()) append(type, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  };
  appendText(kUserExtNickName, user.GetNickName());
  appendText(kUserExtGroupName, user.GetGroupName());
  appendText(kUserExtSignature, user.GetSignature());
  appendText(kUserExtNoteText, user.GetNoteText());
  // The face image goes along only for users with a custom face id and only when face data exists.
  if (user.GetCustomId() != 0) {
    if (const CustomFaceData* face = user.GetCustomFace())
      append(kUserExtCustomFace, face->data(), face->size());
  }
  return out;
}

std::vector<std::uint8_t> BuildLevelList(const IGameLevelParser& levels) {
  // The parser writes nothing into a buffer smaller than its table, so ask with room enough.
  std::vector<tagLevelDescribe> items;
  std::uint16_t count = 0;
  // The capacities are tried from smallest to largest, and the loop stops at the first non-zero
  // count. If all three return 0, the list is empty.
  for (std::uint16_t capacity : {std::uint16_t{kMaxLevelItems}, std::uint16_t{4096}, std::uint16_t{0xFFFF}}) {
    items.resize(capacity);
    count = levels.GetLevels(items.data(), capacity);
    if (count > 0) break;
  }
  // Even a larger table is cut to kMaxLevelItems items.
  return BuildList(items.data(), count, kMaxLevelItems);
}

std::vector<std::uint8_t> BuildColumnList(const ColumnItem* columns, std::uint8_t count) {
  return BuildList(columns, count, kMaxColumnItems);
}

std::vector<std::uint8_t> BuildPropertyList(const PropertyItem* properties, std::uint8_t count) {
  return BuildList(properties, count, kMaxPropertyItems);
}

ProcessManagerPtr CreateProcessManager() {
  return ProcessManagerPtr(new CProcessManager());
}

CProcessManager::CProcessManager() = default;

CProcessManager::~CProcessManager() {
  *m_alive = false;
  // Cleared before closing, so no sink hears from a manager being destroyed.
  m_sink = nullptr;
  CloseGameClient(false);
  if (m_control) {
    // The control's sink is this manager, so it is detached before the link is closed.
    m_control->SetControlSink(nullptr);
    m_control->CloseLink();
  }
  m_control.CloseInstance();
  m_window.Destroy();
}

void* CProcessManager::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<IProcessManager>(guid, version)) return static_cast<IProcessManager*>(this);
  if (QueryMatches<IProcessControlSink>(guid, version)) return static_cast<IProcessControlSink*>(this);
  // The cast goes through IProcessManager because IProcessControlSink also derives from
  // IUnknownEx.
  if (QueryMatches<IUnknownEx>(guid, version))
    return static_cast<IUnknownEx*>(static_cast<IProcessManager*>(this));
  return nullptr;
}

bool CProcessManager::SetManagerSink(IUnknownEx* sink) {
  if (sink == nullptr) {
    m_sink = nullptr;
    return true;
  }
  m_sink = QueryInterfaceOf<IProcessManagerSink>(sink);
  return m_sink != nullptr;
}

bool CProcessManager::IsClientLinked() const {
  // Linked means a started process, a registered window, and that window still existing.
  return m_process != nullptr && m_clientWindow != 0 && platform::IsWindow(m_clientWindow);
}

platform::WindowHandle CProcessManager::GetControlWindow() const {
  return m_control ? m_control->GetLinkWindow() : 0;
}

int CProcessManager::GetClientProcessId() const {
  return m_process ? m_process->Pid() : 0;
}

bool CProcessManager::StartGameClient(std::string_view programName) {
  // The sink is required, since the client's ready, close and data reports go to it.
  if (m_sink == nullptr) return false;
  if (!m_window &&
      !m_window.Create({}, {},
                       [this](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                         return OnMessage(message, wParam, lParam);
                       })) {
    return false;
  }
  // The control is created once. If setting its sink or opening its link fails, it is released, so
  // the next call tries again.
  if (!m_control) {
    if (!m_control.CreateInstance()) {
      std::fprintf(stderr, "zenvo: %s\n", m_control.GetErrorDescribe().c_str());
      return false;
    }
    if (!m_control->SetControlSink(static_cast<IProcessControlSink*>(this)) || !m_control->OpenLink()) {
      m_control.CloseInstance();
      return false;
    }
  }

  // A client that still runs is not started twice; a linked one is told to show itself again.
  if (m_process != nullptr && m_process->IsRunning()) {
    if (m_clientWindow != 0 && platform::IsWindow(m_clientWindow)) {
      // The sink may destroy this manager; the copy of m_alive outlives it.
      auto alive = m_alive;
      m_sink->OnGameClientReady(true);
      // The manager was destroyed during the call, so no member is touched.
      if (!*alive) return true;
      SendToClient(kMainControl, kSubActivate);
    }
    return true;
  }

  // Whatever is left of an earlier client that ended unnoticed goes now.
  platform::KillTimer(m_window.Handle(), kWatchdogTimer);
  // Clears both the old process and its window, so a new register packet is accepted.
  ForgetClient();

  // Only a plain file name is accepted; it is resolved with the program directory as the working
  // directory.
  if (!IsPlainProgramName(programName)) {
    std::fprintf(stderr, "zenvo: the game client's program name is not a plain file name; not started\n");
    return false;
  }
  const std::string folder = platform::ProgramDirectory();
  platform::Process::Options options;
  options.workingDirectory = folder;
  // The argument carries the control's channel window, not the manager's timer window, because
  // that is where the client's packets must go.
  m_process =
      platform::Process::Start(std::string(programName), {TransmittalArgument(GetControlWindow())}, options);
  if (m_process == nullptr) {
    std::fprintf(stderr, "zenvo: the game client \"%.*s\" could not be started from %s: %s\n",
                 static_cast<int>(programName.size()), programName.data(), folder.c_str(),
                 std::strerror(errno));
    return false;
  }
  // The client now has kRegisterWatchMs to register before the watchdog ends it.
  platform::SetTimer(m_window.Handle(), kWatchdogTimer, kRegisterWatchMs);
  return true;
}

bool CProcessManager::CloseGameClient(bool notify) {
  // The timer is stopped first, so the watchdog cannot act on a client that is being closed.
  if (m_window) platform::KillTimer(m_window.Handle(), kWatchdogTimer);
  if (m_process == nullptr) return true;

  bool ended;
  // A registered client is asked to close (immediately) and given up to kCloseWaitMs. Otherwise
  // the process is only checked for having already ended.
  if (m_clientWindow != 0 && m_control && platform::IsWindow(m_clientWindow)) {
    m_control->SendImmediate(m_clientWindow, kMainControl, channel_cmd::kSubCloseRequest, nullptr, 0);
    ended = m_process->Wait(kCloseWaitMs);
  } else {
    ended = m_process->Wait(0);
  }
  std::uint32_t exitCode = 0;  // a client that had to be ended counts as ending with 0
  if (ended) {
    const int code = m_process->ExitCode().value_or(0);
    // Negative exit codes are reported as 0.
    exitCode = code < 0 ? 0 : static_cast<std::uint32_t>(code);
  } else {
    // A client that did not end within the wait is terminated.
    m_process->Terminate();
  }
  ForgetClient();
  if (notify && m_sink != nullptr) m_sink->OnGameClientClosed(exitCode);
  return true;
}

bool CProcessManager::DropGameClient(bool notify) {
  if (m_window) platform::KillTimer(m_window.Handle(), kWatchdogTimer);
  ForgetClient();  // the process is let go, not ended
  if (notify && m_sink != nullptr) m_sink->OnGameClientClosed(0);
  return true;
}

void CProcessManager::ForgetClient() {
  // After this, IsClientLinked is false and GetClientProcessId returns 0.
  m_process.reset();
  m_clientWindow = 0;
}

bool CProcessManager::SendToClient(std::uint16_t mainId, std::uint16_t subId) {
  return SendToClient(mainId, subId, nullptr, 0);
}

bool CProcessManager::SendToClient(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                   std::uint16_t dataSize) {
  if (!m_control) return false;
  // A null payload passes whatever its size, since the control sends it as a head-only packet.
  if (data != nullptr && dataSize > kMaxChannelPayload) {
    // A relay report names the wrapped game command and its own payload size, leaving out the
    // relay head.
    if (mainId == channel_cmd::kMainRelay && dataSize >= sizeof(RelayHead)) {
      RelayHead relay;
      std::memcpy(&relay, data, sizeof relay);
      std::fprintf(
          stderr,
          "zenvo: game command (%u, %u) with %u payload bytes does not fit a channel packet (at most %u); "
          "not relayed to the game client\n",
          relay.wMainCmdID, relay.wSubCmdID, static_cast<unsigned>(dataSize - sizeof relay),
          kMaxRelayPayload);
    } else {
      std::fprintf(stderr, "zenvo: message (%u, %u) with %u bytes does not fit a channel packet; not sent\n",
                   mainId, subId, dataSize);
    }
    return false;
  }
  // Without a registered client nothing is sent, yet true is returned. The control's result is not
  // passed on.
  if (m_clientWindow != 0) m_control->SendData(m_clientWindow, mainId, subId, data, dataSize);
  return true;
}

bool CProcessManager::SendRecord(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                 std::size_t dataSize) {
  // Unlike SendToClient, this is false without a registered client, and it returns the control's
  // result.
  if (!m_control || m_clientWindow == 0 || dataSize > kMaxChannelPayload) return false;
  return m_control->SendData(m_clientWindow, mainId, subId, data, static_cast<std::uint16_t>(dataSize));
}

bool CProcessManager::SendServerInfo(const tagClientServerInfo& info) {
  const auto record = BuildClientServerRecord(info);
  return SendRecord(channel_cmd::kMainConfig, channel_cmd::kSubServerInfo, record.data(), record.size());
}

bool CProcessManager::SendUserEnter(const IClientUserItem& user) {
  const auto record = BuildClientUserRecord(user);
  return SendRecord(channel_cmd::kMainUser, channel_cmd::kSubUserEnter, record.data(), record.size());
}

bool CProcessManager::SendUserScore(std::uint32_t userId, const ScoreBlock& score) {
  const ClientUserScore record{userId, score};
  return SendRecord(channel_cmd::kMainUser, channel_cmd::kSubUserScore, &record, sizeof record);
}

bool CProcessManager::SendUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                                     std::uint8_t status) {
  const ClientUserStatus record{userId, tableId, chairId, status, {}};
  return SendRecord(channel_cmd::kMainUser, channel_cmd::kSubUserStatus, &record, sizeof record);
}

bool CProcessManager::SendUserRelation(std::uint32_t userId, std::uint8_t relation) {
  const ClientUserRelation record{userId, relation, {}};
  return SendRecord(channel_cmd::kMainUser, channel_cmd::kSubUserRelation, &record, sizeof record);
}

bool CProcessManager::SendUserFace(std::uint32_t userId, std::uint32_t customId, const CustomFaceData& face) {
  auto record = std::make_unique<ClientUserFace>();
  record->dwUserID = userId;
  record->dwCustomID = customId;
  std::memcpy(record->cbFaceData, face.data(), face.size());
  return SendRecord(channel_cmd::kMainUser, channel_cmd::kSubUserFace, record.get(), sizeof *record);
}

bool CProcessManager::SendLevelList(const IGameLevelParser& levels) {
  // Checked before building, so the parser is not queried when nothing could be sent.
  if (!m_control || m_clientWindow == 0) return false;
  const auto record = BuildLevelList(levels);
  return SendRecord(channel_cmd::kMainConfig, channel_cmd::kSubLevelList, record.data(), record.size());
}

bool CProcessManager::SendColumnList(const ColumnItem* columns, std::uint8_t count) {
  const auto record = BuildColumnList(columns, count);
  return SendRecord(channel_cmd::kMainConfig, channel_cmd::kSubColumnList, record.data(), record.size());
}

bool CProcessManager::SendPropertyList(const PropertyItem* properties, std::uint8_t count) {
  const auto record = BuildPropertyList(properties, count);
  return SendRecord(channel_cmd::kMainConfig, channel_cmd::kSubPropertyList, record.data(), record.size());
}

bool CProcessManager::OnControlData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                    std::uint16_t dataSize, platform::WindowHandle sender) {
  if (m_sink == nullptr) return false;
  // The channel belongs to the child this manager started: any other process is not heard.
  if (m_process == nullptr ||
      platform::WindowProcessId(sender) != static_cast<std::uint32_t>(m_process->Pid())) {
    std::fprintf(stderr,
                 "zenvo: refused channel packet (%u, %u) from process %u, which is not the game client\n",
                 mainId, subId, platform::WindowProcessId(sender));
    return false;
  }
  // Once a client has registered, only its window is heard.
  if (m_clientWindow != 0 && sender != m_clientWindow) return false;

  if (mainId == kMainControl && subId == channel_cmd::kSubRegister) {
    // A second register from the linked client is refused.
    if (m_clientWindow != 0) return false;
    m_clientWindow = sender;
    auto alive = m_alive;
    m_sink->OnGameClientReady(false);
    if (!*alive || m_clientWindow != sender) return true;  // the sink let the client go meanwhile
    SendToClient(kMainControl, kSubActivate);
    // The watchdog now runs at kLinkedWatchMs and only checks that the client's window still
    // exists.
    platform::SetTimer(m_window.Handle(), kWatchdogTimer, kLinkedWatchMs);
    return true;
  }
  if (mainId == kMainControl && subId == channel_cmd::kSubClientClosing) {
    // The window is cleared, and the client is released without being ended, because it is closing
    // itself. The sink hears exit code 0.
    m_clientWindow = 0;
    return DropGameClient(true);
  }
  return m_sink->OnGameClientData(mainId, subId, data, dataSize);
}

platform::LResult CProcessManager::OnMessage(std::uint32_t message, platform::WParam wParam,
                                             platform::LParam) {
  // Only the watchdog timer is handled; every message returns 0.
  if (message == platform::kWmTimer && wParam == kWatchdogTimer) OnWatchdog();
  return 0;
}

void CProcessManager::OnWatchdog() {
  // With no client left, the timer is stopped.
  if (m_process == nullptr) {
    platform::KillTimer(m_window.Handle(), kWatchdogTimer);
    return;
  }
  // A registered client whose window still exists is left alone.
  if (m_clientWindow != 0 && platform::IsWindow(m_clientWindow)) return;
  // Never registered, or its window is gone: the client is ended, not left running unheard.
  platform::KillTimer(m_window.Handle(), kWatchdogTimer);
  m_process->Terminate();
  ForgetClient();
  if (m_sink != nullptr) m_sink->OnGameClientLost();
}

}  // namespace zenvo
