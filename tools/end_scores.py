#!/usr/bin/env python3
"""Counts ends by the points of the team with the hammer, from tournament results.

    python3 tools/end_scores.py RESULTS.jsonl... > ai/end_scores.inc

Reads every "game" line of curling-tournament results files (only games played
out: reason "score" or "draw") and follows the hammer through each game: B has
it in the first end, after a scored end the team that did not score has it,
after a blank end it stays. Writes the counts of the hammer team's points,
from -8 (a steal of 8) to +8, as the C++ initialiser that curling-ai's win
table includes, with the command that made it. `make win-table` runs the
self-play and this script.
"""

import json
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


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
