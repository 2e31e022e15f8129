#include "record/kept_record.h"

namespace record {

void KeptRecord::Write(std::string_view line) {
  // The file first: a line that could not be written is not in the record.
  if (file_) file_->Write(line);
  lines_.emplace_back(line);
}

}  // namespace record
