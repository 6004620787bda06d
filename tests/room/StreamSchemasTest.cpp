// The stream rooms' schemas as compiled into the program: every file's package and options,
// every field's number, label, type and default, round trips, refusals of bodies without a
// required field, the message-type table, and random bodies for every decoder.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "room/proto/StreamMessages.h"

using namespace zenvo;
using namespace zenvo::stream;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// Registers the stream schemas before every lookup, so a test may call this first in any order.
// Names are looked up under the "proto" package, and an unknown name yields nullptr.
const Descriptor* Find(const std::string& name) {
  RegisterStreamSchemas();
  return DescriptorPool::generated_pool()->FindMessageTypeByName("proto." + name);
}

// Builds a fresh, empty message of the named type from the generated factory's prototype, owned by
// the returned pointer. Returns nullptr when Find knows no such type.
std::unique_ptr<Message> New(const std::string& name) {
  const Descriptor* descriptor = Find(name);
  if (descriptor == nullptr) return nullptr;
  return std::unique_ptr<Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

// The ten message names, one per schema file, that the round-trip, refusal and fuzz tests walk.
// The fuzz test checks its input count against 10 times kPerMessage, so that count must change
// with this list.
const char* const kMessages[] = {"LoginServerLoginReq",      "LoginServerLoginResp",
                                 "GameServerUserInfo",       "GameServerUserInfoResp",
                                 "GameServerRoomInfoResp",   "GameServerEnterRoomReq",
                                 "GameServerStandUpResp",    "GameServerTableInfo",
                                 "GameServerTableStateResp", "ErrorMsg"};

// Every field with a value of its own: numbers from the seed and the field number, texts in
// Chinese, the last value of an enum, nested messages filled too.
void Fill(Message& message, int seed) {
  const Descriptor* descriptor = message.GetDescriptor();
  const Reflection* reflection = message.GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    // Odd field numbers give positive values and even ones negative, so both signs reach the wire.
    // For example, seed 7 gives 7001 for field 1 and -7002 for field 2. Adding the field number
    // keeps the values within one message distinct.
    const int value = (seed * 1000 + field->number()) * (field->number() % 2 == 0 ? -1 : 1);
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        reflection->SetInt32(&message, field, value);
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        // Scaled by 10^10 so the value needs more than 32 bits: field 9 at seed 7 gives 7009 ×
        // 10^10 = 70090000000000.
        reflection->SetInt64(&message, field, static_cast<std::int64_t>(value) * 10000000000LL);
        break;
      case FieldDescriptor::CPPTYPE_STRING:
        // The text carries the field name and the seed, so no two string fields of one message
        // hold the same text.
        reflection->SetString(&message, field, "视频斗地主·" + field->name() + std::to_string(seed));
        break;
      case FieldDescriptor::CPPTYPE_ENUM:
        // Takes the last declared value, so a userInfoState field holds USERLOOKUP rather than its
        // default USERFREE.
        reflection->SetEnum(&message, field,
                            field->enum_type()->value(field->enum_type()->value_count() - 1));
        break;
      case FieldDescriptor::CPPTYPE_MESSAGE:
        // MutableMessage creates the nested message and marks it present. Its fields get seed + 1,
        // so they differ from outer fields with the same number.
        Fill(*reflection->MutableMessage(&message, field), seed + 1);
        break;
      default:
        // Any other C++ type, such as bool or double, fails the test instead of being left unset.
        ADD_FAILURE() << "a field type the schemas do not use: " << field->full_name();
    }
  }
}

// Every required field below `message`, as paths of fields from the top.
void RequiredPaths(const Descriptor* descriptor, std::vector<const FieldDescriptor*> prefix,
                   std::vector<std::vector<const FieldDescriptor*>>& out) {
  // Descends into every message-typed field, required or optional, so a required field inside an
  // optional nested message is listed too. For GameServerUserInfoResp, every path starts with
  // gameServerUserInfo and ends with one of GameServerUserInfo's eight required fields.
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    // The prefix arrives by value and is copied again here, so each path in out is independent of
    // its siblings.
    auto path = prefix;
    path.push_back(field);
    // A required message field is both listed itself and descended into.
    if (field->is_required()) out.push_back(path);
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
      RequiredPaths(field->message_type(), path, out);
  }
}

