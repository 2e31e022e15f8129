#!/usr/bin/env python3
"""Replays a match record through libcurlsim.so and checks every shot.

    python3 tools/replay.py RECORD.jsonl

Each end starts from an empty position, or in mixed doubles from the stones
of its "placement" line (the two positioned stones; stones 2 to 11 are then
delivered); a game started from a situation (the match line's "start")
starts at its end and shot, from its stones. Every "shot" line's "played" velocity
is played with error 0 (no random generator is needed: the record holds the
velocity after the execution error); a "void" shot (one that broke the free
guard zone) puts back the position before the shot, without the thrown stone.
After each shot the 16 positions must equal the record's "stones" exactly, as
float32 values.

From format 4 the record says how its shots' seeds were made, and each is
checked (see shot_seeds.py): a public game's, on its shot line, against its
game seed; a secret game's, given when the game is over in its secret line,
against its secret (a game cut short before that line has no seeds to
check). Each shot's "played" velocity must then be the one the library makes
of its "sent" velocity with the game's noise and the shot's seed.

Exit status: 0 when the whole record replays exactly; 1 at the first shot
whose seed or stones differ (named, with the stones and the distance); 2 for
a file that cannot be read or is not a match record.
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
import curlrules  # noqa: E402
import curlsim  # noqa: E402
from curlsim import record  # noqa: E402
from curlsim.record import shown  # noqa: E402
import shot_seeds  # noqa: E402

class NotARecord(Exception):
    """The file cannot be read as a match record; the message says why."""


def float32(value):
    """value rounded to float32, as the library stores it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def number(line_number, value, what):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise NotARecord(f"line {line_number}: {what} is not a number")
    return value


class Seeds:
    """How a record of format 4 made its shots' seeds: public from `seed`, or
    secret, with the secret and the seeds of its secret line once read."""

    def __init__(self, derivation, seed=None, noise=0.0):
        self.derivation, self.seed, self.noise = derivation, seed, noise
        self.secret, self.listed = None, None


def read_seeds(options):
    """The Seeds of a format 4 match line's options."""
    derivation, seed = options.get("shot_seeds"), options.get("seed")
    noise = number(1, options.get("noise"), "\"noise\"")
    if derivation == "public" and isinstance(seed, int) and not isinstance(seed, bool) \
            and 0 <= seed < 1 << 64:
        return Seeds(derivation, seed, noise)
    if derivation == "secret" and seed is None:
        return Seeds(derivation, noise=noise)
    raise NotARecord("line 1: \"shot_seeds\" is neither \"public\" with a \"seed\" from 0 to "
                     "2**64 - 1 nor \"secret\" without one")


def read_secret_line(line_number, entry, seeds):
    """Keeps the secret and the seeds of a secret game's secret line."""
    try:
        secret = bytes.fromhex(entry["secret"])
        listed = list(entry["seeds"])
    except (KeyError, TypeError, ValueError) as error:
        raise NotARecord(f"line {line_number} is not a secret line ({shown(error)})") from None
    if seeds is None or seeds.derivation != "secret" or seeds.secret is not None \
            or len(secret) != 16:
        raise NotARecord(f"line {line_number}: a secret line where none was due, or a secret "
                         "that is not 32 hex digits")
    seeds.secret, seeds.listed = secret, listed


def read_record(path):
    """(rules, the shot and placement lines in order, the start, the Seeds or
    None before format 4, whether the match line gives its format) of the
    record read by curlsim.record, which checks each line's fields."""
    try:
        game = record.read(path)
    except record.RecordError as error:
        raise NotARecord(error.reason) from None
    start = parse_start(game.start)
    seeds = read_seeds(game.options) if game.format >= record.SHOT_SEEDS_FORMAT else None
    shots = []
    for line_number, entry in game.lines[1:]:
        if entry["type"] in ("shot", "placement"):
            shots.append((line_number, entry))
        elif entry["type"] == "secret":
            read_secret_line(line_number, entry, seeds)
    return game.rules, shots, start, seeds, "format" in game.match


