// A tournament's results file as any bytes, written to an in-memory file:
// ReadResults reads it or refuses it with std::runtime_error, and does
// nothing else (another exception, a crash, a hang, a leak, unbounded
// memory). A file it reads has a tournament's header first, no more games
// than lines, and keeps every byte but those of a torn last line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tournament/results_reader.h"

namespace {

// One in-memory file for the whole run, emptied and written again for each
// input; the reader opens it again by its path.
class InputFile {
 public:
  InputFile() : fd_(::memfd_create("results", MFD_CLOEXEC)) {
    FUZZ_CHECK(fd_ >= 0);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }

  const std::string& Hold(const uint8_t* data, size_t size) {
    FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
    size_t written = 0;
    while (written < size) {
      const ssize_t n = ::pwrite(fd_, data + written, size - written, static_cast<off_t>(written));
      FUZZ_CHECK(n > 0);
      written += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

void CheckResults(const tournament::ResultsFile& file, const uint8_t* data, size_t size) {
  // Step 1. The header first.
  FUZZ_CHECK(file.header.is_object());
  const auto type = file.header.find("type");
  FUZZ_CHECK(type != file.header.end() && *type == "tournament");
  // Step 2. At most one game a whole line after the header's.
  size_t whole_lines = 0;
  for (size_t i = 0; i < size; ++i) whole_lines += data[i] == '\n' ? 1 : 0;
  FUZZ_CHECK(1 + file.games.size() + static_cast<size_t>(file.duplicates) <= whole_lines);
  // Step 3. Every byte kept but a torn last line's.
  FUZZ_CHECK(file.good_bytes <= size);
  FUZZ_CHECK(file.torn_last_line == (file.good_bytes < size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  const std::string& path = input.Hold(data, size);
  try {
    CheckResults(tournament::ReadResults(path), data, size);
  } catch (const std::runtime_error&) {
    // Refused, as ReadResults promises to refuse.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ReadResults threw what it does not promise: %s\n", e.what());
    std::abort();
  }
  return 0;
}
