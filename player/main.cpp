// curling-player: the referee writes messages to standard input, the player
// answers on standard output. It takes no arguments and reads no files.
#include "player/command_loop.h"

int main() { return RunCommandLoop(); }
