"""NumPy arrays for the simulator: many shots in one call (SimulationBatch).

Layouts, the same bytes as the library's records::

    positions    (n, 16, 2) float32   the 16 stones of each shot's position, (x, y)
    shot_nums    (n,) int32           the stone each shot throws (GameState.shot_num)
    velocities   (n,) VELOCITY_DTYPE  vx, vy (float32), curl (uint8), 12 bytes each
    errors       (n,) float32         execution error in metres
    seeds        (n,) uint32          each shot's seed
    results      (n,) int32           what simulate returns for each shot

simulate_batch(...)[0][i], [1][i] are exactly, bit for bit, the stones and the
result of simulate() on that position with that velocity, error and seed; a
shot with error above 0 needs a seed other than 0 (it draws from its own seed,
never from the library's shared generator), else its result is -1.

Values that NumPy would cast to another (a curl of 300 to 44, a seed of 2**32
to 0, a shot number of 6.5 to 6) raise ValueError, by the rules of
curlsim.checks, as do output arrays the library cannot write into as they are.
"""

import ctypes
import functools

import numpy as np

import curlsim
from curlsim import checks

__all__ = ["VELOCITY_DTYPE", "velocities", "create_shots", "positions_of", "simulate_batch"]

VELOCITY_DTYPE = np.dtype({"names": ["vx", "vy", "curl"], "formats": ["<f4", "<f4", "u1"],
                           "offsets": [0, 4, 8], "itemsize": 12})
assert VELOCITY_DTYPE.itemsize == curlsim.ctypes.sizeof(curlsim.ShotVelocity)


def velocities(vx, vy, curl):
    """A VELOCITY_DTYPE array from arrays (or numbers) of vx, vy and curl (each 0 or 1)."""
    vx, vy, curl = np.broadcast_arrays(np.asarray(vx, np.float32), np.asarray(vy, np.float32),
                                       _curls(curl, "velocities: curl"))
    result = np.empty(vx.shape, VELOCITY_DTYPE)
    result["vx"], result["vy"], result["curl"] = vx, vy, curl
    return result


def create_shots(x, y, curl):
    """The release velocities whose stones rest at the targets (x, y), as
    create_shot gives them one by one; x, y, curl broadcast to one shape."""
    x, y, curl = np.broadcast_arrays(np.asarray(x, np.float64), np.asarray(y, np.float64),
                                     _curls(curl, "create_shots: curl"))
    result = np.empty(x.shape, VELOCITY_DTYPE)
    flat = result.reshape(-1)
    for i, (tx, ty, c) in enumerate(zip(x.flat, y.flat, curl.flat)):
        shot = curlsim.create_shot(float(tx), float(ty), int(c))
        flat[i] = (shot.vx, shot.vy, shot.curl)
    return result


def positions_of(state):
    """A GameState's 16 stones as a (16, 2) float32 array (a copy)."""
    return np.frombuffer(bytes(state.stones), np.float32).reshape(16, 2).copy()


def _refuse(check, array, wrong, what, *rule):
    """Raises the ValueError of `check` for the first value of `array` marked
    `wrong` (the message of the rule that it breaks, from its one home)."""
    first = array[wrong].flat[0]
    check(first.item() if isinstance(first, np.generic) else first, *rule, what)
    raise AssertionError(f"{check.__name__} let {what} {first!r} through")


def _errors(values, what):
    """values, each an execution error the library plays (checks.execution_error):
    an error it would refuse is refused here, not voided shot by shot."""
    array = np.asarray(values)
    if array.dtype.kind not in "biuf":  # no numbers: each value checked alone
        return np.array([checks.execution_error(value, what) for value in array.flat],
                        np.float64).reshape(array.shape)
    with np.errstate(over="ignore"):  # a value beyond float32 is refused just below
        wrong = ~np.isfinite(array.astype(np.float32)) | (array < 0)
    if wrong.any():
        _refuse(checks.execution_error, array, wrong, what)
    return array


