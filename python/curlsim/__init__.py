"""Python binding to the curling simulator library, libcurlsim.so.

Standard library only (ctypes); NumPy only for the batch call
(curlsim.arrays, loaded when first used). The library is loaded when this
package is imported, from the first of: the path in the environment variable
``CURLSIM_LIBRARY``; the copy that ``pip install`` put in this package; the
build tree of the source checkout (``build/lib/libcurlsim.so`` next to
``python/``); the system's ``libcurlsim.so.0`` (``cmake --install``).

Records (the same bytes as the C structures in ``include/curlsim/simulator.h``)::

    StonePosition   x, y                       (float32, metres)
    GameState       shot_num, current_end, last_end, end_scores[10],
                    turn_flag, padding[3], stones[16]      (184 bytes)
    ShotTarget      x, y, curl                 (12 bytes)
    ShotVelocity    vx, vy, curl               (12 bytes)

Functions::

    create_shot(x, y, curl)  -> ShotVelocity   the release velocity whose stone
                                               rests at (x, y) if nothing is hit
    simulate(state, velocity, error=0.0, seed=0, time_limit_ms=-1) -> int
                                               plays the shot on `state` in place
    perturb_shot(velocity, error, seed) -> ShotVelocity
                                               the velocity simulate would play
    simulate_motion(state, velocity, interval, error=0.0, seed=0, time_limit_ms=-1)
                    -> (int, frames, events)   simulate, and the motion of the shot
    simulate_batch(positions, shot_nums, velocities, errors=0.0, seeds=0, time_limit_ms=-1,
                   out=None) -> (positions, results)
                                               many shots in one call, NumPy arrays
                                               (see curlsim.arrays)

Game records (curling-match --record) read into plain values:
``curlsim.record.read(path)`` (see curlsim.record).

A value that ctypes would pass on changed raises ValueError saying so (the
rules are in curlsim.checks): a curl other than 0 or 1, in a call or a
record; a seed, time limit or record field beyond its C integer type.

Example: a draw to the tee, played on an empty end::

    import curlsim
    state = curlsim.GameState()
    shot = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, curl=0)
    curlsim.simulate(state, shot)
    print(state.stones[0].x, state.stones[0].y)   # about 2.375 4.88

Coordinates: metres; x runs across the sheet, y along it. Every shot starts
at the release point (RELEASE_X, RELEASE_Y) and travels toward smaller y. A
stone out of play, or not yet thrown, is stored at (0, 0). Stone i of an end
is the i-th stone thrown and belongs to the side that throws when shot_num
mod 2 equals i mod 2. Curl 0 turns the stone's path counter-clockwise (seen
from above), curl 1 clockwise.
"""

import ctypes
import os

from curlsim import checks

__all__ = [
    "StonePosition", "GameState", "ShotTarget", "ShotVelocity",
    "create_shot", "simulate", "perturb_shot", "simulate_motion", "MotionFrame", "MotionEvent",
    "simulate_batch",
    "MOTION_COLLISION", "MOTION_REMOVAL", "MOTION_REST",
    "STONE_RADIUS", "SHEET_WIDTH", "TEE_X", "TEE_Y", "HOUSE_RADIUS", "EIGHT_FOOT_RADIUS",
    "FOUR_FOOT_RADIUS", "IN_HOUSE_LIMIT", "FAR_HOG_LINE_Y", "BACK_LINE_Y", "RELEASE_X",
    "RELEASE_Y", "STONES_PER_END", "LIBRARY_PATH",
]

# --- The sheet (metres), as in rules/sheet.h -----------------------------------

STONE_RADIUS = 0.145
SHEET_WIDTH = 4.75        # side lines at x = 0 and x = SHEET_WIDTH
TEE_X = 2.375             # the centre of the house
TEE_Y = 4.88
HOUSE_RADIUS = 1.829      # the outer ring
EIGHT_FOOT_RADIUS = 1.219  # the second ring
FOUR_FOOT_RADIUS = 0.610   # the third ring
# A stone is in the house (for scoring) while its squared distance from the
# tee, computed in float32, is below this limit: (HOUSE_RADIUS + STONE_RADIUS)**2.
IN_HOUSE_LIMIT = 3.900625
FAR_HOG_LINE_Y = 11.281   # a thrown stone must pass it wholly, or hit a stone
BACK_LINE_Y = 3.051       # a stone wholly beyond it is out of play
RELEASE_X = 2.375         # every shot is released here, on the near hog line
RELEASE_Y = 33.226
STONES_PER_END = 16