def parse_start(start):
    """(end, shot, stones) of the situation a game started from, or None."""
    if start is None:
        return None
    try:
        stones = [(float32(number(1, x, "a stone's x")), float32(number(1, y, "a stone's y")))
                  for x, y in start["stones"]]
        end, shot = start["end"], start["shot"]
    except (KeyError, TypeError, ValueError) as error:
        raise NotARecord(f"line 1: \"start\" is not a situation ({shown(error)})") from None
    if len(stones) != curlsim.STONES_PER_END or not isinstance(end, int) \
            or not isinstance(shot, int):
        raise NotARecord("line 1: \"start\" is not a situation")
    return end, shot, stones


def parse_shot(line_number, entry, expected):
    """(end, shot, played velocity, void, recorded stones) of a shot line."""
    try:
        end, shot, played, void = entry["end"], entry["shot"], entry["played"], entry["void"]
        vx = number(line_number, played["vx"], "played.vx")
        vy = number(line_number, played["vy"], "played.vy")
        curl = played["curl"]
        stones = [(float32(number(line_number, x, "a stone's x")),
                   float32(number(line_number, y, "a stone's y"))) for x, y in entry["stones"]]
    except (KeyError, TypeError, ValueError) as error:
        raise NotARecord(f"line {line_number} is not a shot line ({shown(error)})") from None
    if (end, shot) != expected:
        raise NotARecord(f"line {line_number}: {where(end, shot)} where "
                         f"{where(*expected)} was due")
    if curl not in (0, 1) or not isinstance(void, bool):
        raise NotARecord(f"line {line_number}: a curl other than 0 or 1, or a void "
                         "that is not true or false")
    if len(stones) != curlsim.STONES_PER_END:
        raise NotARecord(f"line {line_number}: {len(stones)} stones, not 16")
    return end, shot, curlsim.ShotVelocity(vx, vy, curl), void, stones


def parse_placement(line_number, entry, expected_end):
    """(end, opening stones) of a placement line, due before the end's first shot."""
    try:
        end = entry["end"]
        stones = [(float32(number(line_number, x, "a stone's x")),
                   float32(number(line_number, y, "a stone's y"))) for x, y in entry["stones"]]
    except (KeyError, TypeError, ValueError) as error:
        raise NotARecord(f"line {line_number} is not a placement line ({shown(error)})") from None
    if end != expected_end or len(stones) != curlsim.STONES_PER_END:
        raise NotARecord(f"line {line_number}: a placement line of end {shown(end)} with "
                         f"{len(stones)} stones where end {shown(expected_end)} (from 0) was due")
    return end, stones


def where(end, shot):
    """An end and a shot as people count them, from 1 (the record counts from 0)."""
    if isinstance(end, int) and isinstance(shot, int):
        return f"end {shown(end + 1)} shot {shown(shot + 1)}"
    return f"end {shown(end)} shot {shown(shot)}"


def replay(rules, shots, start=None):
    """None if every shot replays exactly, else a description of the first that does not."""
    first, last = curlrules.first_delivered_stone(rules), curlrules.last_delivered_stone(rules)
    # Shots come in order: from the first delivered stone to the last in each
    # end, ends from 0; in mixed doubles an end's placement line comes first.
    # A game started from a situation starts at its end and shot, from its
    # stones, without a placement.
    due = (start[0], start[1]) if start else (0, first)
    opening = None
    for line_number, entry in shots:
        if entry["type"] == "placement":
            if due[1] != first or opening is not None:
                raise NotARecord(f"line {line_number}: a placement line out of order")
            opening = parse_placement(line_number, entry, due[0])
            continue
        end, shot, velocity, void, recorded = parse_shot(line_number, entry, due)
        due = (end + 1, first) if shot == last else (end, shot + 1)
        if start is not None:
            state = curlsim.GameState(current_end=end)
            for index, (x, y) in enumerate(start[2]):
                state.stones[index] = curlsim.StonePosition(x, y)
            start = None
        elif shot == first:
            state = curlsim.GameState(current_end=end)  # an empty end
            if rules != "standard":
                if opening is None:
                    raise NotARecord(f"line {line_number}: end {end + 1} has no placement line "
                                     "before its first shot")
                for index, (x, y) in enumerate(opening[1]):
                    state.stones[index] = curlsim.StonePosition(x, y)
                opening = None
        before = state.copy()
        state.shot_num = shot
        if curlsim.simulate(state, velocity, 0.0, 0, -1) < 0:
            return f"{where(end, shot)}: the library refused the played velocity"
        if void:
            state = before
            state.stones[shot] = curlsim.StonePosition(0.0, 0.0)
            state.shot_num = shot + 1
        replayed = [(s.x, s.y) for s in state.stones]
        if replayed != recorded:
            return describe_difference(end, shot, replayed, recorded)
    return None