void ClearPath(Message& message, const std::vector<const FieldDescriptor*>& path) {
  Message* at = &message;
  // Walks through every field but the last with MutableMessage, which returns the nested message
  // Fill already set. Only the final field is then cleared, and the rest of the filled message
  // stays intact.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) at = at->GetReflection()->MutableMessage(at, path[i]);
  at->GetReflection()->ClearField(at, path.back());
}

std::string LabelName(const FieldDescriptor* field) {
  // Proto2 labels: a field that is neither required nor optional is repeated.
  return field->is_required() ? "required" : field->is_optional() ? "optional" : "repeated";
}

// Enum and message fields are named by their full name, such as proto.TableState. Scalars are
// named by their type name, such as int32, int64 or string.
std::string TypeName(const FieldDescriptor* field) {
  if (field->type() == FieldDescriptor::TYPE_ENUM) return field->enum_type()->full_name();
  if (field->type() == FieldDescriptor::TYPE_MESSAGE) return field->message_type()->full_name();
  return field->type_name();
}

// Only explicit schema defaults are written, and an empty result leaves the line without a default
// part. Int32 defaults print as numbers (wTableID gives -1) and enum defaults by value name
// (cbUserStatus gives USERFREE). Any other type prints "?", which matches no expected line.
std::string DefaultText(const FieldDescriptor* field) {
  if (!field->has_default_value()) return {};
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(field->default_value_int32());
    case FieldDescriptor::CPPTYPE_ENUM:
      return field->default_value_enum()->name();
    default:
      return "?";
  }
}

}  // namespace

TEST(StreamSchemasTest, EachFileHasItsPackageAndOuterClassName) {
  struct Case {
    const char* file;
    const char* outerClass;
    std::vector<std::string> messages;
    std::vector<std::string> imports;
  };
  // GameServerTableInfoResp.proto declares GameServerTableInfo, and its outer class name has no
  // Proto suffix. Both are checked as they stand.
  const Case cases[] = {
      {"LoginServerLoginReq.proto", "LoginServerLoginReqProto", {"LoginServerLoginReq"}, {}},
      {"LoginServerLoginResp.proto", "LoginServerLoginRespProto", {"LoginServerLoginResp"}, {}},
      {"GameServerUserInfo.proto", "GameServerUserInfoProto", {"GameServerUserInfo"}, {}},
      {"GameServerUserInfoResp.proto",
       "GameServerUserInfoRespProto",
       {"GameServerUserInfoResp"},
       {"GameServerUserInfo.proto"}},
      {"GameServerRoomInfoResp.proto", "GameServerRoomInfoRespProto", {"GameServerRoomInfoResp"}, {}},
      {"GameServerEnterRoomReq.proto", "GameServerEnterRoomReqProto", {"GameServerEnterRoomReq"}, {}},
      {"GameServerStandUpResp.proto", "GameServerStandUpRespProto", {"GameServerStandUpResp"}, {}},
      {"GameServerTableInfoResp.proto", "GameServerTableInfoResp", {"GameServerTableInfo"}, {}},
      {"GameServerTableStateResp.proto",
       "GameServerTableStateRespProto",
       {"GameServerTableStateResp"},
       {"GameServerTableInfoResp.proto"}},
      {"ErrorMsg.proto", "ErrorMsgProto", {"ErrorMsg"}, {}},
  };
  // Registered here because this test looks up files, not messages, and so never goes through
  // Find.
  RegisterStreamSchemas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const google::protobuf::FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(c.file);
    // ASSERT_NE ends the whole test at the first file missing from the pool, not just this case.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), "proto");
    EXPECT_EQ(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
    EXPECT_EQ(file->options().java_outer_classname(), c.outerClass);
    std::vector<std::string> messages, imports;
    // Messages and imports are collected in declaration order, so the comparison checks order as
    // well as membership.
    for (int i = 0; i < file->message_type_count(); ++i) messages.push_back(file->message_type(i)->name());
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(imports, c.imports);
  }
}