# --- Records -----------------------------------------------------------------
# Natural alignment of these field types is 4 bytes at most, which gives the
# C layout; tests/python checks every size and offset against the compiler's.

_INTEGER_CODES = tuple("bBhHiIlLqQ")  # the ctypes codes of the integer types


class _CheckedField(property):
    """A record's integer field that refuses, with ValueError, a value its C
    type cannot hold (ctypes would store it wrapped), or for a curl any value
    but 0 or 1; offset and size as the ctypes field has them."""

    def __init__(self, record, name, field, ctype):
        what = f"{record.__name__}: {name}"
        if name == "curl":
            def check(value):
                return checks.curl(value, what)
        else:
            low, high = checks.integer_range(ctype)

            def check(value):
                return checks.whole_number(value, low, high, what)
        super().__init__(field.__get__, lambda record, value: field.__set__(record, check(value)))
        self.offset, self.size = field.offset, field.size


def _checked(record):
    """The record, each of its integer fields a _CheckedField."""
    for name, ctype in record._fields_:  # pylint: disable=protected-access
        if getattr(ctype, "_type_", None) in _INTEGER_CODES:
            setattr(record, name, _CheckedField(record, name, getattr(record, name), ctype))
    return record


class StonePosition(ctypes.Structure):
    """One stone's position in metres; (0, 0) when out of play or not thrown."""
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]

    def __iter__(self):
        """x, y = stone, as for an (x, y) pair."""
        return iter((self.x, self.y))

    def __repr__(self):
        return f"StonePosition({self.x!r}, {self.y!r})"


@_checked
class GameState(ctypes.Structure):
    """One position of an end. GameState() is an empty end: every field 0."""
    _fields_ = [
        ("shot_num", ctypes.c_int32),        # shots played in this end: index of the next stone
        ("current_end", ctypes.c_int32),     # end being played, from 0
        ("last_end", ctypes.c_int32),        # last end of the game, same numbering
        ("end_scores", ctypes.c_int32 * 10),
        ("turn_flag", ctypes.c_uint8),
        ("padding", ctypes.c_uint8 * 3),
        ("stones", StonePosition * STONES_PER_END),
    ]

    def copy(self):
        """An independent copy (for trying a shot without changing this one)."""
        return GameState.from_buffer_copy(self)


@_checked
class ShotTarget(ctypes.Structure):
    """Where a shot should come to rest, and its curl (0 or 1)."""
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float), ("curl", ctypes.c_uint8)]


@_checked
class ShotVelocity(ctypes.Structure):
    """A release velocity in metres per second, and its curl (0 or 1)."""
    _fields_ = [("vx", ctypes.c_float), ("vy", ctypes.c_float), ("curl", ctypes.c_uint8)]

    def __repr__(self):
        return f"ShotVelocity({self.vx!r}, {self.vy!r}, {self.curl})"


class MotionFrame(ctypes.Structure):
    """Where the 16 stones are `time` seconds after the release (132 bytes)."""
    _fields_ = [("time", ctypes.c_float), ("stones", StonePosition * 16)]


MOTION_COLLISION = 1  # stones `stone` and `other` touch at (x, y)
MOTION_REMOVAL = 2    # `stone` leaves play at (x, y)
MOTION_REST = 3       # `stone` comes to rest at (x, y)


@_checked
class MotionEvent(ctypes.Structure):
    """A collision, removal or rest at `time` seconds after the release (24 bytes)."""
    _fields_ = [("time", ctypes.c_float), ("kind", ctypes.c_int32), ("stone", ctypes.c_int32),
                ("other", ctypes.c_int32), ("x", ctypes.c_float), ("y", ctypes.c_float)]


