"""The old program kind table's generator: the real description passes
with a row for every line, and each kind of slip in it fails the run with
a message naming it."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from description_edits import check_slips, replace_line, swap_lines

SOURCE = Path(__file__).resolve().parents[2]
GENERATOR = SOURCE / "tools" / "gen_old_kind_table.py"
DESCRIPTION = SOURCE / "Interfaces" / "DataInterface" / "OldProgramKinds.txt"

# (name, change of the description, text the failure names)
SLIPS = [
    ("unknown kind", lambda t: replace_line(t, "Dry | always | predry_temp", "Drier | always | predry_temp | "
                                            "Process/PreDry/Temp | copy"), "unknown kind Drier"),
    ("unknown condition", lambda t: replace_line(t, "Dry | always | predry_temp", "Dry | sometimes | predry_temp | "
                                                 "Process/PreDry/Temp | copy"), "unknown condition sometimes"),
    ("unknown conversion", lambda t: replace_line(t, "Dry | always | predry_temp", "Dry | always | predry_temp | "
                                                  "Process/PreDry/Temp | scaled"), "unknown conversion scaled"),
    ("a copy without its old name", lambda t: replace_line(t, "Dry | always | predry_temp", "Dry | always | - | "
                                                           "Process/PreDry/Temp | copy"), "copy reads 1 old names"),
    ("a minimum without its limit key",
     lambda t: replace_line(t, "Sinter | without-predry | - | Process/PreDry/Lift",
                            "Sinter | without-predry | - | Process/PreDry/Lift | minimum-of | 0"),
     "minimum-of needs a limit key"),
    ("a key outside the process", lambda t: replace_line(t, "Dry | always | predry_temp", "Dry | always | predry_temp | "
                                                         "PreDry/Temp | copy"), "bad key PreDry/Temp"),
    ("the rows of a kind apart", lambda t: swap_lines(t, "Single | always | predry_lift1", "Dry | always | predry_temp"),
     "are not together"),
]


def run(text, folder):
    description = Path(folder) / "OldProgramKinds.txt"
    description.write_text(text)
    return subprocess.run([sys.executable, "-B", str(GENERATOR), str(description), str(Path(folder) / "out.cpp")],
                          capture_output=True, text=True)


class GenOldKindTableTest(unittest.TestCase):
    def test_the_description_gives_a_row_per_line(self):
        text = DESCRIPTION.read_text()
        rows = [line for line in text.splitlines() if line.strip() and not line.startswith("#")]
        with tempfile.TemporaryDirectory() as folder:
            result = run(text, folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            table = (Path(folder) / "out.cpp").read_text()
        self.assertEqual(table.count("    {\""), len(rows))
        self.assertIn('{"Single", OldProgramKindRow::When::Always, "vac_temp,predry_temp", "Process/Heat/Temp", '
                      'OldProgramKindRow::Conversion::LargerOf, 0, nullptr}', table)

    def test_slips_fail_the_run(self):
        check_slips(self, DESCRIPTION.read_text(), SLIPS, run)


if __name__ == "__main__":
    unittest.main()
