// A player that misbehaves on purpose, for the referee's tests. The first
// argument names how: good, crash_on_go, hang_after_go, think_forever,
// garbage, nan_velocity, non_utf8, silent, exit_midway, partial_reply,
// no_curl, daemon (starts a helper in a session of its own, then plays
// well), loose_format (legal replies with tabs, exponents and CRLF),
// late_line_end (each reply's line end in a later write), hitter (plays
// legally, every shot hard down the centre line), deaf (after READYOK reads
// nothing, but answers each burst of messages it can see arrive), early
// (sends a second shot right behind its first), slow (plays legally, 50 ms
// a shot) or flood_digits (a shot whose number never
// ends). Every mode agrees to mixed doubles and places its stone in the
// house, but these, which throw every stone away short of the far hog line
// so that each end goes to the house stone: md_house, md_guard (places it
// as a guard), md_powerplay_always (a power play every time it decides),
// md_powerplay_from_end_2 (the house, then power plays from the third end),
// place_garbage ("PLACEMENT middle"), place_hang (never answers PLACE);
// and rules_silent, rules_refuse and rules_exit, which do not answer RULES,
// answer it with something else, or exit on it. And chatty: plays legally
// and writes to its standard error: "ready", a line a shot ("shot N"), at
// its first shot a line of 5000 x's and then 2 MiB of lines (more than a
// pipe holds), and at GAMEOVER "bye" without a line end. And tallier: plays
// legally and reports tallies of itself: at each shot "tally: shots N" (its
// shots so far) after a thousand lines "tally: shots 0", at its first shot
// also twelve more names ("tally: name K 1", K from 1; only seven fit
// beside "shots") and a malformed one ("tally: Shots 1", relayed as a
// line). A second argument
// names a file that receives the pids it and any helper it starts run as;
// but snoop (plays legally) takes two files: the game's record, and one it
// appends to what it can find: at ISREADY its environment and its parent's
// (one variable a line) and its parent's command line (one word a line), at
// each GO and at GAMEOVER "--- " and the record as it is then.
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

using namespace std::string_literals;

namespace {

void Write(const std::string& text, int fd = STDOUT_FILENO) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::exit(3);
    done += static_cast<size_t>(n);
  }
}

void Say(const std::string& text) { Write(text, STDERR_FILENO); }

void RecordPid(const char* path, pid_t pid) {
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%d\n", pid);
    std::fclose(f);
  }
}

// A helper that leaves the player's process group and session (a daemon:
// fork, setsid, fork again), so that only the referee's reaping can end it.
void StartDaemon(const char* pid_file) {
  const pid_t first = ::fork();
  if (first == 0) {
    ::setsid();
    const pid_t daemon = ::fork();
    if (daemon == 0) {
      for (;;) ::pause();
    }
    RecordPid(pid_file, daemon);
    ::_exit(0);
  }
  ::waitpid(first, nullptr, 0);
}

// The whole text of a file, "" when it cannot be read.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Appends to `path`.
void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// This process's environment, its parent's as the system shows it, one
// variable a line, and its parent's command line, one word a line.
std::string Environments() {
  std::string text;
  for (char** variable = environ; *variable != nullptr; ++variable) text += *variable + "\n"s;
  const std::string parent = "/proc/" + std::to_string(::getppid());
  for (const char c : FileText(parent + "/environ") + FileText(parent + "/cmdline"))
    text += c == '\0' ? '\n' : c;
  return text;
}

