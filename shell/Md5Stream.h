// The MD5 of bytes that arrive piece by piece, such as a file while it is written or read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zenvo {

class CMd5Stream {
 public:
  CMd5Stream();
  ~CMd5Stream();
  CMd5Stream(const CMd5Stream&) = delete;
  CMd5Stream& operator=(const CMd5Stream&) = delete;

  // Adds `size` bytes. False once the digest cannot go on (then Finish is empty).
  bool Update(const void* data, std::size_t size);
  // The MD5 of all bytes added, as 32 lower-case hexadecimal characters; empty after a failure.
  // The stream takes no more bytes afterwards.
  std::string Finish();

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
  bool m_failed = false;
};

}  // namespace zenvo
