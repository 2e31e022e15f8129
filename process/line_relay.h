// Copies what a child writes to a pipe (its standard error) to another
// descriptor (this process's standard error) line by line, each line
// prefixed with a label: "[game 12 curling-ai] text".
//
// A thread drains the pipe all the time, so a child that writes without end
// never fills it and never blocks. Each labelled line goes out in one write
// of at most PIPE_BUF bytes, so lines from several relays, or from several
// processes sharing the descriptor, never mix mid-line. Memory is bounded: a
// line longer than kMaxRelayedLineBytes is cut there, and the cut is said.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace process {

// The most text of one line that is copied, and the most of the label.
inline constexpr size_t kMaxRelayedLineBytes = 2048;
inline constexpr size_t kMaxRelayLabelBytes = 256;

// What ends a line that was cut.
inline constexpr std::string_view kCutMark = " [cut: longer than 2048 bytes]";

// The line as written: "[label] text", the cut mark when it was cut, and a
// line end. The label is shortened to kMaxRelayLabelBytes.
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

 private:
  int from_ = -1;
  int to_ = -1;
  int wake_read_ = -1;  // Stop writes a byte to wake_write_
  int wake_write_ = -1;
  std::string label_;
  std::thread thread_;

  void Run();
};

}  // namespace process
