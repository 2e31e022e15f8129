/*
 * Moves a game's secret through the environment. A parent installs it with SecretHandOver for the
 * children it starts, and a child takes it out once with TakeHandedOverSecret.
 */
#include "seeds/secret_handover.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace seeds {

std::optional<Secret> TakeHandedOverSecret(std::string& error) {
  error.clear();
  char* value = std::getenv(kSecretVariable);
  if (value == nullptr) return std::nullopt;
  const std::optional<Secret> secret = SecretFromHex(value);
  // The text getenv points into is overwritten before the variable is removed. This happens
  // whether or not the value parsed.
  std::memset(value, '0', std::strlen(value));
  ::unsetenv(kSecretVariable);
  if (!secret)
    error = std::string(kSecretVariable) + " is not a secret: 32 hex digits were expected";
  return secret;
}

SecretHandOver::SecretHandOver(const Secret& secret)
    : text_(std::string(kSecretVariable) + "=" + Hex(secret)) {
  // putenv keeps the pointer, not a copy that would outlive this object.
  if (::putenv(text_.data()) != 0)
    throw std::runtime_error(std::string("cannot hand a secret over: ") + std::strerror(errno));
}

SecretHandOver::~SecretHandOver() {
  ::unsetenv(kSecretVariable);
  std::memset(text_.data(), '0', text_.size());
}

}  // namespace seeds
