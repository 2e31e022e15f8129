"""What a value must be before it goes to the library, each rule in one place.

ctypes passes a number on silently changed when its C type cannot hold it (a
seed of 2**32 becomes 0, a curl of 256 becomes 0, the other curl), and the
library then plays something other than what was asked. So the binding and
the array calls check each such value here first and raise ValueError saying
what is wrong. Standard library only: curlsim.arrays applies the same rules
to arrays by calling these on the first value that breaks them.

`what` names the value for the message: the function or record, then the
argument or field ("simulate: seed", "ShotVelocity: curl").
"""

import ctypes
import functools
import math
import numbers

CURLS = (0, 1)  # counter-clockwise, clockwise


@functools.lru_cache(maxsize=None)
def integer_range(ctype):
    """(lowest, highest) value of a ctypes integer type."""
    bits = 8 * ctypes.sizeof(ctype)
    if ctype(-1).value < 0:  # signed
        return -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return 0, (1 << bits) - 1


def whole_number(value, low, high, what):
    """value as an int, if it is a whole number from low to high; floats that
    are whole numbers will do (an observation array holds counts as floats)."""
    if type(value) is int and low <= value <= high:  # pylint: disable=unidiomatic-typecheck
        return value  # the common case, without the slower checks below
    if isinstance(value, numbers.Integral):
        number = int(value)
    elif isinstance(value, numbers.Real) and math.isfinite(value) and value == int(value):
        number = int(value)
    else:
        number = None
    if number is None or not low <= number <= high:
        raise ValueError(f"{what} {value!r} is not a whole number from {low} to {high}")
    return number


def integer(value, ctype, what):
    """value as an int that the C integer type ctype holds unchanged."""
    return whole_number(value, *integer_range(ctype), what)


def curl(value, what):
    """A curl as the library takes it: 0 or 1 (the library would play any
    other value as 1, after ctypes has wrapped it to 8 bits)."""
    try:
        if value in CURLS:
            return int(value)
    except (TypeError, ValueError):
        pass  # an array, or a value that cannot be compared with a number
    raise ValueError(f"{what} {value!r} is not 0 or 1")


def execution_error(value, what):
    """An execution error (metres) the library plays: finite, from 0, and
    finite as the float32 the library receives."""
    if isinstance(value, numbers.Real) and not isinstance(value, bool) and value >= 0:
        try:
            if math.isfinite(ctypes.c_float(value).value):
                return float(value)
        except OverflowError:
            pass  # an int beyond any float
    raise ValueError(f"{what} {value!r} is not a finite number of metres from 0")
