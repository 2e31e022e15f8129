"""Files of JSON lines (match records, tournament results) as the tools read
them: one JSON value a line, and a line that cannot be read named by its
number, with why, instead of a stack trace. A line is read as the record
reader of the curlsim package reads it (curlsim.record.parse_line), which
also reads the tools' records.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
from curlsim import record  # noqa: E402
from curlsim.record import shown  # noqa: E402,F401  (the tools quote values with it)


class BadLine(ValueError):
    """A file or line that cannot be read as JSON lines; the message says where and why."""


def parse(line, line_number):
    """The JSON value of one line; BadLine saying why it is not one."""
    try:
        return record.parse_line(line, line_number)
    except ValueError as error:
        raise BadLine(str(error)) from None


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


def read_record(path):
    """The curlsim.record.Record of the record file at `path`; BadLine naming
    the file and the line for one that is not a record."""
    try:
        return record.read(path)
    except record.RecordError as error:
        raise BadLine(str(error)) from None
