/*
 * Exercises the libcurl-based HttpGet and HttpExists against a loopback server with fixed routes,
 * and checks EscapeAddress alone. The fixture registers every route before the server starts and
 * hands each call the handle of one CurlShare. A result of 0 is CURLE_OK, and each failure returns
 * its CURLcode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/update/LoopbackServer.h"
#include "update/HttpClient.h"

using namespace zenvo;

namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  // curl_global_init must come before any libcurl use; at suite scope it runs once for all tests
  // here.
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  static void TearDownTestSuite() { curl_global_cleanup(); }

  // Routes are registered before server.Start, because Start begins answering at once.
  void SetUp() override {
    auto& s = server.Server();
    s.Get("/list.txt", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("1.0.1,1.0.2", "text/plain");
    });
    s.Get("/moved",
          [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/list.txt"); });
    s.Get("/local", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("file:///etc/passwd");
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& response) {
      // 100000 bytes exceeds the 1024-byte cap the tests pass to HttpGet.
      response.set_content(std::string(100'000, 'x'), "text/plain");
    });
    ASSERT_TRUE(server.Start());
  }

  test::LoopbackServer server;
  CurlShare share;
};

}  // namespace

TEST_F(HttpClientTest, GetAndExists) {
  std::string text;
  // The third argument is the largest body accepted; "1.0.1,1.0.2" fits well within 1024.
  EXPECT_EQ(HttpGet(server.BaseUrl() + "/list.txt", text, 1024, share.Handle()), 0);
  EXPECT_EQ(text, "1.0.1,1.0.2");
  text.clear();
  EXPECT_EQ(HttpGet(server.BaseUrl() + "/moved", text, 1024, share.Handle()), 0);  // redirections followed
  EXPECT_EQ(text, "1.0.1,1.0.2");
  EXPECT_EQ(HttpExists(server.BaseUrl() + "/list.txt", share.Handle()), 0);

  const struct {
    std::string path;
    int code;
  } failures[] = {
      {"/none.txt", CURLE_HTTP_RETURNED_ERROR},  // an error status fails
      {"/big", CURLE_WRITE_ERROR},               // longer than the caller takes
      {"/local", CURLE_UNSUPPORTED_PROTOCOL},    // redirections stay on http
  };
  // Each failure case presets text, so the check proves nothing is written to it unless the
  // request succeeds.
  for (const auto& f : failures) {
    text = "kept";
    EXPECT_EQ(HttpGet(server.BaseUrl() + f.path, text, 1024, share.Handle()), f.code) << f.path;
    EXPECT_EQ(text, "kept");
  }
  EXPECT_EQ(HttpExists(server.BaseUrl() + "/none.txt", share.Handle()), CURLE_HTTP_RETURNED_ERROR);
  // DeadAddress returns a port that was bound and released again, so the connection is refused.
  EXPECT_EQ(HttpExists(test::DeadAddress() + "/list.txt", share.Handle()), CURLE_COULDNT_CONNECT);
}

TEST_F(HttpClientTest, AbortFlagEndsATransfer) {
  // The flag is already set, so the transfer ends at its first check of it.
  std::atomic<bool> abort{true};
  std::string text;
  EXPECT_EQ(HttpGet(server.BaseUrl() + "/list.txt", text, 1024, share.Handle(), &abort),
            CURLE_ABORTED_BY_CALLBACK);
}

// A list server that sends a byte now and then beats the low-speed abort; the overall deadline
// ends the request as it ends a download, with a time-out.
TEST_F(HttpClientTest, ATricklingListFailsAtItsDeadline) {
  // 200 bytes stay under the 1024-byte cap, so only the time limit given as {300, 1024} can end
  // the request.
  static constexpr std::size_t kSize = 200;  // one byte every 100 ms: 20 s for the whole list
  server.Server().Get("/slow.txt", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kSize, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // A failed write returns false, which ends the provider once the client has hung up.
      return sink.write("1", 1);
    });
  });
  std::string text = "before";
  EXPECT_EQ(HttpGet(server.BaseUrl() + "/slow.txt", text, 1024, share.Handle(), nullptr, {300, 1024}),
            CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(text, "before");
}

TEST(EscapeAddressTest, EscapesBytesAboveAsciiAndWhiteSpace) {
  // Backslashes become slashes, each UTF-8 byte of the Chinese characters and the space become
  // upper-case %XX, and the query "?17" is kept as it is.
  EXPECT_EQ(EscapeAddress("http://h/landlord/1_0_1\\skin\\游戏 a.png?17"),
            "http://h/landlord/1_0_1/skin/%E6%B8%B8%E6%88%8F%20a.png?17");
  EXPECT_EQ(EscapeAddress("a\tb\r\n"), "a%09b%0D%0A");
}
