"""The example player: full games against the bundled player, on either side,
and the protocol as a person types it in a terminal."""

import os
import select
import subprocess
import sys
import tempfile
import unittest

from kit_support import DRAW_PLAYER, PLAYER, play_match, python_command

import curlsim


def tee_draw(curl):
    shot = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, curl)
    return {"vx": shot.vx, "vy": shot.vy, "curl": curl}


class FullGame(unittest.TestCase):
    def test_plays_a_whole_game_as_either_player(self):
        for side in ("A", "B"):
            with self.subTest(side=side), tempfile.TemporaryDirectory() as directory:
                draw = python_command(DRAW_PLAYER)
                players = (draw, PLAYER) if side == "A" else (PLAYER, draw)
                lines = play_match(*players, os.path.join(directory, "game.jsonl"))
                result = lines[-1]
                self.assertEqual(result["type"], "result")
                self.assertIn(result["reason"], ("score", "draw"), result)

                # Every stone it threw was the exact draw to the tee, curls alternating.
                shots = [line for line in lines if line["type"] == "shot" and line["team"] == side]
                ends = sum(1 for line in lines if line["type"] == "end")
                self.assertGreaterEqual(ends, 10)
                self.assertEqual(len(shots), 8 * ends)
                for shot in shots:
                    self.assertEqual(shot["sent"], tee_draw((shot["shot"] // 2) % 2), shot)


class Conversation:
    """The draw player on a packet-mode pipe, one message per write."""

    def __init__(self, test):
        read_end, self.input = os.pipe2(os.O_DIRECT)
        self.process = subprocess.Popen([sys.executable, DRAW_PLAYER], stdin=read_end,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(read_end)
        test.addCleanup(self.close)

    def send(self, message):
        os.write(self.input, message.encode("ascii"))

    def ask(self, message, timeout=10):
        self.send(message)
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise AssertionError(f"no reply to {message!r} within {timeout} s")
        return os.read(self.process.stdout.fileno(), 4096).decode("ascii")

    def exit_status(self, timeout=10):
        return self.process.wait(timeout)

    def close(self):
        if self.input is not None:
            os.close(self.input)
            self.input = None
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class Protocol(unittest.TestCase):
    def test_messages_with_and_without_a_line_end(self):
        for line_end in ("", "\n", "\r\n"):
            with self.subTest(line_end=repr(line_end)):
                player = Conversation(self)
                self.assertEqual(player.ask("ISREADY" + line_end), "READYOK")
                player.send("NEWGAME" + line_end)
                for shot_num in (1, 2, 4, 7):
                    stones = " ".join(["2.375 4.88"] * shot_num + ["0 0"] * (16 - shot_num))
                    player.send(f"POSITION {stones}{line_end}")
                    player.send(f"SETSTATE {shot_num} 3 9 {shot_num % 2}{line_end}")
                    reply = player.ask(f"GO 100000 90000{line_end}").split(" ")
                    self.assertEqual(reply[0], "BESTSHOT")
                    self.assertEqual(len(reply), 4, reply)
                    vx, vy, curl = float(reply[1]), float(reply[2]), int(reply[3])
                    self.assertEqual({"vx": vx, "vy": vy, "curl": curl},
                                     tee_draw((shot_num // 2) % 2))
                player.send("SCORE -2" + line_end)
                player.send("TOTALSCORE 3 5" + line_end)
                player.send("GAMEOVER" + line_end)
                self.assertEqual(player.exit_status(), 0)
                self.assertEqual(player.process.stderr.read(), b"")

    def test_end_of_input_ends_the_player(self):
        player = Conversation(self)
        self.assertEqual(player.ask("ISREADY"), "READYOK")
        os.close(player.input)
        player.input = None
        self.assertEqual(player.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
