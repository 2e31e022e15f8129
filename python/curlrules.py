"""The rules the referee applies, for players written in Python: both rule
sets, the standard game and mixed doubles, as plain functions over stones.

Standard library and the curlsim binding only (for the sheet's constants).

Stones are what the protocol and the binding give: a sequence of the 16
stones of an end, each an (x, y) pair or a curlsim.StonePosition (so
``state.stones`` of a curlsim.GameState will do). The referee keeps positions
as 32-bit floats and compares them in 32-bit arithmetic; these functions do
the same, so that they judge every position exactly as it does. Teams are
"A" and "B", as in the record; a player, which knows only whether it holds
the hammer, may give the hammer's team either letter and the other team the
other.

Rule sets, by the names of the protocol and the record::

    RULE_SETS = (STANDARD, MIXED_DOUBLES) = ("standard", "mixed-doubles")
    first_delivered_stone(rules), last_delivered_stone(rules)
                                     0 and 15; in mixed doubles 2 and 11
    delivered_stones(rules)          the range of the two
    breaks_free_guard_zone(rules, shot, before, after)
                                     whether stone `shot`, delivered from `before`
                                     and coming to rest as `after`, is a void shot

Both games::

    TEAMS = ("A", "B"), other(team)
    MAX_ENDS                         10: the most ends of a game
    thrower_of(shot, hammer)         the team that delivers stone `shot`
    score_end(stones, hammer)        EndScore(scorer, points) of the end's last position
    in_house(stone), is_out_of_play(stone), squared_tee_distance(stone)
    in_free_guard_zone(stone)        the standard game's zone
    voided_shot(before, shot)        the stones after a void shot
    float32(value)                   a number as the library stores it
    FIRST_HAMMER, hammer_after(hammer, score)     (standard game)

Mixed doubles::

    HOUSE, GUARD, POWER_PLAY         the choices of PLACEMENT; SIDES "-" and "+"
    opening_stones(choice, side=None)  the 16 stones an end starts from
    hammer_of(decider, choice)       the team that delivers second
    FIRST_DECIDER, decider_after(hammer, score)
    usable_power_plays(left, end, ends)
"""

import collections
import math
import struct

import curlsim

__all__ = [
    "STANDARD", "MIXED_DOUBLES", "RULE_SETS", "TEAMS", "MAX_ENDS", "other",
    "first_delivered_stone", "last_delivered_stone", "delivered_stones",
    "float32", "is_out_of_play", "squared_tee_distance", "in_house", "in_free_guard_zone",
    "thrower_of", "EndScore", "score_end", "FIRST_HAMMER", "hammer_after",
    "breaks_free_guard_zone", "voided_shot",
    "HOUSE", "GUARD", "POWER_PLAY", "SIDES", "GUARD_STONE", "HOUSE_STONE",
    "HOUSE_POSITION_Y", "GUARD_POSITION_Y", "POWER_PLAY_HOUSE_Y", "POWER_PLAY_OFFSET",
    "POWER_PLAYS_PER_GAME", "LAST_FREE_GUARD_ZONE_STONE", "FIRST_DECIDER",
    "opening_stones", "hammer_of", "decider_after", "usable_power_plays",
]

# --- Rule sets and teams -------------------------------------------------------

STANDARD = "standard"
MIXED_DOUBLES = "mixed-doubles"
RULE_SETS = (STANDARD, MIXED_DOUBLES)

TEAMS = ("A", "B")  # A is the first player named, B the second

MAX_ENDS = 10  # the most ends of a game, extra ends included (the record has room for ten)


def other(team):
    """The other team."""
    return TEAMS[1 - _team_index(team)]


# The first and the last stone delivered in an end: in mixed doubles stones
# 0 and 1 are positioned before the end, and 12 to 15 stay out of play.
_DELIVERED = {STANDARD: (0, 15), MIXED_DOUBLES: (2, 11)}


def first_delivered_stone(rules):
    """The index of an end's first delivered stone: 0, or 2 in mixed doubles."""
    return _DELIVERED[_rule_set(rules)][0]


def last_delivered_stone(rules):
    """The index of an end's last delivered stone, the hammer's: 15, or 11 in mixed doubles."""
    return _DELIVERED[_rule_set(rules)][1]


