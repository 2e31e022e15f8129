#include "process/line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <functional>
#include <system_error>

#include "protocol/messages.h"

namespace process {
namespace {

static_assert(kCutMark.find(std::string_view("2048")) != std::string_view::npos &&
                  kMaxRelayedLineBytes == 2048,
              "the cut mark states the cap");

// The most that Stop takes from a pipe that a leftover writer keeps filling.
constexpr size_t kMaxDrainBytes = size_t{1} << 20;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write: the text is dropped, the pipe still drained
    done += static_cast<size_t>(n);
  }
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string LabelledLine(std::string_view label, std::string_view text, bool cut) {
  std::string line = "[";
  line.append(label.substr(0, kMaxRelayLabelBytes)).append("] ");
  // Escaped text grows: cut it again, before an escape or a character that
  // the cut would split.
  std::string shown = protocol::ShowBytes(text);
  if (shown.size() > kMaxRelayedLineBytes) {
    size_t keep = kMaxRelayedLineBytes;
    while (keep > 0 && (static_cast<unsigned char>(shown[keep]) & 0xC0) == 0x80) --keep;
    const size_t escape = shown.rfind('\\', keep);
    if (escape != std::string::npos && escape + 4 > keep) keep = escape;
    shown.resize(keep);
    cut = true;
  }
  line.append(shown);
  if (cut) line.append(kCutMark);
  line += '\n';
  assert(line.size() <= PIPE_BUF);  // one write, never mixed with another's
  return line;
}

std::string DroppedLine(std::string_view label, uint64_t dropped) {
  return LabelledLine(label,
                      std::to_string(dropped) +
                          " more bytes of standard error dropped (only the "
                          "first " +
                          std::to_string(kMaxRelayedBytes >> 20) + " MiB is relayed)",
                      false);
}

LineRelay::~LineRelay() { Stop(); }

bool LineRelay::Start(int from, std::string label, int to) {
  assert(!thread_.joinable());
  from_ = from;
  to_ = to;
  label_ = std::move(label);
  {
    const std::lock_guard lock(tallies_mutex_);
    tallies_.clear();
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    Close(from_);
    return false;
  }
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  // The thread takes no signals: they stay with the threads that wait for
  // them. It inherits the mask in force when it starts.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    Close(from_);
    Close(wake_read_);
    Close(wake_write_);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread_.joinable();
}

void LineRelay::Stop() {
  if (thread_.joinable()) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_write_, &byte, 1);
    thread_.join();
  }
  Close(from_);
  Close(wake_read_);
  Close(wake_write_);
}

protocol::Tallies LineRelay::Tallies() const {
  const std::lock_guard lock(tallies_mutex_);
  return tallies_;
}

namespace {

// A child's bytes made into labelled lines, within the caps; a whole tally
// line goes to `keep` instead.
class Lines {
 public:
  using Keep = std::function<void(const protocol::Tally&)>;
  Lines(const std::string& label, int to, Keep keep)
      : label_(label), to_(to), keep_(std::move(keep)) {}

  // Each byte goes to the line; a line end or the cap sends it.
  void Take(const char* bytes, size_t count) {
    if (full_) {
      dropped_ += count;
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') {
        if (!cutting_) SendOrKeep();
        line_.clear();
        cutting_ = false;
      } else if (!cutting_) {
        line_ += bytes[i];
        if (line_.size() == kMaxRelayedLineBytes) {
          Send(true);
          line_.clear();
          cutting_ = true;
        }
      }
    }
  }

  // An unfinished last line is still a line; then what was dropped.
  void Finish() {
    if (!line_.empty()) Send(false);
    if (dropped_ > 0) WriteAll(to_, DroppedLine(label_, dropped_));
  }

 private:
  const std::string& label_;
  int to_;
  Keep keep_;
  std::string line_;
  bool cutting_ = false;  // the rest of a cut line is skipped up to its end
  size_t written_ = 0;    // of kMaxRelayedBytes
  bool full_ = false;     // past it: the child's bytes are only counted
  uint64_t dropped_ = 0;

  void SendOrKeep() {
    if (const auto tally = protocol::ParseTally(line_))
      keep_(*tally);
    else
      Send(false);
  }

  void Send(bool cut) {
    const std::string text = LabelledLine(label_, line_, cut);
    if (!full_ && written_ + text.size() <= kMaxRelayedBytes) {
      written_ += text.size();
      WriteAll(to_, text);
      return;
    }
    full_ = true;
    dropped_ += line_.size();
  }
};

}  // namespace

void LineRelay::Run() {
  Lines lines(label_, to_, [this](const protocol::Tally& tally) {
    const std::lock_guard lock(tallies_mutex_);
    protocol::KeepTally(tallies_, tally);
  });
  const auto take = [&lines](const char* bytes, size_t count) { lines.Take(bytes, count); };
  char chunk[4096];
  for (;;) {
    // Step 1. Bytes, the pipe's end, or Stop.
    pollfd fds[2] = {{from_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Step 2. Stopped: what is in the pipe now, without waiting, and no
    // more than a bound from a writer that outlived the child.
    if (fds[1].revents != 0) {
      ::fcntl(from_, F_SETFL, ::fcntl(from_, F_GETFL) | O_NONBLOCK);
      for (size_t drained = 0; drained < kMaxDrainBytes;) {
        const ssize_t got = ::read(from_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        take(chunk, static_cast<size_t>(got));
        drained += static_cast<size_t>(got);
      }
      break;
    }
    // Step 3. Bytes as they come, until every writer has closed the pipe.
    const ssize_t got = ::read(from_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    take(chunk, static_cast<size_t>(got));
  }
  // Step 4. The last line, and what was dropped.
  lines.Finish();
}

}  // namespace process
