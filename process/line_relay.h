// Copies what a child writes to a pipe (its standard error) to another
// descriptor (this process's standard error) line by line, each line
// prefixed with a label: "[game 12 curling-ai] text". Bytes that are not
// printable text (escape sequences that a terminal would obey among them)
// are shown escaped, so that a line is one line of plain text.
//
// A thread drains the pipe all the time, so a child that writes without end
// never fills it and never blocks. Each labelled line goes out in one write
// of at most PIPE_BUF bytes, so lines from several relays, or from several
// processes sharing the descriptor, never mix mid-line. Memory and output
// are bounded: a line longer than kMaxRelayedLineBytes shown is cut there,
// and the cut is said; once kMaxRelayedBytes have been written for a child,
// the rest of its bytes are counted, and the count said when the relay stops.
//
// Tally lines (protocol/tally.h), whole lines only, are kept instead of
// copied: the latest value of each name, for a bounded number of names,
// until the child's bytes are only counted. Any other line, a malformed
// tally among them, is copied as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "protocol/tally.h"

namespace process {

// The most text of one line that is copied, and the most of the label.
inline constexpr size_t kMaxRelayedLineBytes = 2048;
inline constexpr size_t kMaxRelayLabelBytes = 256;
// The most that is written for one child's standard error.
inline constexpr size_t kMaxRelayedBytes = size_t{1} << 20;

// What ends a line that was cut.
inline constexpr std::string_view kCutMark = " [cut: longer than 2048 bytes]";

// The line said when a relay stops after dropping `dropped` bytes.
std::string DroppedLine(std::string_view label, uint64_t dropped);

// The line as written: "[label] text" (the text shown escaped, and cut to
// kMaxRelayedLineBytes), the cut mark when it was cut, and a line end. The
// label (shown escaped already) is shortened to kMaxRelayLabelBytes.
std::string LabelledLine(std::string_view label, std::string_view text, bool cut);

class LineRelay {
 public:
  LineRelay() = default;
  LineRelay(const LineRelay&) = delete;
  LineRelay& operator=(const LineRelay&) = delete;
  ~LineRelay();  // Stop()

  // Takes `from` (the pipe's reading end; closed by Stop) and starts the
  // thread that copies it to `to`. False, with `from` closed, when no
  // thread can be started.
  bool Start(int from, std::string label, int to);

  // Takes what is left in the pipe without waiting for its writers, writes
  // an unfinished last line as a line, and ends the thread. Nothing is left
  // open. Calling it again does nothing.
  void Stop();

  // The tallies of the child's lines so far (all of them after Stop).
  protocol::Tallies Tallies() const;

 private:
  int from_ = -1;
  int to_ = -1;
  int wake_read_ = -1;  // Stop writes a byte to wake_write_
  int wake_write_ = -1;
  std::string label_;
  std::thread thread_;
  mutable std::mutex tallies_mutex_;
  protocol::Tallies tallies_;  // written by the thread, under the mutex

  void Run();
};

}  // namespace process
