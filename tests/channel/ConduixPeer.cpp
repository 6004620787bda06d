// A game client of a stream room as a game maker writes one: it uses nothing but libConduix.so
// through its public header. Started as "conduix_peer HALLID [MODE]" it makes its channel with
// its own process id (MODE 1 threaded, 2 direct; 2 by default), hears only the hall, finds the
// hall's channel by HALLID and announces itself with record 0 ("up"). Then, for the records
// the hall sends:
//   100 "T1 T2 …"  sends one record of each type T with the payload "game:T"
//   101 "N"        sends N records of types 1000 … 1000+N−1, each with its index as payload
//   102            sends record 102 with the number of records received so far as payload
//   199            ends (exit 0)
//   9000 and up    sends the record back with type + 1 and the same payload
// Exit codes: 0 done, 2 bad arguments, 3 no hall channel, 4 nothing heard for 30 s.
//
// Started as "conduix_peer foreign HALLID" it hears anybody, sends records 0 and 9 to the
// hall's channel and ends.
#include <Conduix.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

class Peer final : public IConduixNotify {
 public:
  IConduix* channel = nullptr;
  ConduixWindow hall = 0;
  bool quit = false;
  int received = 0;
  int idleTicks = 0;

  void OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) override {
    ++received;
    idleTicks = 0;
    const std::string text(static_cast<const char*>(payload), payload != nullptr ? length : 0);
    if (type == 100) {
      std::istringstream types(text);
      for (std::int32_t t; types >> t;) Send(t, "game:" + std::to_string(t));
    } else if (type == 101) {
      const int count = std::atoi(text.c_str());
      for (int i = 0; i < count; ++i) Send(1000 + i, std::to_string(i));
    } else if (type == 102) {
      Send(102, std::to_string(received));
    } else if (type == 199) {
      quit = true;
    } else if (type >= 9000) {
      Send(type + 1, text);
    }
  }

  void Send(std::int32_t type, const std::string& payload) {
    channel->SendRecord(type, payload.data(), static_cast<std::uint32_t>(payload.size()), hall);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool foreign = std::strcmp(argv[1], "foreign") == 0;
  if (foreign && argc < 3) return 2;
  const int hallId = std::atoi(argv[foreign ? 2 : 1]);
  const int mode = !foreign && argc >= 3 ? std::atoi(argv[2]) : kConduixDirect;
  if (hallId <= 0 || (mode != kConduixThreaded && mode != kConduixDirect)) return 2;

  Peer peer;
  peer.channel = CreateConduix(&peer, static_cast<int>(::getpid()), mode);
  if (peer.channel == nullptr) return 2;
  if (!foreign) peer.channel->AcceptOnlyFrom(hallId);
  peer.hall = peer.channel->FindChannelById(hallId);
  if (peer.hall == 0) return 3;

  if (foreign) {
    peer.Send(0, "up");
    peer.Send(9, "intruder");
    peer.channel->RunMessages(100);
    peer.channel->Shutdown();
    return 0;
  }
  peer.Send(0, "up");
  while (!peer.quit && peer.idleTicks < 1500) {
    peer.channel->RunMessages(20);
    ++peer.idleTicks;
  }
  peer.channel->Shutdown();
  return peer.quit ? 0 : 4;
}
