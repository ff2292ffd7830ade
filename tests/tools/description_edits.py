"""Line edits of the generators' descriptions, for the tests that check
that each kind of slip fails a generator run."""

import tempfile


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


def check_slips(test, text, slips, run):
    """Each (name, change, message) of slips: run on the changed text in a
    temporary folder fails with exit status 1 and names message."""
    for name, change, message in slips:
        with test.subTest(name), tempfile.TemporaryDirectory() as folder:
            result = run(change(text), folder)
            test.assertEqual(result.returncode, 1, name)
            test.assertIn(message, result.stderr, name)