def _curls(values, what):
    """values as a uint8 array of curls, each 0 or 1 (checks.curl)."""
    array = np.asarray(values)
    if array.dtype.kind not in "biuf":  # no numbers: each value checked alone
        return np.array([checks.curl(value, what) for value in array.flat],
                        np.uint8).reshape(array.shape)
    counter_clockwise, clockwise = checks.CURLS
    wrong = (array != counter_clockwise) & (array != clockwise)
    if wrong.any():
        _refuse(checks.curl, array, wrong, what)
    return array.astype(np.uint8, copy=False)


@functools.lru_cache(maxsize=None)
def _dtype(ctype):
    return np.dtype(ctype)  # slow to work out from a ctypes type, so once for each


def _integers(values, ctype, what):
    """values as an array of the C integer type ctype (checks.integer): whole
    numbers that it holds, never cast to another number."""
    array, dtype = np.asarray(values), _dtype(ctype)
    if np.can_cast(array.dtype, dtype):  # every value of the type fits
        return array.astype(dtype, copy=False)
    if array.ndim == 0 or array.dtype.kind not in "iuf":  # one number, or no numbers
        return np.array([checks.integer(value, ctype, what) for value in array.flat],
                        dtype).reshape(array.shape)
    low, high = checks.integer_range(ctype)
    with np.errstate(invalid="ignore"):  # NaN is wrong, and no warning
        wrong = ~((array >= low) & (array <= high) & (np.floor(array) == array))
    if wrong.any():
        _refuse(checks.integer, array, wrong, what, ctype)
    return array.astype(dtype)


def _column(values, dtype, count, what, optional=True):
    """An (n,) contiguous array of dtype from one number or n of them; for an
    optional column, None for the number 0 (the library reads a null array as
    0 for every shot, and no array need be made)."""
    array = np.asarray(values)
    if array.ndim == 0:
        return None if optional and array == 0 else np.full(count, array, dtype)
    if array.shape != (count,):
        raise ValueError(f"{what} must be one number or {count} of them, not {array.shape}")
    return np.require(array, dtype, ["C_CONTIGUOUS", "ALIGNED"])


def _output(array, dtype, shape, what):
    """`array`, if the library can write `shape` values of dtype into it as
    they lie in memory; else ValueError saying why not."""
    if not isinstance(array, np.ndarray):
        raise ValueError(f"{what} must be a NumPy array, not {type(array).__name__}")
    if array.dtype != dtype:
        raise ValueError(f"{what} must be of dtype {np.dtype(dtype)}, not {array.dtype}")
    if array.shape != shape:
        raise ValueError(f"{what} must have shape {shape}, not {array.shape}")
    if not array.flags.c_contiguous:
        raise ValueError(f"{what} must be C-contiguous (a view with gaps, or transposed, "
                         "is not)")
    if not array.flags.aligned:
        raise ValueError(f"{what} is not aligned for {np.dtype(dtype)}")
    if not array.flags.writeable:
        raise ValueError(f"{what} is read-only")
    return array


def _check_overlap(after, results, inputs):
    """The library writes each shot's stones and result while it still reads
    the shots after it: the out arrays share no memory with each other or with
    an input, except that positions after may be the positions themselves."""
    if np.may_share_memory(after, results):
        raise ValueError("simulate_batch: out positions and out results share memory")
    for name, given in inputs.items():
        # Both (n, 16, 2) float32 and contiguous: the same start is the same array.
        in_place = name == "positions" and after.ctypes.data == given.ctypes.data
        for out_name, out in (("positions", after), ("results", results)):
            if given is not None and not (in_place and out is after) \
                    and np.may_share_memory(out, given):
                raise ValueError(f"simulate_batch: out {out_name} shares memory with {name}"
                                 + (" (out positions may only be positions itself)"
                                    if name == "positions" else ""))


def _address(array):
    return None if array is None else array.ctypes.data


