/* A complete curling player in C: it draws every stone to the tee, its curl
 * alternating from one of its stones to the next.
 *
 * Build against an installed copy (cmake --install build --prefix $HOME/.local):
 *   export PKG_CONFIG_PATH=$HOME/.local/lib/pkgconfig
 *   cc -std=c11 draw_player.c $(pkg-config --cflags --libs curlsim) \
 *      -Wl,-rpath,$HOME/.local/lib -o draw_player
 * or with CMake: find_package(curlsim) and link curlsim::curlsim.
 * Play:
 *   ./build/bin/curling-match ./draw_player ./build/bin/curling-player
 *
 * Each read of standard input is one message, without a line end; each reply
 * is one write, without a line end. */
#include <curlsim/simulator.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void reply(const char* text) {
  if (write(STDOUT_FILENO, text, strlen(text)) < 0) _exit(1);
}

int main(void) {
  char message[1025];
  int shot_num = 0;
  for (;;) {
    /* One read, one message; a zero byte ends the text. */
    const ssize_t got = read(STDIN_FILENO, message, sizeof message - 1);
    if (got <= 0) return 0; /* the referee closed our input */
    message[got] = '\0';

    if (strncmp(message, "ISREADY", 7) == 0) {
      reply("READYOK");
    } else if (strncmp(message, "SETSTATE", 8) == 0) {
      sscanf(message + 8, "%d", &shot_num); /* the index of the stone we throw next */
    } else if (strncmp(message, "GO", 2) == 0) {
      /* Our stones are shot_num, shot_num - 2, ...: alternate the curl. */
      const ShotTarget tee = {2.375f, 4.88f, (uint8_t)((shot_num / 2) % 2)};
      ShotVelocity v;
      char text[96];
      CreateShot(tee, &v);
      /* %.9g reads back as exactly the same float; curl is a byte: print it as a number. */
      snprintf(text, sizeof text, "BESTSHOT %.9g %.9g %d", (double)v.vx, (double)v.vy, (int)v.curl);
      reply(text);
    } else if (strncmp(message, "GAMEOVER", 8) == 0) {
      return 0;
    }
    /* NEWGAME, POSITION, SCORE and TOTALSCORE: nothing to keep for a draw. */
  }
}