// Each message's fields as "name number label type [default]", in the order of the schema.
TEST(StreamSchemasTest, EveryFieldHasItsNumberLabelTypeAndDefault) {
  struct Case {
    const char* message;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"LoginServerLoginReq",
       {"dwPlazaVersion 1 optional int32", "szMachineID 2 required string", "szPassword 3 required string",
        "szAccounts 4 required string", "isConnection 5 optional int32 0"}},
      {"LoginServerLoginResp", {"wFaceID 1 optional int32",        "dwUserID 2 required int32",
                                "dwGameID 3 required int32",       "dwGroupID 4 optional int32",
                                "dwCustomID 5 optional int32",     "dwUserMedal 6 optional int32",
                                "dwExperience 7 optional int32",   "dwLoveLiness 8 optional int32",
                                "lUserScore 9 required int64",     "lUserInsure 10 required int64",
                                "cbGender 11 optional int32",      "cbMoorMachine 12 optional int32",
                                "szAccounts 13 required string",   "szNickName 14 required string",
                                "szGroupName 15 optional string",  "cbShowServerStatus 16 optional int32",
                                "cbMemberOrder 17 optional int32", "lUserMoney 18 required int64",
                                "isReceived 19 required int32",    "isconnection 20 optional int32 0"}},
      {"GameServerUserInfo",
       {"dwGameID 1 required int32",      "dwUserID 2 required int32",
        "szNickName 3 required string",   "dwGroupID 4 optional int32",
        "wFaceID 5 optional int32",       "dwCustomID 6 optional int32",
        "cbGender 7 optional int32",      "cbMemberOrder 8 optional int32",
        "cbMasterOrder 9 optional int32", "wTableID 10 required int32 -1",
        "wChairID 11 required int32 -1",  "cbUserStatus 12 optional proto.userInfoState USERFREE",
        "lScore 13 required int64",       "lGrade 14 required int64",
        "lInsure 15 required int64",      "dwWinCount 16 optional int32",
        "dwLostCount 17 optional int32",  "dwDrawCount 18 optional int32",
        "dwFleeCount 19 optional int32",  "dwUserMedal 20 optional int32",
        "dwExperience 21 optional int64", "lLoveLiness 22 optional int64",
        "wKindID 23 optional int32",      "wServerID 24 optional int32",
        "gold 25 optional int32 0"}},
      {"GameServerUserInfoResp", {"gameServerUserInfo 1 optional proto.GameServerUserInfo"}},
      {"GameServerRoomInfoResp",
       {"serverID 1 required int32", "roomName 2 required string", "servertype 3 required int32",
        "serverScore 4 required int32", "minTableScore 5 required int32", "minEnterScore 6 required int32",
        "maxEnterScore 7 required int32", "maxPlayer 8 required int32", "revenueRatio 9 required int32",
        "serverRule 10 required int32", "minDistributeUser 11 required int32",
        "maxDistributeUser 12 required int32", "tableCount 13 required int32"}},
      {"GameServerEnterRoomReq", {"chairID 1 required int32", "tableId 2 required int32"}},
      {"GameServerStandUpResp",
       {"chairid 1 required int32", "tableId 2 required int32", "userId 3 required int32",
        "score 4 required int64", "userstate 5 required int32"}},
      {"GameServerTableInfo",
       {"tableId 1 required int32", "tableState 2 required proto.TableState TABLEFREE"}},
      {"GameServerTableStateResp", {"tableId 2 required int32", "tablestate 3 required proto.TableState"}},
      {"ErrorMsg", {"errorcode 1 optional proto.ErrorCode", "msg 2 optional string", "cmd 3 optional int32"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Descriptor* descriptor = Find(c.message);
    ASSERT_NE(descriptor, nullptr);
    std::vector<std::string> fields;
    for (int i = 0; i < descriptor->field_count(); ++i) {
      const FieldDescriptor* f = descriptor->field(i);
      // A line reads like "wTableID 10 required int32 -1". A field without an explicit default
      // ends after its type.
      std::string line =
          f->name() + " " + std::to_string(f->number()) + " " + LabelName(f) + " " + TypeName(f);
      if (const std::string d = DefaultText(f); !d.empty()) line += " " + d;
      fields.push_back(line);
    }
    EXPECT_EQ(fields, c.fields);
  }
}

TEST(StreamSchemasTest, TheEnumsHaveTheirValues) {
  const auto* states = DescriptorPool::generated_pool()->FindEnumTypeByName("proto.userInfoState");
  ASSERT_NE(states, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < states->value_count(); ++i)
    names.push_back(states->value(i)->name() + "=" + std::to_string(states->value(i)->number()));
  // Names are compared with their numbers in declaration order, so renaming, renumbering or
  // reordering a value fails.
  EXPECT_EQ(names, (std::vector<std::string>{"USERFREE=0", "USERPLAYING=1", "USERSITDOWN=2", "USERREADY=3",
                                             "USERLOOKUP=4"}));
  // TableState starts at 1.
  EXPECT_EQ(proto::TableState_MIN, proto::TABLEFREE);
  // These use the generated C++ constants, so they check the compiled header, not only the
  // descriptor.
  EXPECT_EQ(proto::TABLEFREE, 1);
  EXPECT_EQ(proto::TABLEPLAYING, 2);

  // ErrorCode: 1, 100–120 and 130–166, each once.
  const auto* codes = DescriptorPool::generated_pool()->FindEnumTypeByName("proto.ErrorCode");
  ASSERT_NE(codes, nullptr);
  std::vector<int> numbers;
  for (int i = 0; i < codes->value_count(); ++i) numbers.push_back(codes->value(i)->number());
  // The expected list is 1, then 21 values from 100 and 37 from 130, 59 in all. A missing,
  // duplicated or moved value changes the vector.
  std::vector<int> expected{1};
  for (int n = 100; n <= 120; ++n) expected.push_back(n);
  for (int n = 130; n <= 166; ++n) expected.push_back(n);
  EXPECT_EQ(numbers, expected);
  struct Named {
    const char* name;
    int number;
  };
  // Pins a sample of names to numbers at both ends of each range and inside them. ASSERT_NE stops
  // before a missing name is dereferenced.
  for (const Named& n : {Named{"SYS_SESSION_EXPIRY", 1}, Named{"LOGIN_ACCOUNT_PASSWORD_ERROR", 101},
                         Named{"GAME_SERVER_ENTERROOMChari", 117}, Named{"SAVE_MONEY_ENJOININSURE", 130},
                         Named{"ROOM_FULL", 152}, Named{"LOGIN_GIVE_ROSE_TO_ME", 166}}) {
    ASSERT_NE(codes->FindValueByName(n.name), nullptr) << n.name;
    EXPECT_EQ(codes->FindValueByName(n.name)->number(), n.number) << n.name;
  }
}

TEST(StreamSchemasTest, EveryMessageRoundTrips) {
  for (const char* name : kMessages) {
    SCOPED_TRACE(name);
    auto original = New(name);
    ASSERT_NE(original, nullptr);
    // Seed 7 sets every field, required and optional, so the stream encoder must accept the
    // message.
    Fill(*original, 7);
    std::string bytes;
    ASSERT_TRUE(SerializeStreamBody(*original, bytes));
    auto parsed = New(name);
    // Decodes into a second, fresh instance, so nothing carries over from the original.
    ASSERT_TRUE(ParseStreamBody(*parsed, bytes.data(), bytes.size()));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*original, *parsed));
    // Every field came through, not only the required ones.
    std::vector<const FieldDescriptor*> present;
    parsed->GetReflection()->ListFields(*parsed, &present);
    // ListFields reports only present fields. The count therefore equals field_count only when
    // every field Fill set, optional ones included, survived the trip.
    EXPECT_EQ(static_cast<int>(present.size()), parsed->GetDescriptor()->field_count());
  }
}

