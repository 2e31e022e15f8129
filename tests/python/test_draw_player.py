"""The example player: full games of both rule sets against players of the
tree, on either side, and the protocol as a person types it in a terminal."""

import os
import select
import subprocess
import sys
import tempfile
import unittest

from kit_support import DRAW_PLAYER, GREEDY, PLAYER, play_match, python_command
from record_rules import disagreements

import curlrules
import curlsim
from curlsim.player import shot_reply


def tee_draw(curl):
    shot = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, curl)
    return {"vx": shot.vx, "vy": shot.vy, "curl": curl}


def play(side, opponent, directory, *options):
    """A game of the draw player as team `side` against `opponent`; the record's lines."""
    draw = python_command(DRAW_PLAYER)
    players = (draw, opponent) if side == "A" else (opponent, draw)
    return play_match(*players, os.path.join(directory, "game.jsonl"), *options)


class FullGame(unittest.TestCase):
    def assert_played_out(self, lines, side, min_ends, stones_per_end):
        result = lines[-1]
        self.assertEqual(result["type"], "result")
        self.assertIn(result["reason"], ("score", "draw"), result)
        self.assertNotIn("failed", result)
        # Every stone it threw was the exact draw to the tee, curls alternating.
        shots = [line for line in lines if line["type"] == "shot" and line["team"] == side]
        ends = sum(1 for line in lines if line["type"] == "end")
        self.assertGreaterEqual(ends, min_ends)
        self.assertEqual(len(shots), stones_per_end * ends)
        for shot in shots:
            self.assertEqual(shot["sent"], tee_draw((shot["shot"] // 2) % 2), shot)

    def test_plays_a_whole_game_as_either_player(self):
        for side in ("A", "B"):
            with self.subTest(side=side), tempfile.TemporaryDirectory() as directory:
                self.assert_played_out(play(side, PLAYER, directory), side, 10, 8)

    def test_plays_mixed_doubles_as_either_player(self):
        for side in ("A", "B"):
            with self.subTest(side=side), tempfile.TemporaryDirectory() as directory:
                lines = play(side, GREEDY, directory, "--rules", "mixed-doubles", "--seed", "1")
                self.assert_played_out(lines, side, 8, 5)
                self.assertEqual(disagreements(lines)[0], [])

                # It places in the house, or takes its power play while behind.
                totals, power_plays, placements = {"A": 0, "B": 0}, 1, []
                for line in lines:
                    if line["type"] == "end":
                        totals = line["totals"]
                    elif line["type"] == "placement" and line["decider"] == side:
                        behind = totals[curlrules.other(side)] > totals[side]
                        placement = (line["placement"], line["side"])
                        placements.append(placement)
                        if behind and power_plays and line["end"] < 8:
                            self.assertEqual(placement, ("powerplay", "-"), line)
                            power_plays = 0
                        else:
                            self.assertEqual(placement, ("house", None), line)
                self.assertIn(("powerplay", "-"), placements)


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

    def test_mixed_doubles(self):
        player = Conversation(self)
        self.assertEqual(player.ask("ISREADY"), "READYOK")
        player.send("NEWGAME")
        self.assertEqual(player.ask("RULES mixed-doubles\n"), "RULESOK")
        # Its placement by the score so far and the power plays it has.
        for score, place, placement in [
                (None, "PLACE 0 1 1", "PLACEMENT house"),
                ("SCORE 1", "PLACE 1 1 1", "PLACEMENT house"),  # ahead, 1-0
                ("SCORE -2", "PLACE 2 1 0", "PLACEMENT powerplay -"),  # behind, 1-2
                ("SCORE -1", "PLACE 4 0 1", "PLACEMENT house"),  # none left
                ("SCORE 3", "PLACE 5 1 1", "PLACEMENT house")]:  # ahead, 4-3
            with self.subTest(place):
                if score:
                    player.send(score)
                self.assertEqual(player.ask(place), placement)
        # Its stones are 2 to 11 by shot_num, positioned stones in play.
        opening = curlrules.opening_stones("house")
        stones = " ".join(f"{x!r} {y!r}" for x, y in opening)
        for shot_num in (2, 5, 11):
            player.send(f"POSITION {stones}")
            player.send(f"SETSTATE {shot_num} 5 7 {shot_num % 2}")
            vx, vy, curl = player.ask("GO 100000 90000").split(" ")[1:]
            self.assertEqual({"vx": float(vx), "vy": float(vy), "curl": int(curl)},
                             tee_draw((shot_num // 2) % 2))
        player.send("GAMEOVER")
        self.assertEqual(player.exit_status(), 0)
        self.assertEqual(player.process.stderr.read(), b"")

    def test_rules_it_does_not_play(self):
        for rules in ("RULES doubles", "RULES", "RULES mixed-doubles standard"):
            with self.subTest(rules):
                player = Conversation(self)
                self.assertEqual(player.ask("ISREADY"), "READYOK")
                player.send(rules)
                self.assertEqual(player.exit_status(), 1)
                self.assertIn(f"rules not played by this player: {rules}".encode(),
                              player.process.stderr.read())
        # PLACE belongs to mixed doubles: in a standard game it is ignored.
        player = Conversation(self)
        player.send("PLACE 0 1 1")
        self.assertEqual(player.ask("ISREADY"), "READYOK")
        player.send("GAMEOVER")
        self.assertEqual(player.exit_status(), 0)
        self.assertIn(b"ignored 'PLACE 0 1 1': PLACE outside mixed doubles",
                      player.process.stderr.read())

    def test_a_reply_never_sends_another_curl(self):
        # int() would send 0.7 as 0, the other curl: only a curl of 0 or 1 goes out.
        for shot, reply in [((0.5, -2.25, 1), "BESTSHOT 0.5 -2.25 1"),
                            ((0.5, -2.25, 0.0), "BESTSHOT 0.5 -2.25 0"),
                            (curlsim.ShotVelocity(0.5, -2.25, 1), "BESTSHOT 0.5 -2.25 1")]:
            with self.subTest(shot=shot):
                self.assertEqual(shot_reply(shot), reply)
        for curl in (0.7, 2, 256, -1, "1"):
            with self.subTest(curl=curl):
                with self.assertRaises(ValueError) as refused:
                    shot_reply((0.5, -2.25, curl))
                self.assertIn(f"shot_reply: curl {curl!r} is not 0 or 1", str(refused.exception))

    def test_end_of_input_ends_the_player(self):
        player = Conversation(self)
        self.assertEqual(player.ask("ISREADY"), "READYOK")
        os.close(player.input)
        player.input = None
        self.assertEqual(player.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
