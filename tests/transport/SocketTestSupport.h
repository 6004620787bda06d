// Helpers of the transport tests: a sink that records what a packet socket reports, and a
// stand-in server on an ephemeral loopback port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devserver/PacketServer.h"
#include "platform/MessageLoop.h"
#include "transport/TCPSocket.h"

namespace zenvo::test {

// One delivered packet: its command and a copy of its payload bytes.
struct ReadRecord {
  PacketCommand command;
  std::vector<std::uint8_t> payload;
};

// Each link, shut and read callback appends one string to events, so a test can compare the whole
// sequence in arrival order; reads are also kept whole in reads.
class RecordingSink : public ITCPSocketSink {
 public:
  std::vector<std::string> events;  // "link N", "shut N", "read MAIN/SUB SIZE"
  std::vector<ReadRecord> reads;
  std::function<bool(const ReadRecord&)> onRead;  // result of OnSocketRead (default true)
  std::function<void(std::uint8_t)> onShut;

  // Does nothing: the test that declares the sink owns it, so the sink must outlive any socket
  // reporting to it.
  void Release() override {}
  // Answers the sink and base interfaces and nothing else; a sink that fails these queries is
  // refused by SetSocketSink, as the interface test shows.
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<ITCPSocketSink>(guid, version)) return static_cast<ITCPSocketSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }
  bool OnSocketLink(std::uint16_t, int errorCode) override {
    events.push_back("link " + std::to_string(errorCode));
    return true;
  }
  bool OnSocketShut(std::uint16_t, std::uint8_t reason) override {
    events.push_back("shut " + std::to_string(reason));
    if (onShut) onShut(reason);
    return true;
  }
  bool OnSocketRead(std::uint16_t, PacketCommand command, const void* data, std::uint16_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Copies the bytes so the record does not depend on the buffer passed in, and records before
    // asking onRead, so a refused packet still shows up in events and reads.
    reads.push_back({command, std::vector<std::uint8_t>(bytes, bytes + size)});
    events.push_back("read " + std::to_string(command.mainCommand) + "/" +
                     std::to_string(command.subCommand) + " " + std::to_string(size));
    return onRead ? onRead(reads.back()) : true;
  }

  bool Has(const std::string& event) const {
    for (auto& e : events)
      if (e == event) return true;
    return false;
  }
  // Pumps the message loop until the event has been recorded or the timeout in milliseconds
  // passes; returns whether it was seen.
  bool WaitFor(const std::string& event, int timeoutMs = 5000) const {
    return platform::PumpUntil([&] { return Has(event); }, timeoutMs);
  }
};

// Commands the stand-in server received, recorded by a handler.
struct ServerLog {
  std::vector<ReadRecord> commands;
  // Pointers to the server's own connection objects, usable only while that server lives.
  std::vector<devserver::PacketConnection*> linked;
};

// Starts a listening server whose one handler appends every link and command to log; the lambdas
// hold log by reference, so log must outlive the returned server.
inline std::unique_ptr<devserver::PacketServer> StartServer(ServerLog& log,
                                                            devserver::PacketServerOptions options = {}) {
  auto server = std::make_unique<devserver::PacketServer>(std::move(options));
  auto handler = std::make_shared<devserver::FunctionHandler>();
  handler->linked = [&log](devserver::PacketConnection& c) { log.linked.push_back(&c); };
  handler->command = [&log](devserver::PacketConnection&, PacketCommand cmd,
                            std::span<const std::uint8_t> p) {
    log.commands.push_back({cmd, std::vector<std::uint8_t>(p.begin(), p.end())});
    return true;
  };
  server->AddHandler(handler);
  // A failed listen marks the test failed, but the server is still returned.
  EXPECT_TRUE(server->Listen());
  return server;
}

inline std::u16string Loopback() {
  return u"127.0.0.1";
}

}  // namespace zenvo::test