TEST(StreamSchemasTest, ABodyMissingARequiredFieldIsRefused) {
  int refusals = 0;
  for (const char* name : kMessages) {
    SCOPED_TRACE(name);
    std::vector<std::vector<const FieldDescriptor*>> paths;
    // One case per required-field path, nested ones included. Each case starts from a fully filled
    // message and clears exactly that one field.
    RequiredPaths(Find(name), {}, paths);
    for (const auto& path : paths) {
      SCOPED_TRACE(path.back()->full_name());
      auto message = New(name);
      Fill(*message, 3);
      ClearPath(*message, path);
      std::string bytes;
      // The stream encoder must refuse the incomplete message.
      EXPECT_FALSE(SerializeStreamBody(*message, bytes));
      // SerializePartialToString skips the required-field check, yielding the bytes the decoder
      // must then refuse.
      ASSERT_TRUE(message->SerializePartialToString(&bytes));
      auto parsed = New(name);
      EXPECT_FALSE(ParseStreamBody(*parsed, bytes.data(), bytes.size()));
      // A message with no present fields and no unknown fields has size zero, so this checks that
      // the refused parse kept nothing partial.
      EXPECT_EQ(parsed->ByteSizeLong(), 0u) << "nothing of a refused body is kept";
      ++refusals;
    }
  }
  // 3 + 8 + 8 (and 8 more through GameServerUserInfoResp) + 13 + 2 + 5 + 2 + 2 required fields.
  EXPECT_EQ(refusals, 51);
}

