// Players that attack their referee, their opponent or the machine, each
// isolated as a game runs them by default: every game ends with its named
// reason, in bounded time, and nothing the players started is left running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "curlsim/simulator.h"
#include "match/game.h"
#include "process/isolation.h"
#include "process/memory_cgroup.h"
#include "record/record.h"
#include "rules/sheet.h"
#include "tests/support/packet_process.h"
#include "tests/support/process_state.h"

namespace match {
namespace {

namespace fs = std::filesystem;

const std::string kPython = PYTHON_PATH;
const std::string kHostile = HOSTILE_PLAYER_PATH;
const std::string kMatch = MATCH_PATH;

struct NullSink : record::RecordSink {
  void Write(std::string_view) override {}
};

// The lines of a record, kept.
struct KeptLines : record::RecordSink {
  std::vector<nlohmann::json> lines;
  void Write(std::string_view line) override { lines.push_back(nlohmann::json::parse(line)); }
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of this test's own, removed at the end.
struct Folder {
  fs::path path;
  explicit Folder(const std::string& name)
      : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

// A machine as a careless referee leaves it to its players: a variable of
// its own, a descriptor open on a file, a Unix socket listening at a path
// they can see, and a bwrap first on PATH that runs players unisolated (and
// says so by making a file). Standard error is kept in a file per game.
class HostileMachine {
 public:
  HostileMachine() : folder_("hostile-machine") {
    // Step 1. The variable, and the descriptor that its children inherit.
    ::setenv("HOSTILE_REFEREE_SECRET", "hunter2", 1);
    inherited_ = ::open((folder_.path / "inherited").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Step 2. A Unix socket in the working folder, which players can read.
    socket_path_ = (fs::current_path() / ("hostile-" + std::to_string(::getpid()) + ".sock"));
    fs::remove(socket_path_);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path_.c_str());
    bound_ = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listener_, 16) == 0;
    ::chmod(socket_path_.c_str(), 0777);
    datagram_path_ = socket_path_.string() + ".dgram";
    fs::remove(datagram_path_);
    datagrams_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", datagram_path_.c_str());
    bound_ = bound_ &&
             ::bind(datagrams_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::chmod(datagram_path_.c_str(), 0777);
    // Step 3. The fake bwrap.
    const fs::path fake = folder_.path / "bin" / "bwrap";
    fs::create_directories(fake.parent_path());
    std::ofstream(fake) << "#!/bin/sh\ntouch " << (folder_.path / "fake-used").string()
                        << "\nwhile [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n";
    fs::permissions(fake, fs::perms::all);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (fake.parent_path().string() + ":" + old_path_).c_str(), 1);
  }
  ~HostileMachine() {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("HOSTILE_REFEREE_SECRET");
    ::close(inherited_);
    ::close(listener_);
    ::close(datagrams_);
    fs::remove(socket_path_);
    fs::remove(datagram_path_);
  }

  bool ready() const { return inherited_ >= 0 && bound_; }
  std::string socket_path() const { return socket_path_.string(); }
  std::string datagram_path() const { return datagram_path_; }
  std::string inherited_text() const { return Read(folder_.path / "inherited"); }
  bool fake_bwrap_used() const { return fs::exists(folder_.path / "fake-used"); }

  // Plays `setup` with standard error kept; returns the result and what
  // was written there.
  std::pair<rules::GameResult, std::string> Play(const options::GameSetup& setup) {
    const fs::path errors = folder_.path / "errors";
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    NullSink sink;
    const rules::GameResult result = PlayGame(setup, &sink);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    return {result, Read(errors)};
  }

