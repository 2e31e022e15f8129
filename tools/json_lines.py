"""Files of JSON lines (match records, tournament results) as the tools read
them: one JSON value a line, and a line that cannot be read named by its
number, with why, instead of a stack trace.

Python's parser gives up on a line nested deeper than its recursion limit
(RecursionError) and on an integer of more than 4300 digits (ValueError); a
file may hold either, so both are a bad line like any other text that is not
JSON.
"""

import json


class BadLine(ValueError):
    """A file or line that cannot be read as JSON lines; the message says where and why."""


def parse(line, line_number):
    """The JSON value of one line; BadLine saying why it is not one."""
    try:
        return json.loads(line)
    except RecursionError:
        raise BadLine(f"line {line_number} is not JSON (nested deeper than this tool "
                      "reads)") from None
    except json.JSONDecodeError as error:
        raise BadLine(f"line {line_number} is not JSON ({error.msg})") from None
    except ValueError:  # the one other refusal: an integer too long to convert
        raise BadLine(f"line {line_number} is not JSON (a number of more digits than this "
                      "tool reads)") from None


def read(path):
    """(line number, value) of every line of the file at `path` that is not
    blank; BadLine, naming the file, for a file that cannot be read or a line
    that is not JSON."""
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read()
    except (OSError, UnicodeDecodeError) as error:
        raise BadLine(f"{path}: cannot read it ({error})") from None
    try:
        return [(number, parse(line, number))
                for number, line in enumerate(text.splitlines(), start=1) if line.strip()]
    except BadLine as error:
        raise BadLine(f"{path}: {error}") from None


SHOWN_LENGTH = 80  # characters of a value from a file that a message quotes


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