// Never reads again, yet answers like a player: a shot once the bytes
// waiting in its input have grown and then stayed still for 10 ms (the
// referee writes a shot's messages at once).
[[noreturn]] void PlayDeaf() {
  int seen = 0;
  auto changed = std::chrono::steady_clock::now();
  bool answered = true;
  for (;;) {
    int waiting = 0;
    ::ioctl(STDIN_FILENO, FIONREAD, &waiting);
    const auto now = std::chrono::steady_clock::now();
    if (waiting != seen) {
      seen = waiting;
      changed = now;
      answered = false;
    } else if (!answered && now - changed > std::chrono::milliseconds(10)) {
      Write("BESTSHOT 0.09 -2.1 0\n");
      answered = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "good";
  const bool snoop = mode == "snoop" && argc > 3;
  const char* pid_file = argc > 2 && !snoop ? argv[2] : nullptr;
  RecordPid(pid_file, ::getpid());
  int shots = 0;
  char buffer[1024];
  for (;;) {
    std::memset(buffer, 0, sizeof buffer);
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
    const std::string message(buffer);
    if (message.rfind("ISREADY", 0) == 0) {
      if (mode == "silent") continue;
      if (mode == "daemon") StartDaemon(pid_file);
      if (mode == "chatty") Say("ready\n");
      if (snoop) Append(argv[3], Environments());
      Write("READYOK");
      if (mode == "deaf") PlayDeaf();
    } else if (message.rfind("GO", 0) == 0) {
      ++shots;
      if (snoop) Append(argv[3], "--- \n" + FileText(argv[2]));
      if (mode == "chatty") {
        Say("shot " + std::to_string(shots) + "\n");
        if (shots == 1) {
          Say(std::string(5000, 'x') + "\n");
          const std::string flood = std::string(1023, 'f') + "\n";
          for (int i = 0; i < 2048; ++i) Say(flood);
        }
      }
      if (mode == "tallier") {
        for (int i = 0; i < 1000; ++i) Say("tally: shots 0\n");
        Say("tally: shots " + std::to_string(shots) + "\n");
        if (shots == 1) {
          for (int k = 1; k <= 12; ++k) Say("tally: name " + std::to_string(k) + " 1\n");
          Say("tally: Shots 1\n");
        }
      }
      if (mode == "crash_on_go") std::abort();
      if (mode == "hang_after_go") {
        // A helper in the same process group, which the referee must not leave behind.
        const pid_t helper = ::fork();
        if (helper == 0) {
          for (;;) ::pause();
        }
        RecordPid(pid_file, helper);
        for (;;) ::pause();
      }
      if (mode == "think_forever") {
        for (;;) ::pause();
      }
      if (mode == "garbage")
        Write("HELLO THERE");
      else if (mode == "nan_velocity")
        Write("BESTSHOT nan -2.1 0");
      else if (mode == "non_utf8")
        Write("BESTSHOT \xff\xfe");
      else if (mode == "no_curl")
        Write("BESTSHOT 0.08 -2.2");
      else if (mode == "loose_format")
        Write(shots % 2 ? "BESTSHOT\t9e-2  -2.1\t0 \r\n" : "BESTSHOT -.09 -21E-1 1\n");
      else if (mode == "late_line_end") {
        Write(shots % 2 ? "BESTSHOT 0.09 -2.1 0" : "BESTSHOT -0.09 -2.1 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Write("\r\n");
      } else if (mode == "exit_midway" && shots == 3)
        return 0;
      else if (mode == "partial_reply")
        Write("BESTSHOT 0.1 ");
      else if (mode == "flood_digits") {
        Write("BESTSHOT 1");
        const std::string digits(4096, '1');
        for (;;) Write(digits);  // until the referee closes the pipe
      } else if (mode == "slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Write(shots % 2 ? "BESTSHOT 0.09 -2.1 0" : "BESTSHOT -0.09 -2.1 1");
      } else if (mode == "hitter")
        Write("BESTSHOT 0 -3.2 0");  // straight through the centre
      else
        Write(shots % 2 ? "BESTSHOT 0.09 -2.1 0" : "BESTSHOT -0.09 -2.1 1");
      if (mode == "early" && shots == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a read of its own
        Write("BESTSHOT 0.09 -2.1 0");                              // unasked
      }
    } else if (message.rfind("GAMEOVER", 0) == 0) {
      if (mode == "chatty") Say("bye");
      if (snoop) Append(argv[3], "--- \n" + FileText(argv[2]));
      return 0;
    } else if (message.rfind("RULES ", 0) == 0) {
      if (mode == "rules_silent") continue;
      if (mode == "rules_exit") return 1;
      Write(mode == "rules_refuse" ? "NO THANKS" : "RULESOK");
    } else if (message.rfind("PLACE ", 0) == 0) {
      const int end = std::atoi(message.c_str() + 6);
      if (mode == "place_hang") {
        for (;;) ::pause();
      }
      if (mode == "place_garbage")
        Write("PLACEMENT middle");
      else if (mode == "md_guard")
        Write("PLACEMENT guard");
      else if (mode == "md_powerplay_always" || (mode == "md_powerplay_from_end_2" && end >= 2))
        Write("PLACEMENT powerplay -");
      else
        Write("PLACEMENT house");
    }
  }
}
