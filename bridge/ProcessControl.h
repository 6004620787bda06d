// The hall's end of the channel to a game client: a hidden window that sends channel packets
// as copy-data messages and receives them, handling immediate packets at once and queueing
// deferred ones to handle them after the sender has been released.
#pragma once

#include <cstdint>

#include "bridge/KQDataQueue.h"
#include "platform/MessageWindow.h"
#include "transport/UnknownEx.h"

namespace zenvo {

class IProcessControlSink : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0xE2B7AAC5, 0x2E60, 0x4FDA, {0x94, 0x5A, 0x8A, 0x5E, 0x35, 0x1E, 0x75, 0x1A}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  // A packet arrived from `sender`; false refuses it.
  virtual bool OnControlData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                             std::uint16_t dataSize, platform::WindowHandle sender) = 0;

 protected:
  ~IProcessControlSink() = default;
};

class IProcessControl : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0x7675AE4C, 0x38BB, 0x4DE6, {0x94, 0xB3, 0xE0, 0x06, 0xFB, 0xE8, 0x30, 0xCA}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  // The channel window; 0 before OpenLink.
  virtual platform::WindowHandle GetLinkWindow() const = 0;
  // Queries IProcessControlSink from `sink` and keeps it; null clears (true).
  virtual bool SetControlSink(IUnknownEx* sink) = 0;
  // Creates the channel window unless it exists; false without a sink.
  virtual bool OpenLink() = 0;
  // Empties the receive queue (keeping its buffer) and destroys the channel window.
  virtual bool CloseLink() = 0;
  // Deferred transfer; a null payload sends an 8-byte packet. False when either window is not
  // a window or the payload is over kMaxChannelPayload.
  virtual bool SendData(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId,
                        const void* data, std::uint16_t dataSize) = 0;
  virtual bool SendData(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId) = 0;
  // As SendData, but the receiver handles the packet before this returns.
  virtual bool SendImmediate(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId,
                             const void* data, std::uint16_t dataSize) = 0;

 protected:
  ~IProcessControl() = default;
};

class CProcessControl final : public IProcessControl {
 public:
  // The buffer a queued packet is taken into: the sender, the ids and a full payload.
  static constexpr std::size_t kTakeBufferSize = 10244;

  CProcessControl() = default;
  ~CProcessControl();
  CProcessControl(const CProcessControl&) = delete;
  CProcessControl& operator=(const CProcessControl&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  platform::WindowHandle GetLinkWindow() const override { return m_window.Handle(); }
  bool SetControlSink(IUnknownEx* sink) override;
  bool OpenLink() override;
  bool CloseLink() override;
  bool SendData(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId, const void* data,
                std::uint16_t dataSize) override;
  bool SendData(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId) override;
  bool SendImmediate(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId,
                     const void* data, std::uint16_t dataSize) override;

  // Packets waiting in the receive queue (for tests).
  std::size_t QueuedPackets() const { return m_queue.GetPacketCount(); }

 private:
  platform::LResult OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool OnCopyData(platform::WindowHandle sender, const platform::CopyData& record);
  bool OnDeferredData();
  bool Send(std::uint32_t kind, platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId,
            const void* data, std::uint16_t dataSize);

  platform::MessageWindow m_window;
  CKQDataQueue m_queue;
  IProcessControlSink* m_sink = nullptr;
};

using CProcessControlHelper = CTempldateHelperStatic<IProcessControl, CProcessControl>;

}  // namespace zenvo
