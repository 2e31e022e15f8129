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
"""

import numpy as np

import curlsim

__all__ = ["VELOCITY_DTYPE", "velocities", "create_shots", "positions_of", "simulate_batch"]

VELOCITY_DTYPE = np.dtype({"names": ["vx", "vy", "curl"], "formats": ["<f4", "<f4", "u1"],
                           "offsets": [0, 4, 8], "itemsize": 12})
assert VELOCITY_DTYPE.itemsize == curlsim.ctypes.sizeof(curlsim.ShotVelocity)


def velocities(vx, vy, curl):
    """A VELOCITY_DTYPE array from arrays (or numbers) of vx, vy and curl."""
    vx, vy, curl = np.broadcast_arrays(np.asarray(vx, np.float32), np.asarray(vy, np.float32),
                                       np.asarray(curl, np.uint8))
    result = np.empty(vx.shape, VELOCITY_DTYPE)
    result["vx"], result["vy"], result["curl"] = vx, vy, curl
    return result


def create_shots(x, y, curl):
    """The release velocities whose stones rest at the targets (x, y), as
    create_shot gives them one by one; x, y, curl broadcast to one shape."""
    x, y, curl = np.broadcast_arrays(np.asarray(x, np.float64), np.asarray(y, np.float64),
                                     np.asarray(curl))
    result = np.empty(x.shape, VELOCITY_DTYPE)
    flat = result.reshape(-1)
    for i, (tx, ty, c) in enumerate(zip(x.flat, y.flat, curl.flat)):
        shot = curlsim.create_shot(float(tx), float(ty), int(c))
        flat[i] = (shot.vx, shot.vy, shot.curl)
    return result


def positions_of(state):
    """A GameState's 16 stones as a (16, 2) float32 array (a copy)."""
    return np.frombuffer(bytes(state.stones), np.float32).reshape(16, 2).copy()


def _column(values, dtype, count, name):
    """An (n,) array of dtype, or None for the number 0 (the library reads a
    null array as 0 for every shot, and no array need be made)."""
    array = np.asarray(values)
    if array.ndim == 0 and array == 0:
        return None
    if array.ndim == 0:
        return np.full(count, array, dtype)
    array = np.ascontiguousarray(array, dtype)
    if array.shape != (count,):
        raise ValueError(f"simulate_batch: {name} must be one number or {count} of them")
    return array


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
    positions = np.ascontiguousarray(positions, np.float32)
    if positions.ndim != 3 or positions.shape[1:] != (16, 2):
        raise ValueError(f"simulate_batch: positions must be (n, 16, 2), not {positions.shape}")
    count = positions.shape[0]
    if isinstance(velocities, curlsim.ShotVelocity):  # one for every shot
        velocities = globals()["velocities"](velocities.vx, velocities.vy, velocities.curl)
    velocity_array = np.asarray(velocities)
    if velocity_array.dtype != VELOCITY_DTYPE:
        raise TypeError("simulate_batch: velocities must have curlsim.arrays.VELOCITY_DTYPE")
    if velocity_array.ndim == 0:
        velocity_array = np.full(count, velocity_array, VELOCITY_DTYPE)
    velocity_array = np.ascontiguousarray(velocity_array)
    if velocity_array.shape != (count,):
        raise ValueError(f"simulate_batch: velocities must be one or {count}")
    shot_nums = np.ascontiguousarray(np.broadcast_to(np.asarray(shot_nums, np.int32), (count,)))
    errors = _column(errors, np.float32, count, "errors")
    seed_values = np.asarray(seeds)
    if seed_values.size and (seed_values.min() < 0 or seed_values.max() > 0xFFFFFFFF):
        raise ValueError("simulate_batch: seeds must be in 0 to 2**32 - 1")
    seeds = _column(seed_values, np.uint32, count, "seeds")
    # 2. Where the results go.
    if out is None:
        after, results = np.empty_like(positions), np.empty(count, np.int32)
    else:
        after, results = out
        if not (after.dtype == np.float32 and after.shape == positions.shape
                and after.flags.c_contiguous and results.dtype == np.int32
                and results.shape == (count,) and results.flags.c_contiguous):
            raise ValueError("simulate_batch: out must be (n, 16, 2) float32 and (n,) int32, "
                             "contiguous")
    # 3. One call for all of them.
    status = curlsim._lib.SimulationBatch(  # pylint: disable=protected-access
        count, shot_nums.ctypes.data, positions.ctypes.data, velocity_array.ctypes.data,
        _address(errors), _address(seeds), time_limit_ms, after.ctypes.data, results.ctypes.data)
    if status != 0:
        raise ValueError(f"simulate_batch: refused time limit {time_limit_ms}")
    return after, results
