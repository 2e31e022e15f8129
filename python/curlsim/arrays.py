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
    array = np.ascontiguousarray(np.broadcast_to(np.asarray(values, dtype), (count,)))
    if array.dtype != dtype:
        raise TypeError(f"simulate_batch: {name} must be {dtype}")
    return array


def simulate_batch(positions, shot_nums, velocities, errors=0.0, seeds=0, time_limit_ms=-1):
    """Plays n shots in one call: returns (positions after, results).

    positions: (n, 16, 2), read as float32 (not changed). shot_nums, errors
    and seeds: arrays of n, or one number for every shot. velocities: n
    VELOCITY_DTYPE records (see velocities() and create_shots()), or one
    curlsim.ShotVelocity for every shot.
    time_limit_ms: as simulate's, for every shot. The positions returned are a
    new (n, 16, 2) float32 array; results an (n,) int32 array of what simulate
    returns for each shot (-1 refused: its stones unchanged).
    """
    # 1. Every input as a contiguous array of the library's types.
    positions = np.ascontiguousarray(positions, np.float32)
    if positions.ndim != 3 or positions.shape[1:] != (16, 2):
        raise ValueError(f"simulate_batch: positions must be (n, 16, 2), not {positions.shape}")
    count = positions.shape[0]
    if isinstance(velocities, curlsim.ShotVelocity):  # one for every shot
        velocities = globals()["velocities"](velocities.vx, velocities.vy, velocities.curl)
    velocity_array = np.ascontiguousarray(np.broadcast_to(np.asarray(velocities), (count,)))
    if velocity_array.dtype != VELOCITY_DTYPE:
        raise TypeError("simulate_batch: velocities must have curlsim.arrays.VELOCITY_DTYPE")
    shot_nums = _column(shot_nums, np.int32, count, "shot_nums")
    errors = _column(errors, np.float32, count, "errors")
    seeds = _column(np.asarray(seeds, np.int64), np.int64, count, "seeds")
    if count and (seeds.min() < 0 or seeds.max() > 0xFFFFFFFF):
        raise ValueError("simulate_batch: seeds must be in 0 to 2**32 - 1")
    seeds = seeds.astype(np.uint32)
    # 2. One call for all of them.
    out = np.empty_like(positions)
    results = np.empty(count, np.int32)
    status = curlsim._lib.SimulationBatch(  # pylint: disable=protected-access
        count, shot_nums.ctypes.data, positions.ctypes.data, velocity_array.ctypes.data,
        errors.ctypes.data, seeds.ctypes.data, time_limit_ms, out.ctypes.data,
        results.ctypes.data)
    if status != 0:
        raise ValueError(f"simulate_batch: refused time limit {time_limit_ms}")
    return out, results
