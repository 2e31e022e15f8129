#include "tournament/records_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tournament/results.h"

namespace tournament {

namespace fs = std::filesystem;

namespace {

// A results file by its absolute path: two runs name one file alike.
std::string SamePath(const std::string& path) {
  std::error_code ignored;
  const fs::path absolute = fs::absolute(path, ignored);
  const fs::path canonical = fs::weakly_canonical(absolute, ignored);
  return (canonical.empty() ? absolute : canonical).string();
}

// Whether two runs of one tournament may play some of the same games: both
// shards of one count and different, they play none.
bool Overlap(const Shard& a, const Shard& b) { return a.count != b.count || a.index == b.index; }

// "" when `run` may write into a folder whose mark is `mark` (null: none
// yet), and the mark with `run` added in `mark`; else why not.
std::string Claim(nlohmann::json& mark, const FolderRun& run, bool holds_records) {
  // Step 1. A folder without a mark: new, unless records are there.
  if (mark.is_null()) {
    if (holds_records)
      return "it holds game records but no " + std::string(kRunMarkName) +
             " saying whose: they may be another run's (pick another folder)";
    mark = {{"tournament", run.tournament}, {"runs", nlohmann::json::array()}};
  }
  // Step 2. The same tournament, or none of it.
  if (!mark.is_object() || mark.value("tournament", nlohmann::json()) != run.tournament ||
      !mark.value("runs", nlohmann::json()).is_array())
    return "its records are of another tournament (its " + std::string(kRunMarkName) +
           " says which): pick another folder";
  // Step 3. No run there that plays some of the same games, but this one.
  const std::string results = SamePath(run.results);
  for (const nlohmann::json& other : mark["runs"]) {
    if (!other.is_object())
      return "its " + std::string(kRunMarkName) + " is not a mark: pick another folder";
    const Shard shard{other.value("index", 0), other.value("count", 1)};
    const std::string theirs = other.value("results", std::string());
    if (theirs == results) return "";  // this run, resumed
    if (Overlap(shard, run.shard))
      return "its records are of the run whose results are " + theirs + " (" + ShardName(shard) +
             "), which plays some of the same games: resume that run, or pick another folder";
  }
  mark["runs"].push_back(
      {{"results", results}, {"index", run.shard.index}, {"count", run.shard.count}});
  return "";
}

// Whether the folder holds a game's record.
bool HoldsRecords(const std::string& folder) {
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("game-", 0) == 0 && entry.path().extension() == ".jsonl") return true;
  }
  return false;
}

// Marks `folder` as `run`'s, under a lock: shards may start at once.
std::string MarkFolder(const std::string& folder, const FolderRun& run) {
  // Step 1. The mark, open and locked.
  const std::string path = folder + "/" + kRunMarkName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  std::string problem;
  if (::flock(fd, LOCK_EX) != 0) problem = "cannot lock " + path + ": " + std::strerror(errno);
  // Step 2. What it says (nothing when new), bounded: a mark is small.
  std::string text(size_t{1} << 20, '\0');
  const ssize_t got = problem.empty() ? ::pread(fd, text.data(), text.size(), 0) : 0;
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  nlohmann::json mark = nlohmann::json::parse(text, nullptr, false);
  if (text.empty()) mark = nullptr;
  if (problem.empty() && mark.is_discarded())
    problem = path + " is not a records folder's mark (JSON): pick another folder";
  // Step 3. The run claimed, and the mark rewritten with it.
  try {
    if (problem.empty()) problem = Claim(mark, run, HoldsRecords(folder));
  } catch (const nlohmann::json::exception&) {
    problem = path + " is not a records folder's mark: pick another folder";
  }
  if (problem.empty()) {
    const std::string written = mark.dump() + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, written.data(), written.size(), 0) != static_cast<ssize_t>(written.size()))
      problem = "cannot write " + path + ": " + std::strerror(errno);
  }
  ::close(fd);
  return problem;
}

}  // namespace

nlohmann::json FolderTournament(const nlohmann::json& header) {
  nlohmann::json tournament = header;
  for (const char* key : {"format", "version", "shard", "schedule"}) tournament.erase(key);
  if (tournament.contains("options") && tournament["options"].is_object())
    tournament["options"].erase("games");
  return tournament;
}

bool RecordsFolder::Open(const std::string& kept, const FolderRun& run, std::string& error) {
  assert(path_.empty());
  // Step 1. The folder asked for, made if need be, and this run's.
  if (!kept.empty()) {
    std::error_code failed;
    fs::create_directories(kept, failed);
    if (failed || !fs::is_directory(kept)) {
      error = "--records: cannot make the folder " + kept +
              (failed ? ": " + failed.message() : ": a file of that name exists");
      return false;
    }
    if (const std::string problem = MarkFolder(kept, run); !problem.empty()) {
      error = "--records " + kept + ": " + problem;
      return false;
    }
    path_ = kept;
    kept_ = true;
    return true;
  }
  // Step 2. Else a private one (mode 0700), unique to this run.
  std::error_code failed;
  const fs::path temporary = fs::temp_directory_path(failed);
  std::string pattern = (temporary / "curling-tournament-XXXXXX").string();
  if (failed || ::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the games' records in " + temporary.string() + ": " +
            (failed ? failed.message() : std::strerror(errno));
    return false;
  }
  path_ = pattern;
  return true;
}

RecordsFolder::~RecordsFolder() {
  if (kept_ || path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string RecordFileName(const GameKey& key) {
  return "game-" + std::to_string(key.pairing) + "-" + std::to_string(key.pair) + "-" +
         std::to_string(key.leg) + ".jsonl";
}

std::string RecordsFolder::PathOf(const GameKey& key) const {
  assert(!path_.empty());
  return path_ + "/" + RecordFileName(key);
}

void RecordsFolder::Done(const GameKey& key) const {
  if (kept_) return;
  std::error_code ignored;
  fs::remove(PathOf(key), ignored);
}

}  // namespace tournament
