/*
 * Holds the stream room's game-client process. Start checks the program name and the channel id,
 * ends any client still held, gets the hall's channel for the id, launches the program and
 * restricts the channel to the new process id. Watch runs on each tick only after
 * SetGameRunning(true). Watch and Terminate both end the process, destroy the hall's channel and
 * clear the running flag.
 */
#include "bridge/StreamGameClient.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "bridge/ConduixData.h"
#include "bridge/DoData.h"
#include "bridge/ProcessManagerImpl.h"
#include "bridge/StreamRecords.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace zenvo {

CStreamGameClient::~CStreamGameClient() {
  if (m_process && m_process->IsRunning()) m_process->Terminate();
}

bool CStreamGameClient::Start(std::string_view processName, std::int32_t hallChannelId) {
  if (!IsPlainProgramName(processName)) {
    platform::LogLine("stream room: the game client's program name is not a plain file name; not started");
    return false;
  }
  // A zero or negative id is refused before any running client is ended.
  if (hallChannelId <= 0) return false;
  // A second start request ends the client that runs before another one starts.
  Terminate();
  CConduixData* channel = CConduixData::GetOrCreate(hallChannelId);
  if (channel == nullptr) return false;

  platform::Process::Options options;
  options.workingDirectory = platform::ProgramDirectory();
  m_process = platform::Process::Start(std::string(processName), {std::to_string(hallChannelId)}, options);
  if (!m_process) {
    platform::LogLine("stream room: the game client \"" + std::string(processName) +
                      "\" could not be started from " + options.workingDirectory + ": " +
                      std::strerror(errno));
    return false;
  }
  channel->AcceptOnlyFrom(m_process->Pid());
  return true;
}

bool CStreamGameClient::ClientWindowExists() const {
  const int pid = GetProcessId();
  if (pid <= 0) return false;
  // When the channel knows a target window, only that window is checked. Otherwise any window
  // titled with the pid whose owning process is that pid counts.
  if (CConduixData* channel = CConduixData::Get(); channel != nullptr && channel->GetTarget() != 0)
    return platform::IsWindow(channel->GetTarget());
  for (platform::WindowHandle window : platform::FindWindows({}, std::to_string(pid))) {
    if (platform::WindowProcessId(window) == static_cast<std::uint32_t>(pid)) return true;
  }
  return false;
}

bool CStreamGameClient::Watch() {
  // Nothing changes when the game is not marked running or its window still exists.
  if (!m_gameRunning || ClientWindowExists()) return false;
  if (CDoData* link = CDoData::Instance(); link != nullptr && link->GetConnection() != 0)
    link->SendWithUserTag(static_cast<std::uint16_t>(kRecordGameGone), nullptr, 0);
  if (m_process) {
    // The client gets up to 1000 ms to end by itself before it is killed.
    if (!m_process->Wait(kStreamGameExitWaitMs)) m_process->Terminate();
    m_process.reset();
  }
  CConduixData::Destroy();
  m_gameRunning = false;
  return true;
}

void CStreamGameClient::Terminate() {
  if (m_process) {
    if (m_process->IsRunning()) m_process->Terminate();
    m_process.reset();
  }
  CConduixData::Destroy();
  m_gameRunning = false;
}

}  // namespace zenvo
