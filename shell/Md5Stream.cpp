/*
 * Feeds bytes through an OpenSSL MD5 context held behind a private struct. A failure at creation
 * or in any update sets m_failed, after which Update returns false and Finish returns empty.
 * Finish sets the flag too, so the context is finalized only once.
 */
#include "shell/Md5Stream.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace zenvo {

struct CMd5Stream::Context {
  EVP_MD_CTX* digest = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(digest); }
};

CMd5Stream::CMd5Stream() : m_context(std::make_unique<Context>()) {
  m_failed = !m_context->digest || EVP_DigestInit_ex(m_context->digest, EVP_md5(), nullptr) != 1;
}

CMd5Stream::~CMd5Stream() = default;

bool CMd5Stream::Update(const void* data, std::size_t size) {
  if (m_failed) return false;
  if (size > 0 && EVP_DigestUpdate(m_context->digest, data, size) != 1) m_failed = true;
  return !m_failed;
}

std::string CMd5Stream::Finish() {
  if (m_failed) return {};
  m_failed = true;  // a finished context takes no more bytes
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  // A digest of any size other than 16 bytes counts as a failure.
  if (EVP_DigestFinal_ex(m_context->digest, digest.data(), &size) != 1 || size != digest.size()) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace zenvo
