/*
 * Tests the order-name parser reached through its helper: its starting member and master order
 * tables, name lookup by order number and its interface queries. It also covers how
 * SetMemberOrders replaces the whole member table while GetMemberOrders and GetMasterOrders copy
 * out at most the requested count. Names travel in fixed 16-character buffers, read in full on
 * import and cut to 15 characters plus a terminator on export.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "room/UserOrderParser.h"

using namespace zenvo;

TEST(UserOrderParserTest, CreatedThroughItsHelperWithTheInitialNames) {
  CUserOrderParserHelper helper;
  ASSERT_TRUE(helper.CreateInstance());
  IUserOrderParser* parser = helper.GetInterface();
  EXPECT_EQ(parser->GetMemberOrderCount(), 4);
  EXPECT_EQ(parser->GetMasterOrderCount(), 3);
  EXPECT_EQ(parser->GetMemberOrderName(3), u"红钻会员");
  EXPECT_EQ(parser->GetMemberOrderName(4), u"VIP会员");
  EXPECT_EQ(parser->GetMasterOrderName(1), u"游戏管理员");
  EXPECT_EQ(parser->GetMemberOrderName(9), u"");  // unknown: empty
  EXPECT_EQ(QueryInterfaceOf<IUnknownEx>(parser), static_cast<IUnknownEx*>(parser));
  EXPECT_EQ(parser->QueryInterface(IUserOrderParser::kGuid, 0x07010100), nullptr);  // other major version
}

TEST(UserOrderParserTest, ImportReplacesAndExportCutsNames) {
  CUserOrderParserHelper helper;
  ASSERT_TRUE(helper.CreateInstance());
  // Zero-initialised, so the two-character name copied into item 0 ends with a terminator.
  tagOrderItem items[2]{};
  items[0].cbOrder = 7;
  std::memcpy(items[0].szOrderName, u"钻石", 4);
  items[1].cbOrder = 8;
  const std::u16string sixteen(16, u'长');  // no terminator inside the width
  // 32 bytes fill all 16 characters of the name buffer.
  std::memcpy(items[1].szOrderName, sixteen.data(), 32);
  EXPECT_EQ(helper->SetMemberOrders(items, 2), 2);
  EXPECT_EQ(helper->GetMemberOrderCount(), 2);
  EXPECT_EQ(helper->GetMemberOrderName(1), u"");  // the initial names are gone
  EXPECT_EQ(helper->GetMemberOrderName(8), std::u16string(16, u'长'));

  tagOrderItem out[4];
  EXPECT_EQ(helper->GetMemberOrders(out, 1), 1);
  EXPECT_EQ(+out[0].cbOrder, 7);
  // The count only caps the copy: asking for 4 with 2 stored returns 2.
  EXPECT_EQ(helper->GetMemberOrders(out, 4), 2);
  char16_t name[16];
  std::memcpy(name, out[1].szOrderName, sizeof name);
  EXPECT_EQ(std::u16string(name), std::u16string(15, u'长'));  // cut to 15 and terminated
  EXPECT_EQ(helper->GetMasterOrders(out, 4), 3);
}