def delivered_stones(rules):
    """The indices of the stones delivered in an end, in order."""
    return range(first_delivered_stone(rules), last_delivered_stone(rules) + 1)


# --- Positions, in the referee's 32-bit arithmetic -----------------------------

def float32(value):
    """`value` rounded to a 32-bit float, as the library stores positions."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


_TEE = (float32(curlsim.TEE_X), float32(curlsim.TEE_Y))
_IN_HOUSE_LIMIT = float32(curlsim.IN_HOUSE_LIMIT)


def _xy(stone):
    x, y = stone
    return float32(x), float32(y)


def is_out_of_play(stone):
    """A stone out of play, or not yet delivered, is at (0, 0)."""
    return _xy(stone) == (0.0, 0.0)


def squared_tee_distance(stone):
    """The squared distance from the tee, computed in 32-bit floats as the referee does."""
    x, y = _xy(stone)
    dy = float32(_TEE[1] - y)
    dx = float32(_TEE[0] - x)
    return float32(float32(dy * dy) + float32(dx * dx))


def in_house(stone):
    return not is_out_of_play(stone) and squared_tee_distance(stone) < _IN_HOUSE_LIMIT


def in_free_guard_zone(stone):
    """In play, on or in front of the tee line, and not in the house."""
    return (not is_out_of_play(stone) and _xy(stone)[1] >= _TEE[1]
            and squared_tee_distance(stone) >= _IN_HOUSE_LIMIT)


# --- Teams, scoring and the hammer --------------------------------------------

def thrower_of(shot, hammer):
    """The team that delivers stone `shot`: the hammer's the odd ones, the other's the even."""
    return hammer if shot % 2 == 1 else other(hammer)


# scorer: "A", "B", or None for a blank end (points 0).
EndScore = collections.namedtuple("EndScore", ["scorer", "points"])


def score_end(stones, hammer):
    """The score of an end that ended with `stones`, every stone in play counted.

    The team with the stone nearest the tee scores one point per stone in the
    house nearer than the other team's nearest stone; nobody scores when the
    nearest stones of both teams are equally near, or no stone is in the house.
    """
    # Step 1. Each team's nearest stone in play (infinitely far: none).
    _check_end(stones)
    distances = [math.inf if is_out_of_play(s) else squared_tee_distance(s) for s in stones]
    nearest = {team: math.inf for team in TEAMS}
    for index, distance in enumerate(distances):
        team = thrower_of(index, hammer)
        nearest[team] = min(nearest[team], distance)
    if nearest["A"] == nearest["B"]:
        return EndScore(None, 0)  # no stone in play, or equally near
    # Step 2. The team with the nearer one counts its stones in the house
    # nearer than the other's nearest.
    scorer = "A" if nearest["A"] < nearest["B"] else "B"
    bar = nearest[other(scorer)]
    points = sum(1 for index, stone in enumerate(stones)
                 if thrower_of(index, hammer) == scorer and in_house(stone)
                 and distances[index] < bar)
    return EndScore(scorer, points) if points else EndScore(None, 0)


# The standard game: B holds the hammer of the first end.
FIRST_HAMMER = "B"


def hammer_after(hammer, score):
    """The standard game's next hammer: the team that did not score; after a blank end, the same."""
    return other(score.scorer) if score.scorer else hammer


# --- The free guard zone ------------------------------------------------------

def breaks_free_guard_zone(rules, shot, before, after):
    """Whether delivering stone `shot` from `before`, coming to rest as `after`, is a void shot.

    The standard game: one of the first five stones (0 to 4) took out of play
    an opponent's stone that lay in the free guard zone. Mixed doubles: one of
    stones 2, 3 and 4 took any other stone out of play, either team's and
    wherever it lay; the delivered stone leaving play by itself is no breach.
    """
    _check_end(before)
    _check_end(after)
    if _rule_set(rules) == MIXED_DOUBLES:
        if not first_delivered_stone(rules) <= shot <= LAST_FREE_GUARD_ZONE_STONE:
            return False
        guarded = [i for i in range(curlsim.STONES_PER_END)
                   if i != shot and not is_out_of_play(before[i])]
    else:
        if not 0 <= shot <= 4:
            return False
        # The opponent's stones have the other parity from the delivered one.
        guarded = [i for i in range((shot + 1) % 2, shot, 2) if in_free_guard_zone(before[i])]
    return any(is_out_of_play(after[i]) for i in guarded)


