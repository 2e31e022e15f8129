#!/usr/bin/env python3
"""Counts ends by the points of the team with the hammer, from tournament results.

    python3 tools/end_scores.py RESULTS.jsonl... > ai/end_scores.inc
    python3 tools/end_scores.py --mixed-doubles RECORDS_DIR... > ai/end_scores_mixed_doubles.inc

Reads every "game" line of curling-tournament results files (only games played
out: reason "score" or "draw") and follows the hammer through each game: B has
it in the first end, after a scored end the team that did not score has it,
after a blank end it stays. Writes the counts of the hammer team's points,
from -8 (a steal of 8) to +8, as the C++ initialiser that curling-ai's win
table includes, with the command that made it. `make win-table` runs the
self-play and this script.

With --mixed-doubles it reads the game records in the folders given (a
mixed doubles game's record says, end by end, which team held the hammer and
whether it was a power play) and writes two rows of counts: the ends without
a power play, then the ends with one. `make win-table-mixed-doubles` runs
that self-play and this script.

Exit status: 0 with the counts written; 1 when no game was played out; 2 for
bad usage or a file that is not a results file or a record (the file and
line named).
"""

import os
import sys

import json_lines

MAX_POINTS = 8


def main(paths):
    counts = [0] * (2 * MAX_POINTS + 1)
    games = 0
    for path in paths:
        for number, game in json_lines.read(path):
            if not isinstance(game, dict) or game.get("type") != "game" \
                    or game.get("reason") not in ("score", "draw"):
                continue
            games += 1
            try:
                hammer = "B"
                for a, b in zip(game["points"]["A"], game["points"]["B"]):
                    mine, theirs = (a, b) if hammer == "A" else (b, a)
                    points = max(-MAX_POINTS, min(MAX_POINTS, mine - theirs))
                    counts[points + MAX_POINTS] += 1
                    if a != b:
                        hammer = "B" if a > b else "A"
            except (KeyError, TypeError) as error:
                raise json_lines.BadLine(f"{path}: line {number} is not a game line "
                                         f"({json_lines.shown(error)})") from None
    if games == 0:
        sys.exit("end_scores.py: no finished games in " + " ".join(paths))
    print("// Ends by the hammer team's points, -8 to +8: %d ends of %d games." % (sum(counts), games))
    print("// Made by `make win-table`: curling-ai's self-play, then tools/end_scores.py %s."
          % " ".join(p.split("/")[-1] for p in paths))
    print(", ".join(str(c) for c in counts))


def read_record(path):
    """The record of one game (a curlsim.record.Record), or None for a game
    that was not played out; BadLine naming the file and line for a file that
    is not a record."""
    game = json_lines.read_record(path)
    if game.result is None or game.result["reason"] not in ("score", "draw"):
        return None
    return game


def not_a_record(path, error):
    """BadLine for a record without the lines its game needs."""
    return json_lines.BadLine(f"{path}: not a record of a played-out game "
                              f"({json_lines.shown(error)})")


def read_mixed_doubles_game(path):
    """A played-out mixed doubles game's record, as read_record gives it, or None."""
    game = read_record(path)
    return game if game is not None and game.rules == "mixed-doubles" else None


def placements_by_end(game):
    """The placement lines of a mixed doubles game's record, by end."""
    return {placement["end"]: placement for placement in game.placements}


def main_mixed_doubles(folders):
    counts = [[0] * (2 * MAX_POINTS + 1) for _ in range(2)]
    games = 0
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".jsonl"):
                continue
            path = os.path.join(folder, name)
            game = read_mixed_doubles_game(path)
            if game is None:
                continue
            placements = placements_by_end(game)
            games += 1
            try:
                points = game.result["points"]
                for end, (a, b) in enumerate(zip(points["A"], points["B"])):
                    placement = placements[end]
                    mine, theirs = (a, b) if placement["hammer"] == "A" else (b, a)
                    power_play = 1 if placement["placement"] == "powerplay" else 0
                    counts[power_play][max(-MAX_POINTS, min(MAX_POINTS, mine - theirs))
                                       + MAX_POINTS] += 1
            except KeyError as error:  # an end without its placement line
                raise not_a_record(path, error) from None
    if games == 0:
        sys.exit("end_scores.py: no finished games in " + " ".join(folders))
    print("// Mixed doubles ends by the hammer team's points, -8 to +8: %d ends without a power play,"
          % sum(counts[0]))
    print("// then %d with one, of %d games. Made by `make win-table-mixed-doubles`: curling-ai's"
          % (sum(counts[1]), games))
    print("// self-play, then tools/end_scores.py --mixed-doubles %s."
          % " ".join(f.rstrip("/").split("/")[-1] for f in folders))
    print(",\n".join("{" + ", ".join(str(c) for c in row) + "}" for row in counts))


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1:] == ["--mixed-doubles"]:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        if sys.argv[1] == "--mixed-doubles":
            main_mixed_doubles(sys.argv[2:])
        else:
            main(sys.argv[1:])
    except (OSError, json_lines.BadLine) as error:
        print(f"end_scores.py: {error}", file=sys.stderr)
        sys.exit(2)