def check_seeds(shots, seeds):
    """None when every shot's seed is the one the record's derivation gives and
    its played velocity the one the library makes with it, else what differs
    first. Records before format 4 and secret games cut short before their
    secret line have no seeds to check."""
    played = [(line_number, entry) for line_number, entry in shots if entry["type"] == "shot"]
    if seeds is None or (seeds.derivation == "secret" and seeds.secret is None):
        return None
    if seeds.listed is not None and len(seeds.listed) != len(played):
        return f"the secret line lists {len(seeds.listed)} seeds for {len(played)} shots"
    for index, (line_number, entry) in enumerate(played):
        end, shot = entry["end"], entry["shot"]
        if seeds.derivation == "public":
            due, recorded = shot_seeds.public_shot_seed(seeds.seed, end, shot), entry.get("seed")
            source = f"its game seed {seeds.seed}"
        elif "seed" in entry:
            return f"{where(end, shot)}: a seed on the shot line of a game of secret seeds"
        else:
            due, recorded = shot_seeds.secret_shot_seed(seeds.secret, end, shot), seeds.listed[index]
            source = "its secret"
        if recorded != due:
            return f"{where(end, shot)}: seed {shown(recorded)}, where {source} gives {due}"
        try:
            sent = entry["sent"]
            velocity = curlsim.perturb_shot(
                curlsim.ShotVelocity(sent["vx"], sent["vy"], sent["curl"]), seeds.noise, due)
        except (KeyError, TypeError, ValueError) as error:
            raise NotARecord(f"line {line_number}: no velocity sent that the library plays "
                             f"({shown(error)})") from None
        played_velocity = entry["played"]
        if (velocity.vx, velocity.vy, velocity.curl) != (
                float32(played_velocity["vx"]), float32(played_velocity["vy"]),
                played_velocity["curl"]):
            return (f"{where(end, shot)}: played {shown(played_velocity)}, where the velocity "
                    f"sent with the shot's seed plays {velocity!r}")
    return None


def seeds_checked(seeds):
    """What was checked of the seeds, said after the replay."""
    if seeds is None:
        return ""
    if seeds.derivation == "public":
        return ", every seed the one its public seed gives"
    if seeds.secret is None:
        return "; its seeds are secret, and the game was cut short before its secret line"
    return ", every seed the one its secret gives"


def describe_difference(end, shot, replayed, recorded):
    lines = [f"{where(end, shot)}: the stones differ from the record"]
    largest = 0.0
    for index, (mine, theirs) in enumerate(zip(replayed, recorded)):
        if mine != theirs:
            distance = math.hypot(mine[0] - theirs[0], mine[1] - theirs[1])
            largest = max(largest, distance)
            lines.append(f"  stone {index}: replayed ({mine[0]!r}, {mine[1]!r}), "
                         f"recorded ({theirs[0]!r}, {theirs[1]!r}), {distance:.3g} m apart")
    lines.insert(1, f"  largest distance {largest:.3g} m")
    return "\n".join(lines)


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print("usage: replay.py RECORD.jsonl", file=sys.stderr)
        return 2
    path = argv[1]
    try:
        rules, shots, start, seeds, has_format = read_record(path)
        difference = replay(rules, shots, start) or check_seeds(shots, seeds)
    except NotARecord as error:
        print(f"replay: {path}: {error}", file=sys.stderr)
        return 2
    if difference:
        print(difference)
        if not has_format:
            # Records without "format" come from curling-match 0.1, whose engine
            # could differ on shots that pushed touching stones (contact storms).
            print("note: this record has no \"format\": it was written before format 1, by an "
                  "older engine that may differ on shots into touching stones")
        return 1
    played = [entry for _, entry in shots if entry["type"] == "shot"]
    ends = len({entry["end"] for entry in played})
    print(f"{path}: replays exactly ({len(played)} shots in {ends} ends)"
          + seeds_checked(seeds))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