# --- The library -------------------------------------------------------------

_PACKAGE_DIR = os.path.dirname(os.path.realpath(__file__))
_BUNDLED = os.path.join(_PACKAGE_DIR, "libcurlsim.so")
_BUILD_TREE = os.path.join(os.path.dirname(os.path.dirname(_PACKAGE_DIR)), "build", "lib",
                           "libcurlsim.so")
_SYSTEM = "libcurlsim.so.0"  # by the dynamic loader's search


def _library_path():
    """The library to load: the environment's, else the first that exists."""
    if os.environ.get("CURLSIM_LIBRARY"):
        return os.environ["CURLSIM_LIBRARY"]
    for path in (_BUNDLED, _BUILD_TREE):
        if os.path.exists(path):
            return path
    return _SYSTEM


LIBRARY_PATH = _library_path()

try:
    _lib = ctypes.CDLL(LIBRARY_PATH)
except OSError as error:
    raise ImportError(
        f"curlsim: cannot load the simulator library {LIBRARY_PATH}: {error} "
        f"(looked for {_BUNDLED}, then {_BUILD_TREE}, then {_SYSTEM}; build it with "
        "'cmake --preset release && cmake --build --preset release', "
        "or set CURLSIM_LIBRARY to its path)") from error

_lib.CreateShot.argtypes = [ShotTarget, ctypes.POINTER(ShotVelocity)]
_lib.CreateShot.restype = ctypes.c_int
_lib.Simulation.argtypes = [ctypes.POINTER(GameState), ShotVelocity, ctypes.c_float,
                            ctypes.c_uint32, ctypes.c_int32]
_lib.Simulation.restype = ctypes.c_int
_lib.PerturbShot.argtypes = [ShotVelocity, ctypes.c_float, ctypes.c_uint32,
                             ctypes.POINTER(ShotVelocity)]
_lib.PerturbShot.restype = ctypes.c_int
_lib.SimulationMotion.argtypes = [
    ctypes.POINTER(GameState), ShotVelocity, ctypes.c_float, ctypes.c_uint32, ctypes.c_int32,
    ctypes.c_float, ctypes.POINTER(MotionFrame), ctypes.c_int32, ctypes.POINTER(ctypes.c_int32),
    ctypes.POINTER(MotionEvent), ctypes.c_int32, ctypes.POINTER(ctypes.c_int32)]
_lib.SimulationMotion.restype = ctypes.c_int
_lib.SimulationBatch.argtypes = [
    ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
    ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p]
_lib.SimulationBatch.restype = ctypes.c_int


def create_shot(x, y, curl):
    """The release velocity whose stone, with nothing in the way, rests at (x, y).

    Any finite target can be reached, also beyond the back line (a takeout is
    aimed at a rest point behind the stone it should hit). Raises ValueError
    for a target that is not finite (as float32) and a curl other than 0 or 1.
    """
    velocity = ShotVelocity()
    target = ShotTarget(x, y, checks.curl(curl, "create_shot: curl"))
    if not _lib.CreateShot(target, ctypes.byref(velocity)):
        raise ValueError(f"create_shot: target ({x!r}, {y!r}) is not finite as float32 metres")
    return velocity


def simulate(state, velocity, error=0.0, seed=0, time_limit_ms=-1):
    """Plays one shot from the release point and overwrites `state` with the result.

    The thrown stone is stones[state.shot_num]; shot_num goes up by one.
    error: standard deviation in metres of where the shot would rest, in each
    axis (0 plays `velocity` exactly). seed: 0 continues the library's own
    generator, any other value restarts it. time_limit_ms: -1 runs until every
    stone rests; t >= 0 stops t ms after the release.

    Returns the number of collisions; -1 (state untouched) for arguments that
    cannot be simulated (shot_num outside 0-15, a velocity that is not finite,
    a time limit below -1); -2 if the shot hit the library's work cap (every
    stone stopped where it was). Raises ValueError for a negative or
    non-finite error, and for a seed or time limit beyond its C type (0 to
    2**32 - 1, up to 2**31 - 1), which ctypes would pass on wrapped.
    """
    _check_shot("simulate", state, velocity)
    checks.execution_error(error, "simulate: error")
    return _lib.Simulation(ctypes.byref(state), velocity, error, _seed(seed, "simulate: seed"),
                           _time_limit(time_limit_ms, "simulate: time_limit_ms"))


