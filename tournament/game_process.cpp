#include "tournament/game_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "process/spawn.h"

namespace referee::tournament {

bool StartGame(const std::vector<std::string>& argv, GameProcess& game, std::string& error) {
  const auto child = process::Spawn(argv, process::Input::kInherited, error);
  if (!child) return false;
  game.pid = child->pid;
  game.output = child->output;
  game.text.clear();
  return true;
}

void StopGame(const GameProcess& game) {
  if (game.pid > 0) ::kill(game.pid, SIGTERM);
}

int ReapGame(GameProcess& game) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(game.pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (game.output >= 0) ::close(game.output);
  game.output = -1;
  game.pid = -1;
  return status;
}

}  // namespace referee::tournament
