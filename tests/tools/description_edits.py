"""Line edits of the generators' descriptions, for the tests that check
that each kind of slip fails a generator run."""


def replace_line(text, start, new_line):
    lines = text.splitlines()
    index = next(i for i, line in enumerate(lines) if line.startswith(start))
    lines[index] = new_line
    return "\n".join(lines) + "\n"


def drop_line(text, start):
    return "\n".join(line for line in text.splitlines() if not line.startswith(start)) + "\n"


def swap_lines(text, first, second):
    lines = text.splitlines()
    a = next(i for i, line in enumerate(lines) if line.startswith(first))
    b = next(i for i, line in enumerate(lines) if line.startswith(second))
    lines[a], lines[b] = lines[b], lines[a]
    return "\n".join(lines) + "\n"
