"""The data-model generator's checks: the real description passes, and each
kind of slip in a description fails the run with a message naming it."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from description_edits import check_slips, drop_line, replace_line, swap_lines

SOURCE = Path(__file__).resolve().parents[2]
GENERATOR = SOURCE / "tools" / "gen_data_model.py"
DESCRIPTION = SOURCE / "Interfaces" / "DataInterface" / "DataModel.txt"


# (name, change of the description, text the failure names)
SLIPS = [
    ("id off by one", lambda t: replace_line(t, "1504|", "1505|User/Presentation/Colour|attribute|0..1|int|0||0..|||"),
     "its place in the tree gives"),
    ("path given twice", lambda t: replace_line(t, "1504|", "1504|User/Presentation/Icon|attribute|0..1|text|\"0\"|||||"),
     "given twice"),
    ("children out of their order",
     lambda t: swap_lines(t, "1503|User/Presentation/Background", "1505|User/Presentation/Icon"),
     "its place in the tree gives"),
    ("leaf missing from a document", lambda t: drop_line(t, "1505|User/Presentation/Icon"), "its place in the tree gives"),
    ("leaf missing from a program kind", lambda t: drop_line(t, "181|Dry/Process/PreDry/Temp"),
     "its place in the tree gives"),
    ("preset outside the bounds",
     lambda t: replace_line(t, "1303|", "1303|Settings/Current/DisplayBrightness|attribute|0..1|int|101||0..100|||"),
     "breaks the leaf's own facets"),
    ("fixed value outside the enumeration",
     lambda t: replace_line(t, "51|", '51|Desktop/List/Link/Resource/Type|attribute|0..1|text||"doc"||||pic,pdf'),
     "breaks the leaf's own facets"),
    ("bound that is not whole",
     lambda t: replace_line(t, "1303|", "1303|Settings/Current/DisplayBrightness|attribute|0..1|int|100||0..99.5|||"),
     "bounds are whole numbers"),
    ("unknown form", lambda t: replace_line(t, "1505|", "1505|User/Presentation/Icon|attr|0..1|text|\"0\"|||||"),
     "unknown form"),
    ("field missing", lambda t: replace_line(t, "1505|", "1505|User/Presentation/Icon|attribute|0..1|text"),
     "11 fields expected"),
    ("a choice holding something else",
     lambda t: replace_line(t, "85|Double/Identification/Loc/Lang", "85|Double/Identification/Loc/Lang|name|1|text||||||"),
     "Lang, then Name"),
    ("path too long",
     lambda t: replace_line(t, "1505|", "1505|User/Presentation/" + "I" * 70 + "|attribute|0..1|text|\"0\"|||||"),
     "length or depth limit"),
    ("constant of an unknown key", lambda t: t + "constant|User/Presentation/Shade\n", "unknown key"),
]


def run(description_text, folder):
    description = Path(folder) / "DataModel.txt"
    description.write_text(description_text)
    return subprocess.run([sys.executable, "-B", str(GENERATOR), str(description), "--review", str(Path(folder) / "out")],
                          capture_output=True, text=True)


class GeneratorTest(unittest.TestCase):
    def test_the_description_generates_every_file(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run(DESCRIPTION.read_text(), folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            out = Path(folder) / "out"
            names = sorted(p.name for p in out.iterdir())
            self.assertEqual(names, ["AutoGenKeyTable.cpp", "AutoGenKeyTable.h", "Desktop.xsd",
                                     "DesktopCollection.xsd", "KeyTable.txt", "Material.xsd", "MaterialTemplate.xsd",
                                     "ProgramKinds.xsd", "Settings.xsd", "Threshholds.xsd", "User.xsd"])
            listing = (out / "KeyTable.txt").read_text().splitlines()
            self.assertEqual(len(listing), 1512)
            self.assertEqual(listing[399], "399|_MaterialCollection/List/Program")
            self.assertEqual(listing[1009], "1009|_TemplateCollection/ProgramChoice")

    def test_each_slip_fails_the_run(self):
        check_slips(self, DESCRIPTION.read_text(), SLIPS, run)


if __name__ == "__main__":
    unittest.main()
