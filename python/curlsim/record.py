"""A game's record, as curling-match writes it (--record), read into plain
Python values: the match line, the shots, the ends and the result.

    from curlsim import record
    game = record.read("game.jsonl")
    game.format, game.rules, game.names["A"], game.options["ends"]
    for shot in game.shots: shot["end"], shot["shot"], shot["team"], shot["played"], ...
    game.result["score"] if game.result else None   # None: the game was cut short

Every format written so far is read (1 to FORMATS[-1]); a record without
"format" is of format 1. Each line is checked to be a line of its type with
the fields this reader hands on, each of its kind (a team "A" or "B", whole
numbers, 16 stones of two numbers); anything else raises RecordError (a
ValueError) naming the file and the line. The lines are handed on as the file
gives them, as dicts. What no line alone can show (the shots' order, their
seeds, the ends' points against the result) is curling-match's own reader's
to check (curling-report, curling-analyse), and tools/replay.py's.

It calls no simulator function (the package loads the library when it is
imported, as always), and the rule sets and teams are curlrules'.
"""

import dataclasses
import json

import curlrules

__all__ = ["FORMATS", "NAMES_FORMAT", "SHOT_SEEDS_FORMAT", "Record", "RecordError", "read", "read_lines", "parse_line", "shown"]

# Format 2 added the rule set ("rules" in the options; before, the standard
# game) and mixed doubles' placement lines; format 3 the players' names
# ("names", beside their command lines "players") and "start", the situation
# a game started from; format 4 "shot_seeds", how the shots' seeds were made,
# and a secret game's secret line; format 5 the stones each team threw in the
# result ("shots") and its "tallies".
FORMATS = (1, 2, 3, 4, 5)
NAMES_FORMAT = 3  # the first format whose match line names the players
SHOT_SEEDS_FORMAT = 4  # the first that says how the shots' seeds were made

STONES = 16  # positions on every shot and placement line
SHOWN_LENGTH = 80  # characters of a value from a file that a message quotes


class RecordError(ValueError):
    """A file that is not a record; the message names the file and the line:
    "PATH: REASON", both kept (path, reason)."""

    def __init__(self, path, reason):
        super().__init__(f"{path}: {reason}")
        self.path, self.reason = path, reason


@dataclasses.dataclass
class Record:
    """A record read: each line as the file gives it, and the parts by kind."""
    path: str
    format: int
    rules: str                # "standard" before format 2
    match: dict               # the match line: the record's header
    names: dict               # {"A": ..., "B": ...}; before format 3 the command lines
    players: dict             # the players' command lines
    options: dict             # ends, time_ms, noise, and as the format has them rules, seed, shot_seeds
    lines: list               # (line number from 1, line) of every line, in order
    shots: list = dataclasses.field(default_factory=list)
    placements: list = dataclasses.field(default_factory=list)  # mixed doubles
    ends: list = dataclasses.field(default_factory=list)
    secret: dict = None       # a secret game's secret line, once the game is over
    result: dict = None       # None for a game cut short

    @property
    def start(self):
        """The situation the game started from (format 3's "start"), or None."""
        return self.match.get("start")


def shown(value):
    """repr(value) for a message, cut to SHOWN_LENGTH characters: a file may
    hold a value of any length or depth."""
    try:
        text = repr(value)
    except RecursionError:
        return "(a value nested too deeply to show)"
    except ValueError:  # an integer of more digits than Python converts
        return "(a number too long to show)"
    return text if len(text) <= SHOWN_LENGTH else text[:SHOWN_LENGTH - 3] + "..."


def parse_line(text, number):
    """The JSON value of one line; ValueError saying why it is not one.

    Python's parser gives up on a line nested deeper than its recursion limit
    (RecursionError) and on an integer of more than 4300 digits (ValueError);
    a file may hold either, so both are a bad line like any other text that is
    not JSON."""
    try:
        return json.loads(text)
    except RecursionError:
        raise ValueError(f"line {number} is not JSON (nested deeper than this tool "
                         "reads)") from None
    except json.JSONDecodeError as error:
        raise ValueError(f"line {number} is not JSON ({error.msg})") from None
    except ValueError:  # the one other refusal: an integer too long to convert
        raise ValueError(f"line {number} is not JSON (a number of more digits than this "
                         "tool reads)") from None


class _Line:
    """Checks of one line's fields; each failure names the line and its type."""

    def __init__(self, line, line_number, kind):
        self.line, self.line_number, self.kind = line, line_number, kind

    def fail(self, what):
        article = "an" if self.kind[0] in "aeiou" else "a"
        raise ValueError(f"line {self.line_number} is not {article} {self.kind} line ({what})")

    def field(self, key, within=None):
        within = self.line if within is None else within
        if not isinstance(within, dict) or key not in within:
            self.fail(f"no \"{key}\"")
        return within[key]

    def whole(self, key, low=0, high=None, within=None):
        value = self.field(key, within)
        if not _is_whole(value) or value < low or (high is not None and value > high):
            self.fail(f"\"{key}\" is {shown(value)}, not a whole number from {low}"
                      + (f" to {high}" if high is not None else ""))
        return value

    def number(self, key, within=None):
        value = self.field(key, within)
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            self.fail(f"\"{key}\" is {shown(value)}, not a number")
        return value

    def text(self, key, within=None):
        value = self.field(key, within)
        if not isinstance(value, str):
            self.fail(f"\"{key}\" is {shown(value)}, not text")
        return value

    def team(self, key, none_allowed=False):
        value = self.field(key)
        if value not in curlrules.TEAMS and not (none_allowed and value == "none"):
            self.fail(f"\"{key}\" is {shown(value)}, not A or B" + (" or none" if none_allowed
                                                                     else ""))
        return value

    def teams(self, key, check):
        """An object of a value for each team, each checked by check(team, object)."""
        both = self.field(key)
        if not isinstance(both, dict):
            self.fail(f"\"{key}\" is {shown(both)}, not an object of A and B")
        for team in curlrules.TEAMS:
            check(team, both)

    def velocity(self, key):
        value = self.field(key)
        self.number("vx", value)
        self.number("vy", value)
        self.whole("curl", 0, 1, value)

    def stones(self):
        stones = self.field("stones")
        if not isinstance(stones, list) or len(stones) != STONES or not all(
                isinstance(s, list) and len(s) == 2
                and all(not isinstance(v, bool) and isinstance(v, (int, float)) for v in s)
                for s in stones):
            self.fail(f"\"stones\" is not a list of {STONES} [x, y] pairs of numbers")