def perturb_shot(velocity, error, seed):
    """The velocity that simulate(state, velocity, error, seed) actually plays.

    Playing the result with error 0 gives exactly the same position. Raises
    ValueError for arguments the library refuses.
    """
    _check_velocity("perturb_shot", velocity)
    checks.execution_error(error, "perturb_shot: error")
    played = ShotVelocity()
    if not _lib.PerturbShot(velocity, error, _seed(seed, "perturb_shot: seed"),
                            ctypes.byref(played)):
        raise ValueError(f"perturb_shot: velocity {velocity!r} is not finite")
    return played


def simulate_motion(state, velocity, interval, error=0.0, seed=0, time_limit_ms=-1):
    """simulate(), and the motion of the shot: (result, frames, events).

    The same shot and the same bytes in `state` as simulate with these
    arguments. frames: a MotionFrame every `interval` seconds from the release,
    and a last one at the end of the shot (the positions written to `state`).
    events: MotionEvents, every collision, removal and rest, in order of time.
    result: as simulate returns; on -1 (refused arguments, also an interval
    that is not above 0) the state is untouched and both lists are empty.
    Raises ValueError where simulate does.
    """
    _check_shot("simulate_motion", state, velocity)
    checks.execution_error(error, "simulate_motion: error")
    seed = _seed(seed, "simulate_motion: seed")
    time_limit_ms = _time_limit(time_limit_ms, "simulate_motion: time_limit_ms")
    before = state.copy()
    frame_room, event_room = 512, 64
    while True:
        frames = (MotionFrame * frame_room)()
        events = (MotionEvent * event_room)()
        frame_count, event_count = ctypes.c_int32(0), ctypes.c_int32(0)
        result = _lib.SimulationMotion(ctypes.byref(state), velocity, error, seed,
                                       time_limit_ms, interval, frames, frame_room,
                                       ctypes.byref(frame_count), events, event_room,
                                       ctypes.byref(event_count))
        if result != -3:
            return result, list(frames[:frame_count.value]), list(events[:event_count.value])
        # Too small: play the shot again from the start with room for all of it.
        ctypes.memmove(ctypes.byref(state), ctypes.byref(before), ctypes.sizeof(GameState))
        frame_room = max(frame_room, frame_count.value)
        event_room = max(event_room, event_count.value)


def simulate_batch(positions, shot_nums, velocities, errors=0.0, seeds=0, time_limit_ms=-1,
                   out=None):
    """Many shots in one call into the library; NumPy arrays in and out.

    See curlsim.arrays.simulate_batch (this needs NumPy; the rest of the
    package does not).
    """
    from curlsim import arrays  # pylint: disable=import-outside-toplevel
    return arrays.simulate_batch(positions, shot_nums, velocities, errors, seeds, time_limit_ms,
                                 out)


_SEEDS = checks.integer_range(ctypes.c_uint32)
_TIME_LIMITS = checks.integer_range(ctypes.c_int32)


def _seed(seed, what):
    return checks.whole_number(seed, *_SEEDS, what)


def _time_limit(time_limit_ms, what):
    # The library refuses limits below -1 itself: its -1 tells the caller so.
    return checks.whole_number(time_limit_ms, *_TIME_LIMITS, what)


def _check_velocity(function, velocity):
    if not isinstance(velocity, ShotVelocity):
        raise TypeError(f"{function}: velocity must be a curlsim.ShotVelocity, "
                        f"not {type(velocity).__name__}")


def _check_shot(function, state, velocity):
    if not isinstance(state, GameState):
        raise TypeError(f"{function}: state must be a curlsim.GameState")
    _check_velocity(function, velocity)
