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
"""

import json
import os
import sys

MAX_POINTS = 8


def main(paths):
    counts = [0] * (2 * MAX_POINTS + 1)
    games = 0
    for path in paths:
        with open(path) as f:
            for line in f:
                line = line.strip()
                if not line:
                    continue
                game = json.loads(line)
                if game.get("type") != "game" or game.get("reason") not in ("score", "draw"):
                    continue
                games += 1
                hammer = "B"
                for a, b in zip(game["points"]["A"], game["points"]["B"]):
                    mine, theirs = (a, b) if hammer == "A" else (b, a)
                    points = max(-MAX_POINTS, min(MAX_POINTS, mine - theirs))
                    counts[points + MAX_POINTS] += 1
                    if a != b:
                        hammer = "B" if a > b else "A"
    if games == 0:
        sys.exit("end_scores.py: no finished games in " + " ".join(paths))
    print("// Ends by the hammer team's points, -8 to +8: %d ends of %d games." % (sum(counts), games))
    print("// Made by `make win-table`: curling-ai's self-play, then tools/end_scores.py %s."
          % " ".join(p.split("/")[-1] for p in paths))
    print(", ".join(str(c) for c in counts))


def read_record(path):
    """The match line, the placement lines by end and the result of one game
    record, or None for a game that was not played out."""
    match, placements, result = None, {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            entry = json.loads(line)
            kind = entry.get("type")
            if kind == "match":
                match = entry
            elif kind == "placement":
                placements[entry["end"]] = entry
            elif kind == "result":
                result = entry
    if match is None or result is None or result.get("reason") not in ("score", "draw"):
        return None
    return match, placements, result


def main_mixed_doubles(folders):
    counts = [[0] * (2 * MAX_POINTS + 1) for _ in range(2)]
    games = 0
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".jsonl"):
                continue
            game = read_record(os.path.join(folder, name))
            if game is None or game[0]["options"].get("rules") != "mixed-doubles":
                continue
            _, placements, result = game
            games += 1
            points = result["points"]
            for end, (a, b) in enumerate(zip(points["A"], points["B"])):
                placement = placements[end]
                mine, theirs = (a, b) if placement["hammer"] == "A" else (b, a)
                power_play = 1 if placement["placement"] == "powerplay" else 0
                counts[power_play][max(-MAX_POINTS, min(MAX_POINTS, mine - theirs)) + MAX_POINTS] += 1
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
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--mixed-doubles":
        if len(sys.argv) < 3:
            sys.exit(__doc__)
        main_mixed_doubles(sys.argv[2:])
    else:
        main(sys.argv[1:])