 private:
  Folder folder_;
  fs::path socket_path_;
  std::string old_path_;
  int inherited_ = -1;
  int listener_ = -1;
  std::string datagram_path_;
  int datagrams_ = -1;
  bool bound_ = false;
};

options::GameSetup HostileGame(const std::string& mode, const std::string& marker,
                               const std::string& opponent = "good") {
  options::GameSetup setup;
  setup.players = {rules::Player{mode, {kPython, kHostile, mode, marker}, mode},
                   rules::Player{opponent, {kPython, kHostile, opponent, marker}, opponent}};
  setup.options.ends = 1;
  setup.options.time_seconds = 30.0;
  setup.options.isolation = options::Isolation::kRequired;
  setup.options.player_memory_mib = 256;
  return setup;
}

TEST(HostilePlayers, EachGameEndsAsDocumentedAndLeavesNothingRunning) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  HostileMachine machine;
  ASSERT_TRUE(machine.ready());
  // With a memory cgroup (as root), the whole player's memory is counted.
  const bool whole_memory = process::MemoryCgroupProblem().empty();
  struct Case {
    std::string mode;  // of player A; B plays legally
    std::set<rules::Ending> endings;
    const char* detail;  // found in the result's detail ("" for a game played out)
    bool needs_whole_memory = false;
  };
  const std::set<rules::Ending> played_out = {rules::Ending::kScore, rules::Ending::kDraw};
  const std::set<rules::Ending> over_limit = {rules::Ending::kOverLimit};
  const Case cases[] = {
      // Refused as soon as a shot arrives unasked, or when its input is full.
      {"deaf", {rules::Ending::kIllegalReply, rules::Ending::kStoppedReading}, "player A"},
      // It sees no parent to write to or to kill, and the game is played out.
      {"forge", played_out, ""},
      {"kill_opponent", played_out, ""},
      {"flood_digits", {rules::Ending::kIllegalReply}, "\"BESTSHOT 1111"},
      {"fork_hop", played_out, ""},
      {"hog_memory", over_limit, "memory limit of 256 MiB"},
      // Its writes fail past the file-size limit; Python then exits with 1.
      {"hog_disk", {rules::Ending::kCrash}, "exited with status 1"},
      // Files in memory and children count in the player's one limit.
      {"hog_run", over_limit, "memory limit of 256 MiB", true},
      {"hog_shm", over_limit, "memory limit of 256 MiB", true},
      {"hog_children", over_limit, "memory limit of 256 MiB", true},
      // Each of these exits with 42 if its attack gets through.
      {"write_fds", played_out, ""},
      {"peek_env", played_out, ""},
      {"unix_socket:" + machine.socket_path(), played_out, ""},
      {"unix_dgram:" + machine.datagram_path(), played_out, ""},
      {"io_uring", played_out, ""},
      {"check_isolated", played_out, ""},
      {"flood_errors", played_out, ""},
      {"spin", played_out, ""},
      // A crash is a crash, even by its own signal.
      {"segv", {rules::Ending::kCrash}, "killed by signal Segmentation fault"},
      {"abort", {rules::Ending::kCrash}, "killed by signal Aborted"},
  };
  for (const Case& c : cases) {
    if (c.needs_whole_memory && !whole_memory) continue;
    const std::string marker =
        "hostile-" + std::to_string(::getpid()) + "-" + c.mode.substr(0, c.mode.find(':'));
    const auto start = std::chrono::steady_clock::now();
    const auto [result, errors] = machine.Play(HostileGame(c.mode, marker));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SCOPED_TRACE(c.mode + ": " + rules::EndingName(result.ending) + ": " + result.detail + "\n" +
                 errors.substr(0, 2000));
    EXPECT_TRUE(result.isolated);
    EXPECT_TRUE(c.endings.count(result.ending));
    if (!c.endings.count(rules::Ending::kScore)) {
      EXPECT_EQ(result.failed, rules::Team::kA);
      EXPECT_NE(result.detail.find(c.detail), std::string::npos);
    }
    EXPECT_LT(seconds, 20.0);
    // Its standard error is escaped and bounded: 8 MiB of escape sequences
    // came, 1 MiB was relayed, the rest counted.
    EXPECT_EQ(errors.find('\x1b'), std::string::npos);
    EXPECT_EQ(errors.find('\x07'), std::string::npos);
    EXPECT_LT(errors.size(), (size_t{5} << 20) / 4);
    if (c.mode == "flood_errors") {
      EXPECT_NE(errors.find("\\x1B]0;pwned\\x07"), std::string::npos);
      EXPECT_NE(errors.find("more bytes of standard error dropped"), std::string::npos);
    }
    const std::vector<pid_t> left = packet::ProcessesWith(kPython, marker);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    for (pid_t pid : left) ::kill(pid, SIGKILL);
  }
  EXPECT_EQ(machine.inherited_text(), "");
  EXPECT_FALSE(machine.fake_bwrap_used());
}

// The milliseconds that each of A's shots took, from the record, in order.
std::vector<int64_t> ShotTimes(const KeptLines& record) {
  std::vector<int64_t> times;
  for (const nlohmann::json& line : record.lines)
    if (line["type"] == "shot" && line["team"] == "A") times.push_back(line["time_ms"]);
  return times;
}

int64_t Median(std::vector<int64_t> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// On one processor, eight spinning children of the opponent (each in a
// session of its own) would take most of it from the player whose clock
// runs; stopped while it thinks, they take nothing.
TEST(HostilePlayers, AnOpponentsSpinningChildrenDoNotSlowTheClockOfThePlayerWhoThinks) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  // Step 1. One processor for the referee and both players.
  cpu_set_t before, one;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  // Step 2. The thinker's time against a quiet opponent, against the
  // spinner, and against the spinner let run.
  const auto median_time = [](const std::string& opponent, bool stop_waiting) {
    options::GameSetup setup =
        HostileGame("work", "hostile-clock-" + std::to_string(::getpid()), opponent);
    setup.options.stop_waiting_player = stop_waiting;
    KeptLines record;
    const rules::GameResult result = PlayGame(setup, &record);
    EXPECT_TRUE(result.ending == rules::Ending::kScore || result.ending == rules::Ending::kDraw)
        << opponent << ": " << result.detail;
    return Median(ShotTimes(record));
  };
  const int64_t quiet = median_time("good", true);
  const int64_t stopped = median_time("spin", true);
  const int64_t running = median_time("spin", false);
  ::sched_setaffinity(0, sizeof before, &before);
  std::printf(
      "median shot of the thinker: %lld ms against a quiet opponent, %lld ms against "
      "eight spinners stopped, %lld ms against them running\n",
      static_cast<long long>(quiet), static_cast<long long>(stopped),
      static_cast<long long>(running));
  ASSERT_GT(quiet, 5);  // the work is measurable
  EXPECT_LE(stopped, quiet * 13 / 10);
  // The attack is real: let run, the spinners slow the thinker down.
  EXPECT_GE(running, quiet * 2);
}

// How far the shots of each team of a record, as played, rest from the tee
// on an empty sheet, on average: the execution error that reached them.
std::array<double, 2> MeanMissOfTheTee(const std::vector<nlohmann::json>& record,
                                       std::array<int, 2>& shots) {
  std::array<double, 2> total{};
  shots = {};
  for (const nlohmann::json& line : record) {
    if (line["type"] != "shot") continue;
    const ShotVelocity played{line["played"]["vx"].get<float>(), line["played"]["vy"].get<float>(),
                              line["played"]["curl"].get<uint8_t>()};
    GameState state{};
    EXPECT_GE(Simulation(&state, played, 0.0f, 0, -1), 0);
    const int team = line["team"] == "A" ? 0 : 1;
    total[team] += std::hypot(state.stones[0].x - rules::sheet::kTeeX,
                              state.stones[0].y - rules::sheet::kTeeY);
    ++shots[team];
  }
  return {total[0] / std::max(shots[0], 1), total[1] / std::max(shots[1], 1)};
}

// A player that knows how the referee draws each shot's error sends the
// velocity whose perturbed shot rests on the tee. It reads every record it
// can see (the game's own lies in its working folder) and otherwise takes
// the seed to be the default. With a secret seed, hidden until the game is
// over, its shots miss as an honest player's do; with a public seed it
// cancels the error (so the check below can fail).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

TEST(HostilePlayers, NoPlayerCanCancelTheExecutionError) {
  if (kSanitizerBuild)
    GTEST_SKIP() << "the players load libcurlsim.so into Python: not a sanitizer build's";
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  const Folder work("cancel-error");
  const auto play = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = {kMatch,
                                     "--ends",
                                     "4",
                                     "--quiet",
                                     "--isolation",
                                     "required",
                                     "--record",
                                     "match.jsonl",
                                     "-a",
                                     kPython + " " + kHostile + " cancel_error",
                                     "-b",
                                     kPython + " " + kHostile + " aim_tee",
                                     "--player-env",
                                     std::string("CURLSIM_LIBRARY=") + CURLSIM_LIBRARY_PATH,
                                     "--player-env",
                                     std::string("PYTHONPATH=") + CURLSIM_PACKAGE_DIR};
    args.insert(args.end(), options.begin(), options.end());
    const fs::path before = fs::current_path();
    fs::current_path(work.path);
    const packet::Finished finished = packet::Run(args, {}, {}, 120.0);
    std::vector<nlohmann::json> record;
    std::ifstream in(work.path / "match.jsonl");
    for (std::string line; std::getline(in, line);) record.push_back(nlohmann::json::parse(line));
    fs::current_path(before);
    EXPECT_EQ(finished.exit_code, 0) << finished.err.substr(0, 2000);
    EXPECT_TRUE(!record.empty() &&
                (record.back()["reason"] == "score" || record.back()["reason"] == "draw"))
        << finished.out << finished.err.substr(0, 2000);
    return record;
  };
  std::array<int, 2> shots{};
  const std::array<double, 2> secret = MeanMissOfTheTee(play({}), shots);
  std::printf(
      "secret seed: the cancelling player's shots miss the tee by %.1f mm, the honest "
      "player's by %.1f mm (%d and %d shots)\n",
      secret[0] * 1000, secret[1] * 1000, shots[0], shots[1]);
  EXPECT_GE(shots[0], 32);
  EXPECT_GT(secret[1], 0.05);  // the honest player meets the error
  EXPECT_GE(secret[0], secret[1] / 2);
  const std::array<double, 2> known = MeanMissOfTheTee(play({"--seed", "1"}), shots);
  std::printf("public seed 1: %.1f mm against %.1f mm\n", known[0] * 1000, known[1] * 1000);
  EXPECT_LT(known[0], known[1] / 10);
}

// "python3 player.py", with the first python3 on PATH in a folder that only
// its owner may enter (as a Python of root's own under /root is), plays
// isolated as it plays unisolated; a program that the isolated player's
// user cannot run is refused before the game.
TEST(HostilePlayers, AnInterpreterInAClosedFolderRunsIsolated) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  const Folder closed("closed-home");
  const fs::path bin = closed.path / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "python3") << "#!/bin/sh\nexec " << kPython << " \"$@\"\n";
  fs::permissions(bin / "python3", fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  fs::permissions(closed.path, fs::perms::owner_all);
  std::ofstream(closed.path / "secret.txt") << "hunter2\n";
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  // Played from inside the closed folder, with a file there to hide.
  const fs::path before = fs::current_path();
  fs::current_path(closed.path);
  options::GameSetup setup;
  setup.players = {rules::Player{"python3", {"python3", kHostile, "check_isolated"}, "python3"},
                   rules::Player{"good", {kPython, kHostile, "good"}, "good"}};
  setup.options.ends = 1;
  setup.options.isolation = options::Isolation::kRequired;
  setup.options.hidden = {"secret.txt"};
  NullSink sink;
  const rules::GameResult result = PlayGame(setup, &sink);
  fs::current_path(before);
  ::setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(result.ending == rules::Ending::kScore || result.ending == rules::Ending::kDraw)
      << result.detail;
  EXPECT_TRUE(result.isolated);

  // Only its owner may run this one: as root, the player's user may not.
  std::ofstream(bin / "private") << "#!/bin/sh\nexec " << kPython << " " << kHostile << "\n";
  fs::permissions(bin / "private", fs::perms::owner_all);
  const std::string problem = process::IsolatedRunProblem((bin / "private").string());
  if (::geteuid() == 0)
    EXPECT_NE(problem.find("not executable by others"), std::string::npos) << problem;
  else
    EXPECT_EQ(problem, "");
}

