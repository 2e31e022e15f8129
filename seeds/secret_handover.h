// How a program that runs curling-match gives it a game's secret without
// putting it on its command line, which every user of the machine can read
// (ps): in an environment variable, which curling-match takes out of its
// environment before it starts any player.
#pragma once

#include <optional>
#include <string>

#include "seeds/secret.h"

namespace seeds {

inline constexpr char kSecretVariable[] = "CURLING_MATCH_SECRET";

// The secret handed over to this process, if any, taken out of its
// environment: the variable's text is overwritten where the process got it
// (so that /proc/PID/environ no longer shows it), then the variable is
// removed. A value that is not a secret's hex is removed too, and sets
// `error`.
std::optional<Secret> TakeHandedOverSecret(std::string& error);

// Puts `secret` in the environment of this process, for the programs it
// starts while this lives; then removes it and wipes its text. For a
// process that starts them from one thread.
class SecretHandOver {
 public:
  explicit SecretHandOver(const Secret& secret);
  ~SecretHandOver();
  SecretHandOver(const SecretHandOver&) = delete;
  SecretHandOver& operator=(const SecretHandOver&) = delete;

 private:
  std::string text_;  // "NAME=HEX", which the environment points into
};

}  // namespace seeds
