// The game client of a stream room: started by the hall when the service confirms the local
// user's seat, with the hall's channel id as its only argument, and watched on every
// dispatcher tick until its channel window is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Process.h"
#include "shell/ProcessWide.h"

namespace zenvo {

class CStreamGameClient : public ProcessWide<CStreamGameClient> {
 public:
  CStreamGameClient() = default;
  // Ends a client that still runs.
  ~CStreamGameClient();
  CStreamGameClient(const CStreamGameClient&) = delete;
  CStreamGameClient& operator=(const CStreamGameClient&) = delete;

  // Starts `processName` (a plain file name inside the program directory) with `hallChannelId`
  // printed in decimal as its only argument and the program directory as its working folder.
  // A client that still runs is ended first, and the hall's channel is made anew, hearing only
  // the new process. False when nothing was started.
  bool Start(std::string_view processName, std::int32_t hallChannelId);

  // The started process's id; 0 when none is held.
  int GetProcessId() const { return m_process ? m_process->Pid() : 0; }
  bool IsProcessRunning() const { return m_process && m_process->IsRunning(); }

  // Set when the client announced itself (the frame's handler of record 0); the watch runs
  // while it is set.
  void SetGameRunning(bool running) { m_gameRunning = running; }
  bool IsGameRunning() const { return m_gameRunning; }

  // The watching step of a dispatcher tick: while the game runs and no window titled with the
  // client's process id is left, tells the service (empty 8004, when connected), gives the
  // process kStreamGameExitWaitMs to end, ends it if it has not, destroys the hall's channel
  // and clears the running flag. True when it found the client gone.
  bool Watch();

  // Ends the client now (leaving the room, a lost link, the hall closing): the hall's channel
  // is destroyed and the running flag cleared.
  void Terminate();

 private:
  bool ClientWindowExists() const;

  std::unique_ptr<platform::Process> m_process;
  bool m_gameRunning = false;
};

}  // namespace zenvo