TEST(StreamSchemasTest, TableAndChairAreRequiredDespiteTheirDefaults) {
  proto::GameServerUserInfo user;
  // While unset, the getters return the schema defaults: -1 for table and chair, USERFREE and 0.
  EXPECT_EQ(user.wtableid(), -1);
  EXPECT_EQ(user.wchairid(), -1);
  EXPECT_EQ(user.cbuserstatus(), proto::USERFREE);
  EXPECT_EQ(user.gold(), 0);
  user.set_dwgameid(1);
  user.set_dwuserid(2);
  user.set_sznickname("张三");
  user.set_lscore(1);
  user.set_lgrade(0);
  user.set_linsure(0);
  std::string bytes;
  // Every required field except wTableID and wChairID is set, and the partial encoder accepts the
  // message anyway.
  ASSERT_TRUE(user.SerializePartialToString(&bytes));
  proto::GameServerUserInfo parsed;
  // A default value does not count as present, so the decoder refuses the body.
  EXPECT_FALSE(ParseStreamBody(parsed, bytes.data(), bytes.size()));
  // Setting the fields, even to their default -1, marks them present and completes the body.
  user.set_wtableid(-1);
  user.set_wchairid(-1);
  ASSERT_TRUE(SerializeStreamBody(user, bytes));
  ASSERT_TRUE(ParseStreamBody(parsed, bytes.data(), bytes.size()));
  EXPECT_EQ(parsed.wtableid(), -1);
}

