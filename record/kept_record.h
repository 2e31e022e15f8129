// A record kept in memory while it is written, so that the program that
// plays a game can also make its report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "record/record.h"

namespace record {

// Keeps every line, and hands it on to the record file when there is one.
class KeptRecord final : public record::RecordSink {
 public:
  explicit KeptRecord(record::RecordSink* file) : file_(file) {}
  void Write(std::string_view line) override;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  record::RecordSink* file_;
  std::vector<std::string> lines_;
};

}  // namespace record
