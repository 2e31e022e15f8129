/*
 * Runs a game's curling-match as a child process and tracks it through one GameProcess. StartGame
 * sets its pid and output pipe and clears what an earlier game left in it. ReadOutput and HasEnded
 * are polled while it runs. ReapGame finishes it: it drains the pipe only once the child is known
 * to have ended, then closes the pipe, reaps the child and leaves pid and output at -1.
 */
#include "tournament/game_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>

#include "process/spawn.h"
#include "seeds/secret_handover.h"

namespace tournament {

bool StartGame(const std::vector<std::string>& argv, GameProcess& game, std::string& error) {
  const seeds::SecretHandOver hand_over(game.secret);
  const auto child = process::Spawn(argv, process::Input::kInherited, error);
  if (!child) return false;
  game.pid = child->pid;
  game.output = child->output;
  game.text.clear();
  game.overflowed = false;
  game.ended.reset();
  return true;
}

void StopGame(const GameProcess& game) {
  if (game.pid > 0 && !game.ended) ::kill(game.pid, SIGTERM);
}

bool ReadOutput(GameProcess& game) {
  assert(game.output >= 0);
  char chunk[4096];
  ssize_t got;
  do {
    got = ::read(game.output, chunk, sizeof chunk);
  } while (got < 0 && errno == EINTR);
  // EAGAIN only comes once ReapGame has made the pipe non-blocking, and it means nothing is ready
  // yet, not the end. A read of 0 (the end) or any other error returns false.
  if (got < 0 && errno == EAGAIN) return true;
  if (got <= 0) return false;
  const size_t room = kMaxGameOutputBytes - game.text.size();
  // With 10 bytes of room left and 4096 read, 10 are kept and overflowed is set; room never goes
  // below 0 because text never grows past the bound.
  game.text.append(chunk, std::min(room, static_cast<size_t>(got)));
  if (static_cast<size_t>(got) > room) game.overflowed = true;
  return true;
}

bool HasEnded(GameProcess& game) {
  if (game.ended) return true;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(game.pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != game.pid) return false;
  game.ended = status;
  return true;
}

int ReapGame(GameProcess& game) {
  // Step 1. After curling-match: what it wrote is in the pipe already; take
  // it without waiting for whatever else holds the pipe, and no more than
  // the bound.
  if (game.ended && game.output >= 0) {
    ::fcntl(game.output, F_SETFL, ::fcntl(game.output, F_GETFL) | O_NONBLOCK);
    while (!game.overflowed) {
      const size_t before = game.text.size();
      // Stops at the pipe's end or when a read adds nothing: EAGAIN, or every byte dropped past
      // the bound.
      if (!ReadOutput(game) || game.text.size() == before) break;
    }
  }
  if (game.output >= 0) ::close(game.output);
  game.output = -1;
  // Step 2. curling-match reaped, if it was not yet.
  if (!game.ended) {
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(game.pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    game.ended = status;
  }
  game.pid = -1;
  return *game.ended;
}

}  // namespace tournament