def _is_whole(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _match_line(line):
    """(format, rules) of the match line, its fields checked."""
    check = _Line(line, 1, "match")
    record_format = line.get("format", FORMATS[0])
    if not _is_whole(record_format) or record_format not in FORMATS:
        raise ValueError(f"record format {shown(record_format)}, but this reader reads formats "
                         f"{FORMATS[0]} to {FORMATS[-1]} only")
    options = check.field("options")
    rules = options.get("rules", curlrules.STANDARD) if isinstance(options, dict) else None
    if not isinstance(rules, str) or rules not in curlrules.RULE_SETS:
        raise ValueError(f"line 1: rules {shown(rules)} are not a rule set")
    check.whole("ends", 1, curlrules.MAX_ENDS, options)
    check.whole("time_ms", within=options)
    check.number("noise", options)
    for key in ("players", "names") if record_format >= NAMES_FORMAT else ("players",):
        for team in curlrules.TEAMS:
            check.text(team, check.field(key))
    if "start" in line and not isinstance(line["start"], dict):
        check.fail("\"start\" is not a situation")
    return record_format, rules


def _check_shot(check):
    check.whole("end", 0, curlrules.MAX_ENDS - 1)
    check.whole("shot", 0, STONES - 1)
    check.team("team")
    check.velocity("sent")
    check.velocity("played")
    if not isinstance(check.field("void"), bool):
        check.fail("\"void\" is not true or false")
    check.whole("time_ms")
    check.stones()


def _check_placement(check):
    check.whole("end", 0, curlrules.MAX_ENDS - 1)
    check.team("decider")
    check.team("hammer")
    if check.field("placement") not in ("house", "guard", "powerplay"):
        check.fail("\"placement\" is not house, guard or powerplay")
    check.teams("power_plays", lambda team, both: check.whole(team, within=both))
    check.stones()


def _check_end(check, rules):
    check.whole("end", 0, curlrules.MAX_ENDS - 1)
    check.team("hammer")
    check.team("next_decider" if rules == curlrules.MIXED_DOUBLES else "next_hammer")
    check.teams("points", lambda team, both: check.whole(team, within=both))
    check.teams("totals", lambda team, both: check.whole(team, within=both))
    check.teams("clock_ms", lambda team, both: check.whole(team, low=-2**63, within=both))


def _check_secret(check):
    check.text("secret")
    if not isinstance(check.field("seeds"), list):
        check.fail("\"seeds\" is not a list")


def _check_result(check):
    check.team("winner", none_allowed=True)
    check.text("reason")
    check.teams("score", lambda team, both: check.whole(team, within=both))
    check.teams("time_ms", lambda team, both: check.whole(team, within=both))

    def points(team, both):
        listed = check.field(team, both)
        if not isinstance(listed, list) or not all(_is_whole(p) for p in listed):
            check.fail(f"\"points\" of {team} is not a list of whole numbers")
    check.teams("points", points)


def read_lines(texts, path):
    """The Record of a record's lines (texts without their line ends), read
    from the file at `path` (named in messages)."""
    try:
        return _read_lines(texts, path)
    except ValueError as error:
        raise RecordError(path, str(error)) from None


def _read_lines(texts, path):
    if not texts:
        raise ValueError("not a match record: the file is empty")
    record = None
    for number, text in enumerate(texts, start=1):
        line = parse_line(text, number)
        kind = line.get("type") if isinstance(line, dict) else None
        if not isinstance(kind, str):
            raise ValueError(f"line {number} has no \"type\"")
        if record is None:
            if kind != "match":
                raise ValueError("not a match record: the first line is not of type \"match\"")
            record_format, rules = _match_line(line)
            names = line["names"] if record_format >= NAMES_FORMAT else line["players"]
            record = Record(path, record_format, rules, line, dict(names),
                            dict(line["players"]), line["options"], [(number, line)])
            continue
        if record.result is not None:
            raise ValueError(f"line {number}: a line after the result line")
        check = _Line(line, number, kind)
        if kind == "shot":
            _check_shot(check)
            record.shots.append(line)
        elif kind == "placement" and record.rules == curlrules.MIXED_DOUBLES:
            _check_placement(check)
            record.placements.append(line)
        elif kind == "end":
            _check_end(check, record.rules)
            record.ends.append(line)
        elif kind == "secret":
            _check_secret(check)
            record.secret = line
        elif kind == "result":
            _check_result(check)
            record.result = line
        else:
            raise ValueError(f"line {number}: unknown line type {shown(kind)}")
        record.lines.append((number, line))
    return record


def read(path):
    """The Record of the record file at `path`; RecordError naming the file,
    and the line, for a file that cannot be read or is not a record."""
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read()
    except (OSError, UnicodeDecodeError) as error:
        raise RecordError(path, f"cannot read it ({error})") from None
    return read_lines(text.splitlines(), path)
