/*
 * Frames the packets of one connection and unframes them. Encode fills the 8-byte header, sums the
 * command and payload bytes, maps them through kSendByteMap, stores the check code that cancels
 * that sum and then tries to deflate everything from offset 4. Decode undoes these steps in
 * reverse order and checks the sum. BuildHandshakeAnswer builds the raw inverse-table reply to a
 * connection's first packet.
 */
#include "transport/PacketCodec.h"

#include <cstring>

#include "transport/ByteMaps.h"

namespace zenvo {

void BuildHandshakeAnswer(const std::uint8_t* payload, std::size_t size,
                          std::array<std::uint8_t, kHandshakeAnswerSize>& answer) {
  answer.fill(0);
  WriteU16LE(answer.data() + 2, static_cast<std::uint16_t>(kHandshakeAnswerSize));
  std::uint8_t* table = answer.data() + kPacketHeaderSize;
  // Example: the payload 2, 0, 1 gives table[2]=0, table[0]=1, table[1]=2. A repeated byte keeps
  // its last index, and an index above 255 keeps only its low byte.
  for (std::size_t i = 0; i < size; ++i) table[payload[i]] = static_cast<std::uint8_t>(i);
}

PacketCodec::PacketCodec() {
  // The same parameters as zlib's one-call compress(): default level, 15-bit window, memory
  // level 8, default strategy. Resetting the stream per packet gives byte-identical output.
  m_deflateReady = deflateInit(&m_deflate, Z_DEFAULT_COMPRESSION) == Z_OK;
  m_inflateReady = inflateInit(&m_inflate) == Z_OK;
}

PacketCodec::~PacketCodec() {
  if (m_deflateReady) deflateEnd(&m_deflate);
  if (m_inflateReady) inflateEnd(&m_inflate);
}

std::span<const std::uint8_t> PacketCodec::Encode(std::uint16_t mainCommand, std::uint16_t subCommand,
                                                  const void* payload, std::size_t size) {
  if (size > kPacketMaxPayload || !m_deflateReady) return {};
  std::uint8_t* packet = m_encoded.data();
  const std::size_t length = kPacketHeaderSize + size;
  packet[0] = 0;
  packet[1] = 0;
  WriteU16LE(packet + 2, static_cast<std::uint16_t>(length));
  WriteU16LE(packet + 4, mainCommand);
  WriteU16LE(packet + 6, subCommand);
  if (size > 0) std::memcpy(packet + kPacketHeaderSize, payload, size);

  std::uint8_t sum = 0;
  // The sum covers bytes 4 onward before they are mapped. Example: if they add up to 0x37 modulo
  // 256, the check code is 0xC9, so Decode, adding the check code to the unmapped bytes, reaches
  // 0x100, which is 0 in eight bits; a sum of 0 gives 0x100, which casts to 0.
  for (std::size_t i = 4; i < length; ++i) {
    sum = static_cast<std::uint8_t>(sum + packet[i]);
    packet[i] = kSendByteMap[packet[i]];
  }
  packet[0] = kDataKindMapped;
  packet[1] = static_cast<std::uint8_t>(0x100 - sum);

  // Compress the mapped bytes from offset 4; only a result shorter than its input is used,
  // so the output room is one byte less than the input. No zlib stream of a non-empty input is
  // shorter than kMinZlibStream bytes, so shorter inputs go out as they are without asking zlib:
  // the same packet it would give.
  const std::size_t input = length - 4;
  if (input <= kMinZlibStream) return {packet, length};
  if (deflateReset(&m_deflate) != Z_OK) return {packet, length};
  m_deflate.next_in = packet + 4;
  m_deflate.avail_in = static_cast<uInt>(input);
  m_deflate.next_out = m_compressed.data();
  // When avail_out reaches zero, the loop ends short of Z_STREAM_END and the packet goes out
  // uncompressed.
  m_deflate.avail_out = static_cast<uInt>(input - 1);
  int rc;
  do {
    rc = deflate(&m_deflate, Z_FINISH);
  } while (rc == Z_OK && m_deflate.avail_out > 0);
  if (rc == Z_STREAM_END) {
    const std::size_t compressed = m_deflate.total_out;
    // The size field then holds the compressed length plus 4, and byte 0 carries both kind bits.
    if (compressed > 0 && compressed < input) {
      packet[0] |= kDataKindCompressed;
      WriteU16LE(packet + 2, static_cast<std::uint16_t>(compressed + 4));
      std::memcpy(packet + 4, m_compressed.data(), compressed);
      return {packet, compressed + 4};
    }
  }
  return {packet, length};
}

bool PacketCodec::Decode(const std::uint8_t* packet, std::size_t length, PacketCommand& command,
                         std::span<const std::uint8_t>& payload) {
  if (length < kPacketHeaderSize || length > kPacketMaxSize) return false;
  // The size field must equal the received length, whether the packet is compressed or not.
  if (ReadU16LE(packet + 2) != length) return false;
  std::uint8_t* plain = m_decoded.data();
  std::uint8_t dataKind = packet[0];
  const std::uint8_t checkCode = packet[1];

  if (dataKind & kDataKindCompressed) {
    if (!m_inflateReady || inflateReset(&m_inflate) != Z_OK) return false;
    m_inflate.next_in = const_cast<Bytef*>(packet + 4);
    m_inflate.avail_in = static_cast<uInt>(length - 4);
    m_inflate.next_out = plain + 4;
    m_inflate.avail_out = static_cast<uInt>(kPacketMaxSize);
    if (inflate(&m_inflate, Z_FINISH) != Z_STREAM_END) return false;
    const std::size_t inflated = m_inflate.total_out;
    // An inflated body shorter than its compressed form is rejected, since Encode compresses only
    // when that shrinks the body.
    if (inflated < length - 4 || inflated + 4 > kPacketMaxSize) return false;
    dataKind = static_cast<std::uint8_t>(dataKind & ~kDataKindCompressed);
    length = inflated + 4;
  } else {
    std::memcpy(plain + 4, packet + 4, length - 4);
  }
  // Bytes 0 to 3 of m_decoded are never written; only the commands and payload from offset 4 are
  // used.
  if (length < kPacketHeaderSize || !(dataKind & kDataKindMapped)) return false;

  std::uint8_t sum = checkCode;
  for (std::size_t i = 4; i < length; ++i) {
    plain[i] = kRecvByteMap[plain[i]];
    sum = static_cast<std::uint8_t>(sum + plain[i]);
  }
  if (sum != 0) return false;
  command.mainCommand = ReadU16LE(plain + 4);
  command.subCommand = ReadU16LE(plain + 6);
  payload = {plain + kPacketHeaderSize, length - kPacketHeaderSize};
  return true;
}

}  // namespace zenvo