def simulate_batch(positions, shot_nums, velocities, errors=0.0, seeds=0, time_limit_ms=-1,
                   out=None):
    """Plays n shots in one call: returns (positions after, results).

    positions: (n, 16, 2), read as float32 (not changed). shot_nums, errors
    and seeds: arrays of n, or one number for every shot. velocities: n
    VELOCITY_DTYPE records (see velocities() and create_shots()), or one
    curlsim.ShotVelocity for every shot. time_limit_ms: as simulate's, for
    every shot. out: (positions_after, results) arrays to write into, an
    (n, 16, 2) float32 and an (n,) int32 array (positions_after may be
    positions itself); without it both are new. Results: what simulate
    returns for each shot (-1 refused: its stones unchanged).

    The call's own cost is the library's for the shots: arrays of the right
    type and layout are passed as they are, numbers 0 as no array at all.
    Arrays made anew each call (out not given, numbers other than 0 for
    errors or seeds, other types) cost time to allocate and fill.
    """
    # 1. Every input as a contiguous array of the library's types.
    positions = np.require(positions, np.float32, ["C_CONTIGUOUS", "ALIGNED"])
    if positions.ndim != 3 or positions.shape[1:] != (16, 2):
        raise ValueError(f"simulate_batch: positions must be (n, 16, 2), not {positions.shape}")
    count = checks.integer(positions.shape[0], ctypes.c_int32, "simulate_batch: shots")
    if isinstance(velocities, curlsim.ShotVelocity):  # one for every shot
        velocities = globals()["velocities"](velocities.vx, velocities.vy, velocities.curl)
    velocity_array = np.asarray(velocities)
    if velocity_array.dtype != VELOCITY_DTYPE:
        raise TypeError("simulate_batch: velocities must have curlsim.arrays.VELOCITY_DTYPE")
    if velocity_array.ndim == 0:
        velocity_array = np.full(count, velocity_array, VELOCITY_DTYPE)
    velocity_array = np.require(velocity_array, VELOCITY_DTYPE, ["C_CONTIGUOUS", "ALIGNED"])
    if velocity_array.shape != (count,):
        raise ValueError(f"simulate_batch: velocities must be one or {count}")
    _curls(velocity_array["curl"], "simulate_batch: velocities' curl")
    shot_nums = _column(_integers(shot_nums, ctypes.c_int32, "simulate_batch: shot_nums"),
                        np.int32, count, "simulate_batch: shot_nums", optional=False)
    errors = _column(_errors(errors, "simulate_batch: errors"), np.float32, count,
                     "simulate_batch: errors")
    seeds = _column(_integers(seeds, ctypes.c_uint32, "simulate_batch: seeds"), np.uint32,
                    count, "simulate_batch: seeds")
    time_limit_ms = checks.integer(time_limit_ms, ctypes.c_int32, "simulate_batch: time_limit_ms")
    # 2. Where the results go: arrays the library may write as they lie.
    if out is None:
        after, results = np.empty_like(positions), np.empty(count, np.int32)
    else:
        if not isinstance(out, (tuple, list)) or len(out) != 2:
            raise ValueError("simulate_batch: out must be a pair (positions_after, results)")
        after = _output(out[0], np.float32, positions.shape, "simulate_batch: out positions")
        results = _output(out[1], np.int32, (count,), "simulate_batch: out results")
        _check_overlap(after, results,
                       {"positions": positions, "shot_nums": shot_nums,
                        "velocities": velocity_array, "errors": errors, "seeds": seeds})
    # 3. One call for all of them.
    status = curlsim._lib.SimulationBatch(  # pylint: disable=protected-access
        count, shot_nums.ctypes.data, positions.ctypes.data, velocity_array.ctypes.data,
        _address(errors), _address(seeds), time_limit_ms, after.ctypes.data, results.ctypes.data)
    if status != 0:
        raise ValueError(f"simulate_batch: refused time limit {time_limit_ms}")
    return after, results
