#!/usr/bin/python3
"""Generates the old program kind table from its description.

Usage: gen_old_kind_table.py <description> <output file>

Writes the definition of kOldProgramKindRows and kOldProgramKindRowCount
(Interfaces/DataInterface/OldProgramKindTable.h) from
Interfaces/DataInterface/OldProgramKinds.txt.
"""

import re
import sys
from pathlib import Path

TABLE_NAME = "Interfaces/DataInterface/OldProgramKinds.txt"
KINDS = ("Single", "Double", "Press", "Dry", "Sinter")
WHEN = {"always": "Always", "with-predry": "WithPreDry", "without-predry": "WithoutPreDry"}
# Conversion: (enumerator, old names it reads, needs a limit key)
CONVERSIONS = {
    "copy": ("Copy", 1, False),
    "flag": ("Flag", 1, False),
    "constant": ("Constant", 0, False),
    "larger-of": ("LargerOf", 2, False),
    "pressure-level": ("PressureLevel", 1, False),
    "cooling-mode": ("CoolingMode", 3, False),
    "clamped": ("Clamped", 1, False),
    "minimum-of": ("MinimumOf", 0, True),
    "gradient-duration": ("GradientDuration", 0, True),
}
NAME = re.compile(r"^[a-z][a-z0-9_]*$")
KEY = re.compile(r"^Process(/[A-Za-z][A-Za-z0-9]*)+$")


class TableError(Exception):
    pass


def parse_row(text, line):
    cells = [cell.strip() for cell in text.split("|")]
    if not 5 <= len(cells) <= 7:
        raise TableError("%s:%d: 5 to 7 cells expected" % (TABLE_NAME, line))
    kind, when, names, key, conversion = cells[:5]
    if kind not in KINDS:
        raise TableError("%s:%d: unknown kind %s" % (TABLE_NAME, line, kind))
    if when not in WHEN:
        raise TableError("%s:%d: unknown condition %s" % (TABLE_NAME, line, when))
    if conversion not in CONVERSIONS:
        raise TableError("%s:%d: unknown conversion %s" % (TABLE_NAME, line, conversion))
    enumerator, reads, limited = CONVERSIONS[conversion]
    old = [] if names == "-" else names.split()
    if len(old) != reads or not all(NAME.match(name) for name in old):
        raise TableError("%s:%d: %s reads %d old names" % (TABLE_NAME, line, conversion, reads))
    if not KEY.match(key):
        raise TableError("%s:%d: bad key %s" % (TABLE_NAME, line, key))
    number = cells[5] if len(cells) > 5 else "0"
    if not re.match(r"^-?\d+$", number):
        raise TableError("%s:%d: bad number %s" % (TABLE_NAME, line, number))
    limit = cells[6] if len(cells) > 6 else ""
    if limited != bool(limit) or (limit and not KEY.match(limit)):
        raise TableError("%s:%d: %s %s a limit key" % (TABLE_NAME, line, conversion,
                                                       "needs" if limited else "takes no"))
    return (kind, WHEN[when], ",".join(old), key, enumerator, int(number), limit)


def parse(path):
    rows = []
    seen = set()
    for line, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), start=1):
        text = raw.strip()
        if not text or text.startswith("#"):
            continue
        row = parse_row(text, line)
        kind = row[0]
        if seen and kind != rows[-1][0] and kind in seen:
            raise TableError("%s:%d: the rows of %s are not together" % (TABLE_NAME, line, kind))
        seen.add(kind)
        rows.append(row)
    return rows


def render(rows):
    out = ["// Generated from %s by tools/gen_old_kind_table.py. Do not edit." % TABLE_NAME,
           '#include "Interfaces/DataInterface/OldProgramKindTable.h"',
           "",
           "const OldProgramKindRow kOldProgramKindRows[] = {"]
    for kind, when, old, key, conversion, number, limit in rows:
        out.append('    {"%s", OldProgramKindRow::When::%s, "%s", "%s", OldProgramKindRow::Conversion::%s, %d, %s},'
                   % (kind, when, old, key, conversion, number, '"%s"' % limit if limit else "nullptr"))
    out += ["};",
            "",
            "const std::size_t kOldProgramKindRowCount = sizeof(kOldProgramKindRows) / sizeof(kOldProgramKindRows[0]);",
            ""]
    return "\n".join(out)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        text = render(parse(argv[1]))
    except TableError as error:
        sys.stderr.write("%s\n" % error)
        return 1
    target = Path(argv[2])
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists() or target.read_text(encoding="utf-8") != text:
        target.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
