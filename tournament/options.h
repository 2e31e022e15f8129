// Option values that a tournament reads from text of its own grammar:
// --sprt and --shard. Each sets `error` to one line saying what is wrong.
#pragma once

#include <optional>
#include <string>

#include "tournament/schedule.h"
#include "tournament/stats.h"

namespace tournament {

// "elo0=E0,elo1=E1[,alpha=A,beta=B]", checked as CheckSprtParameters does.
std::optional<stats::SprtParameters> ParseSprt(const std::string& text, std::string& error);

// "I/N": decimal digits, N from 1 to 1 000 000 and I from 0 to N - 1.
std::optional<Shard> ParseShard(const std::string& text, std::string& error);

}  // namespace tournament
