/*
 * Holds at most one hall-to-game-client channel in a file-level owner and routes what it hears.
 * GetOrCreate makes the instance with its channel, shut to every process until AcceptOnlyFrom
 * names the game client, and SetTarget finds the client's window for SendToGame. OnChannelRecord
 * sends each incoming record to the dispatcher or on to the stream service. Destroy may run from
 * inside OnChannelRecord, so a depth counter and a second owner keep the instance alive until the
 * outermost record handler returns.
 */
#include "bridge/ConduixData.h"

#include "bridge/DoData.h"
#include "bridge/StreamDispatcher.h"
#include "bridge/StreamRecords.h"
#include "platform/Desktop.h"
#include "platform/Log.h"

namespace zenvo {
namespace {

std::unique_ptr<CConduixData> g_instance;
// An instance destroyed while it handled a record goes once that record is done.
std::unique_ptr<CConduixData> g_doomed;
// Depth of OnChannelRecord calls under way; a counter rather than a flag, so that nested handling
// also defers the free.
int g_handling = 0;

}  // namespace

CConduixData* CConduixData::Get() {
  return g_instance.get();
}

CConduixData* CConduixData::GetOrCreate(std::int32_t hallChannelId) {
  if (g_instance) return g_instance.get();
  std::unique_ptr<CConduixData> made(new CConduixData());
  made->m_channel = channel::CreateChannel(made.get(), hallChannelId, kConduixDirect);
  // The half-made instance is freed by its unique_ptr here and nothing is stored, so the next call
  // tries again.
  if (!made->m_channel) {
    platform::LogLine("stream link: the hall's channel could not be made");
    return nullptr;
  }
  // Nobody is heard until the hall names the game client it started.
  made->m_channel->AcceptOnlyFrom(channel::kFromNoProcess);
  g_instance = std::move(made);
  return g_instance.get();
}

void CConduixData::Destroy() {
  if (!g_instance) return;
  // Shutting the channel and refusing every process stops further records from reaching an
  // instance that is about to go; it is freed by the last OnChannelRecord to return.
  if (g_handling > 0) {
    g_instance->m_channel->Shutdown();
    g_instance->m_channel->AcceptOnlyFrom(channel::kFromNoProcess);
    g_doomed = std::move(g_instance);
    return;
  }
  g_instance.reset();
}

CConduixData::~CConduixData() {
  if (m_channel) m_channel->Shutdown();
  m_channel.reset();
}

ConduixWindow CConduixData::SetTarget(std::int32_t gameProcessId) {
  // Only a window of the game client's own process is its channel: another process may have
  // titled a window with the same number.
  ConduixWindow target = 0;
  if (m_channel && gameProcessId > 0) {
    // The window search runs outside the lock; only the store is guarded. No match stores 0, which
    // clears any earlier target.
    for (platform::WindowHandle window : platform::FindWindows({}, std::to_string(gameProcessId))) {
      if (platform::WindowProcessId(window) == static_cast<std::uint32_t>(gameProcessId)) {
        target = window;
        break;
      }
    }
  }
  std::lock_guard lock(m_lock);
  m_target = target;
  return target;
}

ConduixWindow CConduixData::GetTarget() const {
  std::lock_guard lock(m_lock);
  return m_target;
}

bool CConduixData::SendToGame(std::int32_t type, const void* payload, std::uint32_t length,
                              ConduixWindow target) {
  if (target == 0) target = GetTarget();
  if (target == 0 || !m_channel) return false;
  return m_channel->SendRecord(type, payload, length, target);
}

void CConduixData::AcceptOnlyFrom(std::int32_t processId) {
  // Zero or negative ids map to the no-process value, so passing 0 closes the channel to everyone
  // again.
  if (m_channel) m_channel->AcceptOnlyFrom(processId > 0 ? processId : channel::kFromNoProcess);
}

void CConduixData::OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) {
  ++g_handling;
  if (IsHallRecordFromGame(type)) {
    if (CStreamDispatcher* dispatcher = CStreamDispatcher::Instance())
      dispatcher->PostRecord(static_cast<std::uint32_t>(type), payload, length);
  } else if (type < 0 || type > 0xFFFF) {
    // Types outside 0 to 0xFFFF cannot be narrowed to a 16-bit stream message type.
    platform::LogLine("stream link: a game-client record of type " + std::to_string(type) +
                      " has no stream message type; dropped");
  } else if (CDoData* link = CDoData::Instance(); link != nullptr && link->GetConnection() != 0) {
    // Without a connected link the record is dropped silently.
    link->SendWithUserTag(static_cast<std::uint16_t>(type), payload, length);
  }
  // Only the outermost handler frees a deferred instance; if Destroy was not called, g_doomed is
  // empty and the reset does nothing.
  if (--g_handling == 0) g_doomed.reset();
}

}  // namespace zenvo