def voided_shot(before, shot):
    """The stones after a void shot: all as they were, the delivered stone out of play."""
    _check_end(before)
    stones = [_xy(s) for s in before]
    stones[shot] = (0.0, 0.0)
    return stones


# --- Mixed doubles --------------------------------------------------------------

# Where the deciding team puts its own stone (the other team's takes the
# other position), as the protocol's PLACEMENT names it; a power play's side:
# "-" toward x = 0, "+" toward x = SHEET_WIDTH.
HOUSE, GUARD, POWER_PLAY = "house", "guard", "powerplay"
SIDES = {"-": -1, "+": 1}

GUARD_STONE = 0  # the positioned stone of the team that delivers first
HOUSE_STONE = 1  # the positioned stone of the team with the hammer
# The house position: on the centre line, the stone's back edge on the back
# edge of the four-foot ring. The guard position: on the centre line, midway
# between the far hog line and the front of the house.
HOUSE_POSITION_Y = curlsim.TEE_Y - curlsim.FOUR_FOOT_RADIUS + curlsim.STONE_RADIUS
GUARD_POSITION_Y = (curlsim.FAR_HOG_LINE_Y + curlsim.TEE_Y + curlsim.HOUSE_RADIUS) / 2
# A power play's house stone: its back edge on the tee line, its centre on the
# eight-foot ring's edge to one side; its guard straight in front of it.
POWER_PLAY_HOUSE_Y = curlsim.TEE_Y + curlsim.STONE_RADIUS
POWER_PLAY_OFFSET = curlsim.EIGHT_FOOT_RADIUS
POWER_PLAYS_PER_GAME = 1  # for each team, never in an extra end
LAST_FREE_GUARD_ZONE_STONE = 4  # stones 2, 3 and 4 may take no stone out of play
FIRST_DECIDER = "B"  # the team that decides the first end's placement


def opening_stones(choice, side=None):
    """The 16 stones a mixed doubles end starts from, for the deciding team's choice.

    choice: HOUSE, GUARD or POWER_PLAY; side: a power play's, "-" or "+",
    else None. Stone 0 is on the guard position, stone 1 on the house
    position, every other stone out of play; as 32-bit floats.
    """
    legal = side is None if choice in (HOUSE, GUARD) else choice == POWER_PLAY and side in SIDES
    if not legal:
        raise ValueError(f"opening_stones: no placement {choice!r} with side {side!r}")
    x = curlsim.TEE_X + SIDES.get(side, 0) * POWER_PLAY_OFFSET
    house_y = POWER_PLAY_HOUSE_Y if choice == POWER_PLAY else HOUSE_POSITION_Y
    stones = [(0.0, 0.0)] * curlsim.STONES_PER_END
    stones[GUARD_STONE] = (float32(x), float32(GUARD_POSITION_Y))
    stones[HOUSE_STONE] = (float32(x), float32(house_y))
    return stones


def hammer_of(decider, choice):
    """The team whose stone is on the house position delivers second: it holds the hammer."""
    _team_index(decider)
    return other(decider) if choice == GUARD else decider


def decider_after(hammer, score):
    """The team that decides the next end: the one that did not score; after a
    blank end, the one that delivered first in it."""
    return other(score.scorer) if score.scorer else other(hammer)


def usable_power_plays(left, end, ends):
    """The power plays a team can use in end `end` (from 0) of a game of `ends`
    ends: those it has left, none in an extra end."""
    if not 0 <= left <= POWER_PLAYS_PER_GAME:
        raise ValueError(f"usable_power_plays: {left} left, not 0 to {POWER_PLAYS_PER_GAME}")
    return left if end < ends else 0


# --- Checks ---------------------------------------------------------------------

def _rule_set(rules):
    if rules not in RULE_SETS:
        raise ValueError(f"curlrules: no rule set {rules!r}; the rule sets are {RULE_SETS}")
    return rules


def _team_index(team):
    if team not in TEAMS:
        raise ValueError(f"curlrules: no team {team!r}; the teams are A and B")
    return TEAMS.index(team)


def _check_end(stones):
    if len(stones) != curlsim.STONES_PER_END:
        raise ValueError(f"curlrules: {len(stones)} stones, not {curlsim.STONES_PER_END}")
