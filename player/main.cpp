// curling-player: the referee writes messages to standard input, the player
// answers on standard output. It reads no files and takes no arguments but
// --help and --version, which it answers without reading its input.
#include <cstdio>
#include <cstring>

#include "curlsim/version.h"
#include "player/command_loop.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "A curling player: a referee writes messages to its standard input, and it answers\n"
        "each GO with a shot on standard output.\n"
        "Usage: curling-player [--help | --version]\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("curling-player %s\n", CURLSIM_VERSION_STRING);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "curling-player: takes no arguments but --help and --version\n");
    return 2;
  }
  return player::RunCommandLoop();
}
