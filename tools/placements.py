#!/usr/bin/env python3
"""How mixed doubles players place their stones, and what their power plays are worth.

    python3 tools/placements.py RECORDS_DIR... [--player TEXT]

Reads the game records in the folders given (curling-match --record, or
curling-tournament --records) and prints, for each player (its command line
as the records give it, or only those containing TEXT): how often, deciding
an end, it took the house, the guard or its power play; and its points in
the ends where it held the hammer, with a power play and without one (the
end's points from the hammer's view: a steal counts against it), with the
mean's 95% interval. Games not played out are left out. Exit status 2 for
bad usage or a file that is not a record (named, with its line).
"""

import math
import os
import sys
from collections import defaultdict

import json_lines
from end_scores import not_a_record, placements_by_end, read_mixed_doubles_game


def records(folders):
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            if name.endswith(".jsonl"):
                yield os.path.join(folder, name)


def mean_interval(values):
    n = len(values)
    if n == 0:
        return "no ends"
    mean = sum(values) / n
    if n < 2:
        return "%+.2f (1 end)" % mean
    var = sum((v - mean) ** 2 for v in values) / (n - 1)
    half = 1.96 * math.sqrt(var / n)
    return "%+.2f [%+.2f, %+.2f] over %d ends" % (mean, mean - half, mean + half, n)


def main(argv):
    player_filter = None
    if "--player" in argv:
        at = argv.index("--player")
        if at + 1 >= len(argv):
            return usage()
        player_filter = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
    if not argv:
        return usage()
    choices = defaultdict(lambda: defaultdict(int))
    hammer_points = defaultdict(lambda: {"powerplay": [], "other": []})
    games = 0
    for path in records(argv):
        game = read_mixed_doubles_game(path)
        if game is None:
            continue
        placements = placements_by_end(game)
        games += 1
        try:
            players = game.players
            points = game.result["points"]
            for end, (a, b) in enumerate(zip(points["A"], points["B"])):
                placement = placements[end]
                choices[players[placement["decider"]]][placement["placement"]] += 1
                hammer = placement["hammer"]
                mine = (a - b) if hammer == "A" else (b - a)
                kind = "powerplay" if placement["placement"] == "powerplay" else "other"
                hammer_points[players[hammer]][kind].append(mine)
        except KeyError as error:  # an end without its placement line
            raise not_a_record(path, error) from None
    if games == 0:
        sys.exit("placements.py: no finished mixed doubles games in " + " ".join(argv))
    print("%d mixed doubles games" % games)
    for player in sorted(set(choices) | set(hammer_points)):
        if player_filter and player_filter not in player:
            continue
        made = choices[player]
        total = sum(made.values())
        print(player)
        if total:
            print("  deciding %d ends: house %.1f%%, guard %.1f%%, power play %.1f%%" % (
                total, 100.0 * made["house"] / total, 100.0 * made["guard"] / total,
                100.0 * made["powerplay"] / total))
        print("  points with the hammer and a power play: " +
              mean_interval(hammer_points[player]["powerplay"]))
        print("  points with the hammer, no power play:   " +
              mean_interval(hammer_points[player]["other"]))


def usage():
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (OSError, json_lines.BadLine) as error:
        print(f"placements.py: {error}", file=sys.stderr)
        sys.exit(2)
