/*
 * Checks CMd5Stream, which digests bytes fed in pieces through Update and returns lowercase hex
 * from Finish. Its digests are compared with known MD5 values and with CKQEncrypt::FileDigest of
 * the same bytes written to a scratch file. After Finish the stream refuses more bytes, and a
 * second Finish returns empty text.
 */
#include "shell/Md5Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/KQEncrypt.h"
#include "tests/support/TestEnvironment.h"

using zenvo::CKQEncrypt;
using zenvo::CMd5Stream;

namespace {

// Fills the buffer from a linear congruential generator with a fixed seed, taking the top byte of
// each state, so every run gets the same varied bytes for a given size.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string StreamDigest(const std::string& bytes, std::size_t piece) {
  CMd5Stream digest;
  // The last piece is shortened to what remains; 65 bytes in pieces of 64 go in as 64 and then 1.
  // An empty input makes no Update call at all.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    EXPECT_TRUE(digest.Update(bytes.data() + at, std::min(piece, bytes.size() - at)));
  }
  return digest.Finish();
}

}  // namespace

TEST(Md5StreamTest, KnownDigests) {
  const struct {
    const char* text;
    const char* md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const auto& c : cases) {
    // Pieces of 1 feed the text byte by byte, and pieces of 1000 feed it in a single call.
    EXPECT_EQ(StreamDigest(c.text, 1), c.md5) << c.text;
    EXPECT_EQ(StreamDigest(c.text, 1000), c.md5) << c.text;
  }
}

// Pieces of any size, across the 64-byte blocks of MD5, the 16 KiB pieces a transfer delivers
// and the 64 KiB chunks in which a file is read, give the digest of the whole file.
TEST(Md5StreamTest, PiecesGiveTheDigestOfTheWholeFile) {
  // Each size sits on or one byte either side of a block, transfer-piece or read-chunk boundary,
  // and the last one spans several chunks with a remainder.
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 16383, 16384, 16385, 65535, 65536, 65537, 3 * 65536 + 7};
  const std::size_t pieces[] = {7, 64, 16384, 65536, 1 << 20};
  const std::string path = zenvo::test::ScratchDirectory() + "/md5-stream.bin";
  for (std::size_t size : sizes) {
    const std::string bytes = Bytes(size);
    zenvo::test::PutFile(path, bytes);
    const std::string whole = CKQEncrypt::FileDigest(path);
    ASSERT_EQ(whole.size(), 32u) << size;
    for (std::size_t piece : pieces) EXPECT_EQ(StreamDigest(bytes, piece), whole) << size << " in " << piece;
  }
}

TEST(Md5StreamTest, AFinishedStreamTakesNoMoreBytes) {
  CMd5Stream digest;
  ASSERT_TRUE(digest.Update("abc", 3));
  EXPECT_EQ(digest.Finish(), "900150983cd24fb0d6963f7d28e17f72");
  // Update after Finish returns false, and Finish then has nothing left to give.
  EXPECT_FALSE(digest.Update("d", 1));
  EXPECT_EQ(digest.Finish(), "");
}