TEST(StreamSchemasTest, TheTableStateTakesItsTableFromFieldTwo) {
  // Field 1 (varint 5) is not the table id: alone with the state it leaves the table id missing;
  // beside field 2 it is ignored.
  const std::string withoutTwo{'\x08', '\x05', '\x18', '\x02'};
  const std::string withTwo{'\x08', '\x05', '\x10', '\x07', '\x18', '\x02'};
  proto::GameServerTableStateResp state;
  EXPECT_FALSE(ParseStreamBody(state, withoutTwo.data(), withoutTwo.size()));
  // The refused parse leaves the table id absent rather than taking the value of field 1.
  EXPECT_FALSE(state.has_tableid());
  // The same message object is reused after the refusal, and the accepted parse reads table id 7.
  ASSERT_TRUE(ParseStreamBody(state, withTwo.data(), withTwo.size()));
  EXPECT_EQ(state.tableid(), 7);
  EXPECT_EQ(state.tablestate(), proto::TABLEPLAYING);
}

TEST(StreamSchemasTest, TheMessageTypeTableNamesEachBody) {
  struct Case {
    std::uint16_t type;
    StreamDirection direction;
    const char* body;  // null: empty body or no such type
  };
  // Each type number is looked up together with a direction. 200 and 8000 name different bodies in
  // each direction, while 500 and 8004 have a body only toward the hall.
  const Case cases[] = {
      {200, StreamDirection::kToService, "proto.LoginServerLoginReq"},
      {200, StreamDirection::kToHall, "proto.LoginServerLoginResp"},
      {201, StreamDirection::kToHall, "proto.GameServerUserInfoResp"},
      {500, StreamDirection::kToHall, "proto.GameServerRoomInfoResp"},
      {501, StreamDirection::kToHall, "proto.GameServerUserInfoResp"},
      {5000, StreamDirection::kToHall, "proto.ErrorMsg"},
      {8000, StreamDirection::kToService, "proto.GameServerEnterRoomReq"},
      {8000, StreamDirection::kToHall, "proto.GameServerUserInfoResp"},
      {8001, StreamDirection::kToHall, "proto.GameServerTableStateResp"},
      {8002, StreamDirection::kToHall, "proto.GameServerUserInfoResp"},
      {8004, StreamDirection::kToHall, "proto.GameServerUserInfo"},
      {8005, StreamDirection::kToHall, "proto.GameServerStandUpResp"},
      {8007, StreamDirection::kToHall, "proto.GameServerStandUpResp"},
      {8004, StreamDirection::kToService, nullptr},
      {3000, StreamDirection::kToService, nullptr},
      {0, StreamDirection::kToHall, nullptr},
      {500, StreamDirection::kToService, nullptr},
      {8003, StreamDirection::kToHall, nullptr},
      {9, StreamDirection::kToService, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) +
                 (c.direction == StreamDirection::kToHall ? " to the hall" : " to the service"));
    const StreamMessageType* entry = FindStreamMessageType(c.type, c.direction);
    // NewStreamBody must agree with the table entry: it returns null exactly when the entry has no
    // body or does not exist.
    auto body = NewStreamBody(c.type, c.direction);
    if (c.body == nullptr) {
      EXPECT_EQ(body, nullptr);
      // A null body is allowed either as no entry at all or as an entry whose body name is null,
      // which is an empty body.
      if (entry != nullptr) {
        EXPECT_EQ(entry->body, nullptr);
      }
    } else {
      ASSERT_NE(entry, nullptr);
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(body->GetDescriptor()->full_name(), c.body);
    }
  }
  // No message type carries GameServerTableInfo.
  for (const StreamMessageType& entry : StreamMessageTypes()) {
    if (entry.body != nullptr) {
      EXPECT_STRNE(entry.body, "proto.GameServerTableInfo");
    }
  }
}

TEST(StreamSchemasTest, TheTextLineIsOneLineWithItsChineseTexts) {
  proto::GameServerRoomInfoResp info;
  // Fill sets all thirteen fields first. roomName is then overwritten with a Chinese text, which
  // must appear as raw text inside quotes.
  Fill(info, 1);
  info.set_roomname("视频斗地主");
  const std::string line = StreamTextLine(info);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find("roomName: \"视频斗地主\""), std::string::npos) << line;
  // rfind at position 0 is a starts-with test: the line begins with field 1, serverID.
  EXPECT_EQ(line.rfind("serverID: ", 0), 0u) << line;
  // No separator trails the last field.
  EXPECT_NE(line.back(), ' ');
}

