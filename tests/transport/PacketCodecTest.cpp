/*
 * Checks PacketCodec byte for byte against a reference encoder and decoder built here from zlib's
 * one-call compress()/uncompress() and the byte maps. As ReferenceEncode lays it out, byte 0 holds
 * the kind flags, byte 1 the check code, bytes 2–3 the little-endian total size, bytes 4–7 main
 * and sub command, and the payload follows. Every byte from 4 on is sent through kSendByteMap, and
 * that mapped body is replaced by its zlib stream only when the stream is shorter. Decoding undoes
 * these steps and refuses a packet whose size, flags, stream or check code does not fit. Further
 * tests cover short packets, the payload limit, damaged packets and the handshake answer.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "transport/ByteMaps.h"
#include "transport/PacketCodec.h"

using namespace zenvo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Record-like data: small numbers, zero-padded UTF-16 texts, repeated layouts.
Bytes RecordData(std::size_t size, std::uint32_t seed) {
  // A fixed seed gives the same data on every run, so a failing case can be reproduced.
  std::mt19937 rng(seed);
  Bytes data;
  while (data.size() < size) {
    // Each record is a 4-byte little-endian id below 5000 and a 16-unit UTF-16LE name, 36 bytes in
    // all; the final resize cuts the last record to `size`.
    std::uint32_t id = rng() % 5000;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    const char16_t* names[] = {u"斗地主", u"中国象棋", u"player", u"新手房间"};
    std::u16string name = names[rng() % 4];
    // resize pads the shorter names with zero code units, which gives the repeated zero runs
    // typical of records.
    name.resize(16);
    for (char16_t c : name) {
      data.push_back(static_cast<std::uint8_t>(c & 0xFF));
      data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  data.resize(size);
  return data;
}

Bytes RandomData(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data(size);
  // Only the low 8 bits of each 32-bit draw are kept.
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  return data;
}

// The packet as the protocol defines it, built with zlib's one-call compress().
Bytes ReferenceEncode(std::uint16_t main, std::uint16_t sub, const Bytes& payload) {
  Bytes packet(8 + payload.size());
  WriteU16LE(packet.data() + 2, static_cast<std::uint16_t>(packet.size()));
  WriteU16LE(packet.data() + 4, main);
  WriteU16LE(packet.data() + 6, sub);
  std::copy(payload.begin(), payload.end(), packet.begin() + 8);
  // The check code is the sum of the unmapped bytes from offset 4, taken before mapping, so that
  // sum plus byte 1 is 0 modulo 256; e.g. a sum of 0x30 gives 0xD0, and a sum of 0 gives 0x100,
  // stored as 0.
  std::uint8_t sum = 0;
  for (std::size_t i = 4; i < packet.size(); ++i) {
    sum = static_cast<std::uint8_t>(sum + packet[i]);
    packet[i] = kSendByteMap[packet[i]];
  }
  packet[0] = kDataKindMapped;
  packet[1] = static_cast<std::uint8_t>(0x100 - sum);
  Bytes compressed(kPacketMaxSize);
  uLongf length = compressed.size();
  // The stream covers only the mapped bytes from offset 4 and is kept only when strictly shorter;
  // then the size field becomes length + 4.
  if (compress(compressed.data(), &length, packet.data() + 4, packet.size() - 4) == Z_OK && length > 0 &&
      length < packet.size() - 4) {
    packet[0] |= kDataKindCompressed;
    WriteU16LE(packet.data() + 2, static_cast<std::uint16_t>(length + 4));
    packet.resize(4 + length);
    std::copy(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(length),
              packet.begin() + 4);
  }
  return packet;
}

// The payload of a packet as the protocol defines decoding, with uncompress().
bool ReferenceDecode(const Bytes& packet, Bytes& payload) {
  // The size field must equal the bytes actually received.
  if (packet.size() < 8 || ReadU16LE(packet.data() + 2) != packet.size()) return false;
  Bytes plain(packet.begin(), packet.end());
  if (plain[0] & kDataKindCompressed) {
    Bytes out(kPacketMaxSize);
    uLongf length = out.size();
    if (uncompress(out.data(), &length, packet.data() + 4, packet.size() - 4) != Z_OK) return false;
    // An inflated body shorter than its compressed form, or one that would make the packet larger
    // than kPacketMaxSize, is refused.
    if (length < packet.size() - 4 || length + 4 > kPacketMaxSize) return false;
    plain.resize(4 + length);
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length), plain.begin() + 4);
    plain[0] &= static_cast<std::uint8_t>(~kDataKindCompressed);
  }
  if (!(plain[0] & kDataKindMapped)) return false;
  // kRecvByteMap inverts the send map, so this adds the original bytes to the check code; a
  // balanced packet sums to 0.
  std::uint8_t sum = plain[1];
  for (std::size_t i = 4; i < plain.size(); ++i)
    sum = static_cast<std::uint8_t>(sum + kRecvByteMap[plain[i]]);
  if (sum != 0) return false;
  payload.clear();
  for (std::size_t i = 8; i < plain.size(); ++i) payload.push_back(kRecvByteMap[plain[i]]);
  return true;
}

Bytes Encode(PacketCodec& codec, std::uint16_t main, std::uint16_t sub, const Bytes& payload) {
  // Copied into Bytes so that it compares directly with the reference packets.
  auto packet = codec.Encode(main, sub, payload.data(), payload.size());
  return Bytes(packet.begin(), packet.end());
}

}  // namespace

TEST(PacketCodecTest, ByteMapsAreInversePermutations) {
  // Receiving after sending gives back every one of the 256 byte values, so each map is the
  // other's inverse.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(kRecvByteMap[kSendByteMap[static_cast<std::size_t>(b)]], b);
}

TEST(PacketCodecTest, EncodesExactlyLikeOneCallCompressAndDecodesBack) {
  struct Case {
    const char* name;
    Bytes payload;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"64 record bytes", RecordData(64, 1)},
      {"200 record bytes", RecordData(200, 2)},
      {"1000 record bytes", RecordData(1000, 3)},
      {"16376 record bytes", RecordData(kPacketMaxPayload, 4)},
      {"16376 zeros", Bytes(kPacketMaxPayload, 0)},
      {"1000 random bytes", RandomData(1000, 5)},
      {"16376 random bytes", RandomData(kPacketMaxPayload, 6)},
  };
  // A sweep of sizes with half-compressible data, where compressed and plain sizes come close.
  for (std::size_t size = 3; size <= kPacketMaxPayload; size += 211) {
    Bytes mixed = RandomData(size, static_cast<std::uint32_t>(size));
    for (std::size_t i = 0; i < size; i += 2) mixed[i] = 0;
    cases.push_back({"mixed", mixed});
  }
  PacketCodec codec;  // one codec for all cases: its streams are reused
  ASSERT_TRUE(codec.IsReady());
  int compressedCount = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.payload.size()));
    Bytes expected = ReferenceEncode(3, 506, c.payload);
    Bytes packet = Encode(codec, 3, 506, c.payload);
    // Equal packets show that the codec's reused streams produce exactly the output of a fresh
    // one-call compress().
    ASSERT_EQ(packet, expected);
    compressedCount += (packet[0] & kDataKindCompressed) ? 1 : 0;

    PacketCommand command;
    std::span<const std::uint8_t> payload;
    ASSERT_TRUE(codec.Decode(packet.data(), packet.size(), command, payload));
    EXPECT_EQ(command.mainCommand, 3);
    EXPECT_EQ(command.subCommand, 506);
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), c.payload);
    Bytes reference;
    ASSERT_TRUE(ReferenceDecode(packet, reference));
    EXPECT_EQ(reference, c.payload);
  }
  // Both outcomes occur, so both the compressed and the plain paths were exercised.
  EXPECT_GT(compressedCount, 0);
  EXPECT_LT(compressedCount, static_cast<int>(cases.size()));
}

// Short packets go out without asking zlib; they must still be the packets one-call compression
// gives, also when every byte is the same (the most compressible input), on both sides of the
// length below which no zlib stream can be shorter.
TEST(PacketCodecTest, ShortPacketsAreTheSameWithoutZlib) {
  PacketCodec codec;
  // Sizes from 0 up to 8 past kMinZlibStream.
  for (std::size_t size = 0; size <= kMinZlibStream + 8; ++size) {
    const Bytes payloads[] = {Bytes(size, 0), Bytes(size, 0xFF), RandomData(size, static_cast<std::uint32_t>(size))};
    for (const Bytes& payload : payloads) {
      for (std::uint16_t command : {std::uint16_t{0}, std::uint16_t{506}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes, command " + std::to_string(command));
        const Bytes packet = Encode(codec, command, command, payload);
        ASSERT_EQ(packet, ReferenceEncode(command, command, payload));
        PacketCommand decoded;
        std::span<const std::uint8_t> out;
        ASSERT_TRUE(codec.Decode(packet.data(), packet.size(), decoded, out));
        EXPECT_EQ(Bytes(out.begin(), out.end()), payload);
        // The mapped body is size + 4 bytes (the commands plus the payload); while that is no more
        // than kMinZlibStream, no stream can be shorter, so only the Mapped flag may be set.
        if (size + 4 <= kMinZlibStream) {
          EXPECT_EQ(packet[0], kDataKindMapped);
        }
      }
    }
  }
}

TEST(PacketCodecTest, IncompressiblePacketIsOnlyMapped) {
  PacketCodec codec;
  Bytes payload = RandomData(300, 7);
  Bytes packet = Encode(codec, 100, 1, payload);
  EXPECT_EQ(packet[0], kDataKindMapped);
  // For 300 random bytes the size field and the length are both 308: header plus payload,
  // uncompressed.
  EXPECT_EQ(ReadU16LE(packet.data() + 2), payload.size() + 8);
  EXPECT_EQ(packet.size(), payload.size() + 8);
}

TEST(PacketCodecTest, PayloadLimitIs16376Bytes) {
  PacketCodec codec;
  Bytes largest = RandomData(kPacketMaxPayload, 8);
  Bytes packet = Encode(codec, 1, 1, largest);
  // 16376 random bytes do not compress, so the packet is 16376 + 8 = 16384 bytes, exactly
  // kPacketMaxSize.
  EXPECT_EQ(packet.size(), kPacketMaxSize);
  Bytes tooLarge(kPacketMaxPayload + 1, 0);
  // One byte over the limit yields an empty packet rather than a truncated one.
  EXPECT_TRUE(codec.Encode(1, 1, tooLarge.data(), tooLarge.size()).empty());
}

TEST(PacketCodecTest, RefusesDamagedPackets) {
  PacketCodec codec;
  const Bytes plainPacket = Encode(codec, 2, 100, RandomData(40, 9));
  ASSERT_EQ(plainPacket[0], kDataKindMapped);
  const Bytes compressedPacket = Encode(codec, 2, 100, Bytes(500, 7));
  ASSERT_TRUE(compressedPacket[0] & kDataKindCompressed);

  // Builds a packet around any zlib stream at a chosen level; only the flags and the size field
  // are set, so damage is confined to the stream itself.
  auto zlibPacket = [](const Bytes& plain, int level) {
    Bytes out(kPacketMaxSize * 2);
    uLongf length = out.size();
    EXPECT_EQ(compress2(out.data(), &length, plain.data(), plain.size(), level), Z_OK);
    Bytes packet(4 + length);
    packet[0] = kDataKindMapped | kDataKindCompressed;
    std::memcpy(packet.data() + 4, out.data(), length);
    WriteU16LE(packet.data() + 2, static_cast<std::uint16_t>(packet.size()));
    return packet;
  };

  struct Case {
    const char* name;
    Bytes packet;
  };
  std::vector<Case> cases;
  Bytes badCheck = plainPacket;
  // Flipping the lowest bit of the check code leaves the sum at 1 instead of 0.
  badCheck[1] ^= 0x01;
  cases.push_back({"check code does not balance", badCheck});
  Bytes unmapped = plainPacket;
  unmapped[0] = 0;
  cases.push_back({"Mapped flag missing", unmapped});
  Bytes wrongSize = plainPacket;
  WriteU16LE(wrongSize.data() + 2, static_cast<std::uint16_t>(wrongSize.size() - 1));
  cases.push_back({"packetSize differs from the length", wrongSize});
  // Six bytes whose size field says 6: the size is consistent, but the packet is shorter than the
  // 8-byte header.
  cases.push_back({"shorter than a header", Bytes{kDataKindMapped, 0, 6, 0, 0, 0}});
  Bytes truncated = compressedPacket;
  truncated.resize(truncated.size() - 3);
  // The size field is rewritten to the new length, so only the cut stream can cause the refusal.
  WriteU16LE(truncated.data() + 2, static_cast<std::uint16_t>(truncated.size()));
  cases.push_back({"compressed stream cut short", truncated});
  // kPacketMaxSize - 3 zeros inflate to 16381 bytes, and 16381 + 4 exceeds 16384.
  cases.push_back({"inflates past 16,384 bytes", zlibPacket(Bytes(kPacketMaxSize - 3, 0), 9)});
  // Level 0 stores the 40 bytes with zlib's framing added, so the stream is longer than what it
  // inflates to.
  cases.push_back({"inflates to less than it was", zlibPacket(Bytes(40, 1), 0)});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacketCommand command;
    std::span<const std::uint8_t> payload;
    EXPECT_FALSE(codec.Decode(c.packet.data(), c.packet.size(), command, payload));
    Bytes reference;
    // The reference decoder must refuse each case too, so codec and reference agree on what counts
    // as damage.
    EXPECT_FALSE(ReferenceDecode(c.packet, reference));
  }
}

TEST(PacketCodecTest, HandshakeAnswerIsTheInverseOfWhatWasReceived) {
  std::array<std::uint8_t, 256> permutation;
  for (int i = 0; i < 256; ++i)
    permutation[static_cast<std::size_t>(i)] = kSendByteMap[static_cast<std::size_t>(i)];
  std::array<std::uint8_t, kHandshakeAnswerSize> answer;
  BuildHandshakeAnswer(permutation.data(), permutation.size(), answer);
  // 264 is the 8-byte header plus a 256-entry table.
  EXPECT_EQ(ReadU16LE(answer.data() + 2), 264);
  EXPECT_EQ(answer[0] | answer[1] | answer[4] | answer[5] | answer[6] | answer[7], 0);
  // Entry p[i] holds i, the inverse of the permutation that was received.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(answer[8 + permutation[static_cast<std::size_t>(i)]], i);

  // A short payload fills only the entries it names; later entries overwrite earlier ones.
  const std::uint8_t shortPayload[] = {5, 9, 5};
  BuildHandshakeAnswer(shortPayload, sizeof shortPayload, answer);
  // Value 5 appears at indices 0 and 2, so the later index, 2, wins; value 9 sits at index 1.
  EXPECT_EQ(answer[8 + 5], 2);
  EXPECT_EQ(answer[8 + 9], 1);
  int nonZero = 0;
  for (int i = 0; i < 256; ++i) nonZero += answer[8 + static_cast<std::size_t>(i)] != 0;
  // Only two entries are non-zero, so the table left by the previous call was cleared rather than
  // partly overwritten.
  EXPECT_EQ(nonZero, 2);
}