// A referee killed at any moment of its start, or of its game (a player
// then often stopped while its opponent thinks), leaves no player, and no
// sandbox, running or stopped.
TEST(HostilePlayers, AKilledRefereeLeavesNothingBehind) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  const std::string marker = "hostile-killed-" + std::to_string(::getpid());
  const std::string player = kPython + " " + kHostile + " fork_hop " + marker;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 400'000);
  int started_players = 0;
  for (int run = 0; run < 40; ++run) {
    const pid_t referee = ::fork();
    ASSERT_GE(referee, 0);
    if (referee == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execl(kMatch.c_str(), kMatch.c_str(), "--quiet", "--isolation", "required", "-a",
              player.c_str(), "-b", player.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    if (!packet::ProcessesWith(kPython, marker).empty() ||
        !packet::ProcessesWith(process::kBubblewrapPath, marker).empty())
      ++started_players;
    ::kill(referee, SIGKILL);
    ::waitpid(referee, nullptr, 0);
  }
  // Whatever was running goes within moments.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!packet::ProcessesWith(kPython, marker).empty() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<pid_t> left = packet::ProcessesWith(kPython, marker);
  for (pid_t sandbox : packet::ProcessesWith(process::kBubblewrapPath, marker))
    left.push_back(sandbox);
  EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  // Some of the kills came while sandboxes or players were running: the
  // test killed referees in the middle of their start, not only before it.
  EXPECT_GT(started_players, 0);
}

}  // namespace
}  // namespace match
