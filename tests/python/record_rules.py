"""Walks a match record from curling-match with the Python kit's rules helpers
(python/curlrules.py) and names every fact on which they disagree with the
referee: who delivers each stone, void shots, the scores of the ends, the
hammer, and in mixed doubles the decider, the placements' stones and the
power plays."""

import collections

import curlrules
import curlsim


def stones_of(line):
    """A record line's 16 stones as 32-bit floats, as the referee kept them."""
    return [(curlrules.float32(x), curlrules.float32(y)) for x, y in line["stones"]]


def after_void_shot(before, shot, played):
    """Where the stones came to rest before the referee voided the shot: the
    record keeps the position after voiding, so the shot is played again."""
    state = curlsim.GameState(shot_num=shot)
    for index, (x, y) in enumerate(before):
        state.stones[index] = curlsim.StonePosition(x, y)
    velocity = curlsim.ShotVelocity(played["vx"], played["vy"], played["curl"])
    assert curlsim.simulate(state, velocity) >= 0
    return [tuple(stone) for stone in state.stones]


def disagreements(lines):
    """(a list of the disagreements, a Counter of what was checked) for a record's lines."""
    rules = lines[0]["options"].get("rules", curlrules.STANDARD)
    ends = lines[0]["options"]["ends"]
    mixed = rules == curlrules.MIXED_DOUBLES
    found, checked = [], collections.Counter()

    def agree(what, helpers, record):
        checked[what] += 1
        if helpers != record:
            found.append(f"{where}: {what}: the helpers say {helpers!r}, the record {record!r}")

    # Step 1. The first end's hammer, or in mixed doubles its decider.
    hammer, decider = curlrules.FIRST_HAMMER, curlrules.FIRST_DECIDER
    power_plays = {team: curlrules.POWER_PLAYS_PER_GAME for team in curlrules.TEAMS}
    stones, delivered = None, []
    for number, line in enumerate(lines, start=1):
        where = f"line {number}"
        kind = line["type"]
        if kind == "placement":
            # Step 2. Mixed doubles' opening: who decides, the hammer, the
            # stones of the placement, the power plays.
            choice, side = line["placement"], line["side"]
            agree("decider", decider, line["decider"])
            hammer = curlrules.hammer_of(decider, choice)
            agree("hammer of the placement", hammer, line["hammer"])
            stones = curlrules.opening_stones(choice, side)
            agree(f"opening stones ({choice})", stones, stones_of(line))
            if choice == curlrules.POWER_PLAY:
                usable = curlrules.usable_power_plays(power_plays[decider], line["end"], ends)
                agree("a power play usable", True, usable > 0)
                power_plays[decider] -= 1
            agree("power plays left", power_plays, line["power_plays"])
        elif kind == "shot":
            # Step 3. The thrower, and the free guard zone: a shot is void
            # exactly when the helpers say it breaks the zone.
            shot = line["shot"]
            if not mixed and shot == curlrules.first_delivered_stone(rules):
                stones = [(0.0, 0.0)] * curlsim.STONES_PER_END
            delivered.append(shot)
            agree("thrower", curlrules.thrower_of(shot, hammer), line["team"])
            recorded = stones_of(line)
            after = after_void_shot(stones, shot, line["played"]) if line["void"] else recorded
            agree("void" if line["void"] else "not void",
                  curlrules.breaks_free_guard_zone(rules, shot, stones, after), line["void"])
            if line["void"]:
                agree("stones after a void shot", curlrules.voided_shot(stones, shot), recorded)
            stones = recorded
        elif kind == "end":
            # Step 4. The end's stones, its score, and who has the hammer or
            # decides next.
            agree("stones delivered", list(curlrules.delivered_stones(rules)), delivered)
            delivered = []
            agree("hammer of the end", hammer, line["hammer"])
            score = curlrules.score_end(stones, hammer)
            points = {team: score.points if team == score.scorer else 0
                      for team in curlrules.TEAMS}
            agree("scored end" if score.scorer else "blank end", points, line["points"])
            if mixed:
                decider = curlrules.decider_after(hammer, score)
                agree("next decider", decider, line["next_decider"])
            else:
                hammer = curlrules.hammer_after(hammer, score)
                agree("next hammer", hammer, line["next_hammer"])
    return found, checked
