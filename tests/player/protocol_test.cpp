// The built player as the referee sees it: bytes in through a packet-mode
// pipe (one write, one read), bytes out, exit code.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/packet_process.h"

namespace player {

namespace {

// Both paths come from preprocessor definitions given to this test's compile.
const std::string kPlayer = PLAYER_PATH;
const std::string kFakeLibrary = FAKE_LIBRARY_DIR;

// The env vector is taken by value, so appending LD_LIBRARY_PATH leaves the caller's list alone
// and points the dynamic loader at the fake simulator library.
packet::Finished RunWithFake(const std::vector<std::string>& messages,
                             std::vector<std::pair<std::string, std::string>> env = {}) {
  env.emplace_back("LD_LIBRARY_PATH", kFakeLibrary);
  return packet::Run({kPlayer}, messages, env);
}

TEST(Protocol, RepliesExitCodesAndEcho) {
  struct Case {
    const char* what;
    std::vector<std::string> messages;
    std::string out, err;
    int exit_code;
  };
  // Seven command bytes plus 1017 spaces fill a 1024-byte read exactly, and the trailing spaces
  // are still accepted.
  const std::string padded_isready = "ISREADY" + std::string(1024 - 7, ' ');
  // Replies carry no line end between them, and one newline follows the output at GAMEOVER. A
  // rejected read is echoed to standard error with a newline and ends the run with code 1, and end
  // of input echoes as an empty message. Each read is one message, so a second line or a second
  // half is handled alone.
  const Case cases[] = {
      {"ready, then game over", {"ISREADY", "GAMEOVER"}, "READYOK\n", "", 0},
      {"end of input", {}, "", "\n", 1},
      {"white space only", {" \t "}, "", " \t \n", 1},
      {"lower case", {"isready"}, "", "isready\n", 1},
      {"longer token", {"ISREADY2"}, "", "ISREADY2\n", 1},
      {"message with its own line end", {"HELLO\n"}, "", "HELLO\n\n", 1},
      {"one read, two lines: only the first acts", {"ISREADY\nGO 10 10"}, "READYOK", "\n", 1},
      {"nothing before the first reply, quiet commands",
       {"NEWGAME", "TOTALSCORE 3 4", "SCORE 1", "ISREADY", "GAMEOVER"},
       "READYOK\n",
       "",
       0},
      {"a command split over two reads", {"SETSTATE 0 0", " 9 0"}, "", " 9 0\n", 1},
      {"a read that fills the whole buffer", {padded_isready, "GAMEOVER"}, "READYOK\n", "", 0},
      {"opening shots take curls 1, 1, 0",
       {"SETSTATE 0 0 9 0", "GO 1 2", "ISREADY", "GO 1 2", "NEWGAME", "GO 1 2", "GAMEOVER"},
       "BESTSHOT 2.375 7 1READYOKBESTSHOT 2.375 7 1BESTSHOT 2.375 7 0\n",
       "",
       0},
  };
  for (const Case& c : cases) {
    const packet::Finished f = RunWithFake(c.messages);
    EXPECT_EQ(f.out, c.out) << c.what;
    EXPECT_EQ(f.err, c.err) << c.what;
    EXPECT_EQ(f.exit_code, c.exit_code) << c.what;
  }
}

TEST(Protocol, VelocityIsWrittenInTheDefaultStreamFormat) {
  const packet::Finished f =
      RunWithFake({"SETSTATE 0 0 9 0", "GO 0 0", "GAMEOVER"},
                  {{"FAKE_CURLSIM_VX", "0.1234567"}, {"FAKE_CURLSIM_VY", "0.00001"}});
  // Six significant digits, as an ostream prints by default: 0.1234567 becomes 0.123457 and
  // 0.00001 becomes 1e-05.
  EXPECT_EQ(f.out, "BESTSHOT 0.123457 1e-05 1\n");
}

TEST(Protocol, FailedValuesLeaveTheirFieldsAndTheLaterOnes) {
  // The log name carries the pid and any old file is removed first, so a stale log cannot pass the
  // test.
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("player_state_" + std::to_string(::getpid()));
  std::filesystem::remove(log);
  std::string position = "POSITION";
  for (int i = 0; i < 31; ++i) position += " " + std::to_string(i + 1);
  // Trace: the 31 values fill stones 0 to 30, and 1e39 overflows a float, so the second POSITION
  // changes nothing. SCORE -2 lands in end 2, which was set just before. SETSTATE 5 x 1 1 sets
  // shot_num to 5 and x stops the rest. SETSTATE 3 99999999999 0 0 sets shot_num to 3, then the
  // overflow keeps current_end 2, last_end 7 and turn_flag 0.
  const packet::Finished f =
      RunWithFake({position, "POSITION 1e39 8", "SETSTATE 1 2 7 2", "SCORE -2", "SETSTATE 5 x 1 1",
                   "SETSTATE 3 99999999999 0 0", "GO 0 0", "GAMEOVER"},
                  {{"FAKE_CURLSIM_LOG", log.string()}});
  EXPECT_EQ(f.exit_code, 0);
  std::ifstream in(log);
  std::string first;
  // The fake writes one line per simulated state: four integers, ten end scores, then 32 stone
  // coordinates.
  ASSERT_TRUE(std::getline(in, first)) << "the decision simulated nothing";
  std::filesystem::remove(log);
  std::istringstream fields(first);
  int shot_num, current_end, last_end, turn_flag;
  fields >> shot_num >> current_end >> last_end >> turn_flag;
  EXPECT_EQ(shot_num, 3);
  EXPECT_EQ(current_end, 2);
  EXPECT_EQ(last_end, 7);
  EXPECT_EQ(turn_flag, 0);  // 2 is no bool; unset starts at 0
  int scores[10];
  for (int& s : scores) fields >> s;
  EXPECT_EQ(scores[2], -2);
  EXPECT_EQ(scores[0] + scores[1] + scores[3], 0);
  float stones[32];
  for (float& s : stones) fields >> s;
  for (int i = 0; i < 31; ++i) EXPECT_EQ(stones[i], float(i + 1));
  EXPECT_EQ(stones[31], 0.0f);
}

TEST(Protocol, RealLibraryAnswersASearchedShot) {
  std::string position = "POSITION 2.375 4.88 2.9 6.5";
  for (int i = 2; i < 16; ++i) position += " 0 0";
  // Without the override the player loads its real library, so only the reply's shape is checked,
  // since the searched shot is not fixed.
  const packet::Finished f = packet::Run(
      {kPlayer},
      {"ISREADY", "NEWGAME", position, "SETSTATE 2 0 9 0", "GO 300000 300000", "GAMEOVER"});
  EXPECT_EQ(f.exit_code, 0);
  EXPECT_TRUE(
      std::regex_match(f.out, std::regex("READYOKBESTSHOT -?[0-9.e+-]+ -?[0-9.e+-]+ [01]\n")))
      << f.out;
}

TEST(Protocol, PlayerWithoutItsLibraryDoesNotStart) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lonely_player_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::copy_file(kPlayer, dir / "bin" / "curling-player",
                             std::filesystem::copy_options::overwrite_existing);
  // The copy has no library beside it, so the dynamic loader stops it with exit code 127 before it
  // writes anything.
  const packet::Finished f = packet::Run({(dir / "bin" / "curling-player").string()}, {"ISREADY"});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(f.exit_code, 127);
  EXPECT_EQ(f.out, "");
  EXPECT_NE(f.err.find("libcurlsim.so"), std::string::npos) << f.err;
}

}  // namespace

}  // namespace player