namespace {
// Swallows the library's log lines (random bodies carry texts that are not UTF-8).
class QuietProtobufLog {
 public:
  // Installs Count as the handler and keeps the previous one. The destructor restores it, so the
  // quiet lasts exactly as long as the object.
  QuietProtobufLog() : m_previous(google::protobuf::SetLogHandler(&Count)) {}
  ~QuietProtobufLog() { google::protobuf::SetLogHandler(m_previous); }
  // Shared by every instance and never reset.
  static int lines;

 private:
  // Drops each log line, whatever its level, after counting it.
  static void Count(google::protobuf::LogLevel, const char*, int, const std::string&) { ++lines; }
  google::protobuf::LogHandler* m_previous;
};
int QuietProtobufLog::lines = 0;
}  // namespace

// Random and mutated bodies for every message: a decoder never fails in any other way than
// refusing, and whatever it accepts is complete and reads back the same.
TEST(StreamSchemasFuzzTest, RandomBodiesAreRefusedOrReadCompletely) {
  QuietProtobufLog quiet;
  // A fixed seed produces the same 60000 inputs on every run, so a failure reproduces.
  std::mt19937 random(20261215);
  constexpr int kPerMessage = 6000;
  int inputs = 0, accepted = 0;
  for (const char* name : kMessages) {
    SCOPED_TRACE(name);
    auto valid = New(name);
    // A complete body filled with seed 11 is the base for the mutated and truncated inputs.
    Fill(*valid, 11);
    std::string good;
    ASSERT_TRUE(SerializeStreamBody(*valid, good));
    // Both decoding targets are reused across all inputs of one message.
    auto parsed = New(name);
    auto again = New(name);
    for (int i = 0; i < kPerMessage; ++i) {
      std::string input;
      // Inputs rotate over three kinds by i % 3, 2000 of each per message.
      switch (i % 3) {
        case 0:  // noise
          // 0 to 299 random bytes; the empty body is included.
          input.resize(random() % 300);
          for (char& c : input) c = static_cast<char>(random());
          break;
        case 1: {  // a good body with a few bytes changed
          input = good;
          // 1 to 4 writes at random positions. A position can be hit twice or keep its byte, so
          // some inputs equal the good body.
          const int changes = 1 + static_cast<int>(random() % 4);
          for (int k = 0; k < changes && !input.empty(); ++k)
            input[random() % input.size()] = static_cast<char>(random());
          break;
        }
        default:  // a good body cut short, or with noise behind it
          // A prefix of 0 to good.size() bytes, the whole body included. Half the time, 0 to 19
          // random bytes follow it.
          input = good.substr(0, random() % (good.size() + 1));
          if (random() % 2 == 0) {
            for (int k = static_cast<int>(random() % 20); k > 0; --k)
              input.push_back(static_cast<char>(random()));
          }
          break;
      }
      ++inputs;
      if (!ParseStreamBody(*parsed, input.data(), input.size())) {
        // A refusal must leave the target with no present field.
        ASSERT_EQ(parsed->ByteSizeLong(), 0u);
        continue;
      }
      ++accepted;
      // An accepted body must hold every required field, nested ones included. It must also encode
      // again and decode to an equal message.
      ASSERT_TRUE(parsed->IsInitialized());
      std::string bytes;
      ASSERT_TRUE(SerializeStreamBody(*parsed, bytes));
      ASSERT_TRUE(ParseStreamBody(*again, bytes.data(), bytes.size()));
      ASSERT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*parsed, *again));
    }
  }
  std::printf("[   INFO   ] %d random bodies decoded, %d accepted\n", inputs, accepted);
  // Ten names at 6000 inputs each makes 60000.
  EXPECT_EQ(inputs, 10 * kPerMessage);
  EXPECT_GT(accepted, 0);
}
