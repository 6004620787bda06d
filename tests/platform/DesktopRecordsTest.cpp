// The desktop socket's records: a find query is read back exactly as it was written, so a
// lookup through another process matches the same titles as a lookup in this one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/detail/DesktopRecords.h"

using namespace zenvo::platform;
using namespace std::string_view_literals;

TEST(DesktopRecordsTest, FindQueryDecodesToWhatWasEncoded) {
  struct Case {
    std::string_view className;
    std::string_view title;
  };
  const Case cases[] = {
      {"PeerClass", "对方窗口"}, {"", "title only"}, {"class only", ""}, {"", ""},
      {"Cls", "ends with a NUL\0"sv}, {"Cls", "\0\0"sv}, {"Cls", "in\0side"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "|" + std::string(c.title));
    const std::string payload = detail::EncodeFindQuery(c.className, c.title);
    const auto query = detail::DecodeFindQuery(payload);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->className, c.className);
    EXPECT_EQ(query->title, c.title);
    EXPECT_EQ(detail::EncodeFindQuery(query->className, query->title), payload);
  }
  EXPECT_FALSE(detail::DecodeFindQuery("no separator"));
  EXPECT_FALSE(detail::DecodeFindQuery(""));
}
