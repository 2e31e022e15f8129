#!/usr/bin/env python3
"""Samples situations for a suite from the records of real games.

    python3 tools/sample_situations.py [--count N] [--seed S] RECORD.jsonl... > SUITE.jsonl

Reads match records of the standard game (formats 1 to 4), collects every
position before a shot of a regulation end (the stones after the shot before,
the score before the end, the end's hammer and both clocks then), and writes
COUNT of them as situations, one JSON object a line, in the order the records
and shots came. The choice is varied on purpose: a quarter from crowded houses
(four stones or more in the house) before the last four stones, a quarter from
the last end with the hammer down two (or more) if the records have such, and
the rest spread evenly over the ends. The same records and seed make the same
suite. Exit status 2 for a file that is not a record or too few positions.
"""

import argparse
import json
import random
import sys

import json_lines

TEE = (2.375, 4.88)
IN_HOUSE = 1.975 ** 2  # the outer ring plus a stone's radius, squared
FAR_HOG_LIMIT = 11.281 + 0.145  # a situation's stones lie no further out


def in_house(stone):
    x, y = stone
    return (x, y) != (0, 0) and (x - TEE[0]) ** 2 + (y - TEE[1]) ** 2 < IN_HOUSE


def positions(path):
    """Every position before a shot of a regulation end of one record;
    ValueError naming the file (and the line) for one that is not such a
    record."""
    game = json_lines.read_record(path)
    if game.rules != "standard":
        raise ValueError(f"{path}: not a record of the standard game")
    options = game.options
    ends = options["ends"]
    names = game.names  # before format 3, the command lines
    title = f"{names['A'].rsplit('/', 1)[-1]} v {names['B'].rsplit('/', 1)[-1]}"

    clocks = {"A": options["time_ms"], "B": options["time_ms"]}
    score = {"A": 0, "B": 0}
    hammer = "B"
    stones = [[0, 0]] * 16
    found = []
    for _, line in game.lines[1:]:
        if line["type"] == "shot":
            if line["end"] >= ends:
                break  # extra ends are not sampled: a situation's end is a regulation end
            if line["shot"] == 0:
                stones = [[0, 0]] * 16
            # A stone back beyond the far hog line is rare, and no situation.
            if all(y <= FAR_HOG_LIMIT for _, y in stones):
                found.append({"game": title, "ends": ends, "end": line["end"],
                              "shot": line["shot"], "score": dict(score), "hammer": hammer,
                              "clock_ms": dict(clocks), "stones": stones})
            clocks[line["team"]] -= line["time_ms"]
            stones = line["stones"]
        elif line["type"] == "end":
            score = dict(line["totals"])
            hammer = line["next_hammer"]
            clocks = dict(line["clock_ms"])
    return found


def situation(p):
    crowd = sum(1 for s in p["stones"] if in_house(s))
    name = (f"{p['game']}, end {p['end'] + 1} stone {p['shot'] + 1}: "
            f"A {p['score']['A']} B {p['score']['B']}, hammer {p['hammer']}, "
            f"{crowd} in the house")
    return {"name": name, "rules": "standard", "end": p["end"], "score": p["score"],
            "hammer": p["hammer"],
            "clock_ms": {t: max(1, c) for t, c in p["clock_ms"].items()},
            "shot": p["shot"], "stones": p["stones"]}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("records", nargs="+", metavar="RECORD")
    parser.add_argument("--count", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    try:
        found = [p for path in args.records for p in positions(path)]
    except ValueError as error:
        print(f"sample_situations: {error}", file=sys.stderr)
        return 2
    if len(found) < args.count:
        print(f"sample_situations: {len(found)} positions, fewer than {args.count}",
              file=sys.stderr)
        return 2
    rng = random.Random(args.seed)
    chosen = set()

    def take(pool, n):
        pool = [i for i in pool if i not in chosen]
        chosen.update(rng.sample(pool, min(n, len(pool))))

    indices = range(len(found))
    crowded = [i for i in indices
               if found[i]["shot"] >= 12 and sum(map(in_house, found[i]["stones"])) >= 4]
    down_two = [i for i in indices
                if found[i]["end"] == found[i]["ends"] - 1
                and found[i]["score"][found[i]["hammer"]] + 2
                <= found[i]["score"]["B" if found[i]["hammer"] == "A" else "A"]]
    take(crowded, args.count // 4)
    take(down_two, args.count // 4)
    # The rest spread over the ends: one end after another, a position each.
    by_end = {}
    for i in indices:
        by_end.setdefault(found[i]["end"], []).append(i)
    while len(chosen) < args.count:
        for end in sorted(by_end):
            if len(chosen) < args.count:
                take(by_end[end], 1)
    for i in sorted(chosen):
        print(json.dumps(situation(found[i]), separators=(",", ":")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
