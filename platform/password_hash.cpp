#include "platform/password_hash.h"

#include <sodium.h>

#include <vector>

namespace platform {
namespace {

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::string MakePasswordVerifier(std::string_view password) {
  if (!SodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return std::string(out);
}

bool CheckPasswordVerifier(const std::string& verifier, std::string_view password) {
  if (!SodiumReady()) return false;
  if (verifier.size() >= crypto_pwhash_STRBYTES) return false;
  // The library reads the verifier as a C string of a fixed buffer size.
  std::vector<char> buffer(crypto_pwhash_STRBYTES, '\0');
  std::copy(verifier.begin(), verifier.end(), buffer.begin());
  return crypto_pwhash_str_verify(buffer.data(), password.data(), password.size()) == 0;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void WipeSecret(std::string& secret) {
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace platform
