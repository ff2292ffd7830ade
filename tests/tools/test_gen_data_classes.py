"""The data-class generator's checks: the real class description passes,
and each kind of slip in it fails the run with a message naming it."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from description_edits import check_slips, replace_line, swap_lines

SOURCE = Path(__file__).resolve().parents[2]
GENERATOR = SOURCE / "tools" / "gen_data_classes.py"
MODEL = SOURCE / "Interfaces" / "DataInterface" / "DataModel.txt"
CLASSES = SOURCE / "Interfaces" / "DataInterface" / "DataClasses.txt"


# (name, change of the class description, text the failure names)
SLIPS = [
    ("path that is not the key's", lambda t: replace_line(t, "member|1504|", "member|1504|User/Presentation/Icon"),
     "key 1504 is 'User/Presentation/Colour'"),
    ("members out of order", lambda t: swap_lines(t, "member|1503|", "member|1505|"), "ascending key-path order"),
    ("pattern literal for a key without pattern",
     lambda t: replace_line(t, "member|1503|", 'member|1503|User/Presentation/Background|regexp="[0-9]"'),
     "gives 'User/Presentation/Background' no pattern"),
    ("model pattern without literal",
     lambda t: replace_line(t, "member|1501|", "member|1501|User/Identification/Version"), "needs the class literal"),
    ("unknown option", lambda t: replace_line(t, "member|1493|", "member|1493|User/Access/Visible|noreset"),
     "unknown or repeated option"),
    ("references in the wrong order",
     lambda t: replace_line(t, "class|AutoGenIf_Material|",
                            "class|AutoGenIf_Material|11|_MaterialCollection|material|miMatIndexRef,mqsUserNodeRef|node"),
     "mqsUserNodeRef, then miMatIndexRef"),
    ("program kind without its curve-name reference",
     lambda t: replace_line(t, "class|AutoGenIf_Dry|",
                            "class|AutoGenIf_Dry|4|_MaterialCollection|material|"
                            "mqsUserNodeRef,miMatIndexRef,miProgIndexRef|node"),
     "then miProgIndexRef and mqsCurveNameRef"),
    ("inner node as member", lambda t: replace_line(t, "member|1503|", "member|1502|User/Identification"),
     "no leaf of a document"),
    ("start value of the wrong type",
     lambda t: replace_line(t, "member|1493|", "member|1493|User/Access/Visible|start=yes"), "true or false"),
]


def run(classes_text, folder):
    classes = Path(folder) / "DataClasses.txt"
    classes.write_text(classes_text)
    return subprocess.run([sys.executable, "-B", str(GENERATOR), str(MODEL), str(classes), str(Path(folder) / "out")],
                          capture_output=True, text=True)


class ClassGeneratorTest(unittest.TestCase):
    def test_the_description_generates_every_file(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run(CLASSES.read_text(), folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            out = Path(folder) / "out"
            names = sorted(p.name for p in out.iterdir())
            classes = ["AutoGenIf_Double", "AutoGenIf_Dry", "AutoGenIf_Material", "AutoGenIf_MaterialTemplate",
                       "AutoGenIf_Press", "AutoGenIf_Settings", "AutoGenIf_Single", "AutoGenIf_Sinter",
                       "AutoGenIf_User", "AutoGenQmlTypes"]
            self.assertEqual(names, ["AutoGenClassSurface.txt"] +
                             sorted(name + suffix for name in classes for suffix in (".cpp", ".h")))
            sizes = [line for line in (out / "AutoGenClassSurface.txt").read_text().splitlines()
                     if line.startswith("class|")]
            self.assertEqual(sizes, ["class|AutoGenIf_User|18|66", "class|AutoGenIf_Settings|174|547",
                                     "class|AutoGenIf_Material|14|58", "class|AutoGenIf_MaterialTemplate|12|49",
                                     "class|AutoGenIf_Double|58|270", "class|AutoGenIf_Dry|29|117",
                                     "class|AutoGenIf_Press|36|151", "class|AutoGenIf_Single|47|215",
                                     "class|AutoGenIf_Sinter|74|324"])

    def test_each_slip_fails_the_run(self):
        check_slips(self, CLASSES.read_text(), SLIPS, run)


if __name__ == "__main__":
    unittest.main()
