/*
 * Runs the hall's link to the stream service over a P2P network and passes what arrives to the
 * dispatcher and, when there is a hall channel id, to the game client. A connection starts with
 * Connect; OnConnect stores the connection id, and a byte-table packet from the service gets its
 * inverse and then the login request, which carries the room tag given to Connect. Failed connects
 * and closes reach the dispatcher as link-state records, with the code carried in place of the
 * length.
 */
#include "bridge/DoData.h"

#include <array>

#include "bridge/ConduixData.h"
#include "bridge/StreamRecords.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"

namespace zenvo {

std::string BuildStreamLoginRequest(std::u16string_view account, std::u16string_view passwordDigest,
                                    std::u16string_view machineSerial) {
  proto::LoginServerLoginReq request;
  request.set_dwplazaversion(1);
  // The machine id sent is a digest of the machine serial, not the serial itself.
  request.set_szmachineid(platform::Utf16ToAnsi(CKQEncrypt::PasswordDigest(machineSerial)));
  request.set_szpassword(platform::Utf16ToAnsi(passwordDigest));
  request.set_szaccounts(platform::Utf16ToAnsi(account));
  std::string bytes;
  stream::SerializeStreamBody(request, bytes);
  return bytes;
}

CDoData::CDoData(CStreamDispatcher& dispatcher)
    : m_dispatcher(dispatcher), m_lastKeepAliveCheck(platform::NowMs()) {
  stream::RegisterStreamSchemas();
}

CDoData::~CDoData() {
  m_network.reset();  // a network that goes tells nobody
}

bool CDoData::CreateNetwork() {
  if (!m_network) m_network = CreateP2PNetwork(this);
  return m_network != nullptr;
}

int CDoData::Connect(std::string_view host, std::uint16_t port, std::uint32_t roomTag) {
  m_roomTag = roomTag;
  // The room tag is stored even when the call only reports a connect under way, so the login sent
  // on the existing attempt uses the newest tag.
  if (m_connection != 0 || m_connecting) return kStreamConnectUnderWay;
  if (!CreateNetwork()) return kStreamConnectFailed;
  const int result = m_network->Connect(host, port);
  m_connecting = result == kStreamConnectUnderWay;
  return result;
}

bool CDoData::Send(std::uint16_t type, const void* payload, std::size_t size, std::uint32_t value) {
  if (m_connection == 0 || !m_network) return false;
  return m_network->SendPacket(m_connection, value, type, payload, size);
}

bool CDoData::Close() {
  if (m_network) m_network->Close();
  return true;
}

bool CDoData::KeepAliveTick(bool enabled) {
  const std::uint64_t now = platform::NowMs();
  // The check time moves forward even when sending is disabled or there is no connection, so at
  // most one keep-alive goes out per interval.
  if (now - m_lastKeepAliveCheck <= kStreamKeepAliveMs) return false;
  m_lastKeepAliveCheck = now;
  return enabled && m_connection != 0 && SendWithUserTag(stream::kMsgKeepAlive, nullptr, 0);
}

void CDoData::OnPacket(std::uint32_t, std::uint32_t, std::uint16_t type, const void* payload,
                       std::uint16_t size) {
  // The handshake packet is handled only when it has exactly the expected size and a connection
  // exists; it reaches neither the dispatcher nor the game client.
  if (type == stream::kMsgByteTable && size == stream::kByteTableSize && m_connection != 0 &&
      payload != nullptr) {
    AnswerByteTable(static_cast<const std::uint8_t*>(payload));
    SendLoginRequest();
    return;
  }
  if (type == kRecordLinkState) {
    // The dispatcher's link-state records are the link's own; a service message of that type
    // would read as a lost link.
    platform::LogLine("stream link: a service message of type 2 was dropped");
    return;
  }
  // A false return means the dispatcher's queue is full; the packet is then not passed on to the
  // game client either.
  if (!m_dispatcher.PostRecord(type, payload, size)) {
    // A service that fills the hall's queue faster than the hall drains it is not heard further.
    platform::LogLine(
        "stream link: the service sends faster than the hall can take; the connection is closed");
    Close();
    return;
  }
  if (m_hallChannelId == 0) return;
  // The channel to the game client is made on the first packet after a hall channel id is set;
  // packets are sent only once a target window is known.
  CConduixData* channel = CConduixData::GetOrCreate(m_hallChannelId);
  if (channel != nullptr && channel->GetTarget() != 0) channel->SendToGame(type, payload, size);
}

void CDoData::AnswerByteTable(const std::uint8_t* table) {
  std::array<std::uint8_t, stream::kByteTableSize> inverse{};
  // The reply maps each value back to its index: if table[3] is 7, inverse[7] is 3.
  for (std::size_t i = 0; i < inverse.size(); ++i) inverse[table[i]] = static_cast<std::uint8_t>(i);
  Send(stream::kMsgByteTable, inverse.data(), inverse.size(), 0);
}

void CDoData::SendLoginRequest() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;
  const std::string request = BuildStreamLoginRequest(
      FixedText(user->account), FixedText(user->passwordDigest), CKQEncrypt::MachineSerial());
  // The user tag is stored before the login goes out, so that later SendWithUserTag calls carry
  // this user's id.
  m_userTag = user->userId;
  Send(stream::kMsgLogin, request.data(), request.size(), m_roomTag);
}

void CDoData::PostLinkState(std::uint32_t code) {
  // Link-state records carry no payload; the code rides in the length argument.
  m_dispatcher.PostRecord(kRecordLinkState, nullptr, code);
}

void CDoData::OnConnect(std::uint32_t connection, int error) {
  m_connecting = false;
  if (error == 0) {
    m_connection = connection;
    ++m_connectsSucceeded;
    return;
  }
  PostLinkState(static_cast<std::uint32_t>(error));
}

void CDoData::OnClose(std::uint32_t, std::uint8_t reason) {
  m_connecting = false;
  m_connection = 0;
  // Clearing the room tag means the next Connect must supply one again before a login is sent.
  m_roomTag = 0;
  PostLinkState(reason);
}

}  // namespace zenvo
