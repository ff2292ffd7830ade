"""The data-class generator's checks: the real class description passes,
and each kind of slip in it fails the run with a message naming it."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from description_edits import check_slips, drop_line, replace_line, swap_lines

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
     "only a program kind, with its curve-name reference, has a kind node"),
    ("inner node as member", lambda t: replace_line(t, "member|1503|", "member|1502|User/Identification"),
     "no leaf of a document"),
    ("start value of the wrong type",
     lambda t: replace_line(t, "member|1493|", "member|1493|User/Access/Visible|start=yes"), "true or false"),
    ("program kind without its kind node", lambda t: drop_line(drop_line(t, "kind|468|"), "use|common"),
     "names its kind node (kind|<key id>|<key path>)"),
    ("kind node that is no program kind",
     lambda t: replace_line(t, "kind|468|", "kind|469|_MaterialCollection/List/Program/Dry/ArrayEntryRemoved"),
     "is no program kind"),
    ("kind node of another class",
     lambda t: replace_line(t, "kind|468|", "kind|400|_MaterialCollection/List/Program/Double"),
     "lies outside the kind node '_MaterialCollection/List/Program/Double'"),
    ("kind node for a class without curve name",
     lambda t: t.replace("member|381|", "kind|468|_MaterialCollection/List/Program/Dry\nmember|381|"),
     "only a program kind, with its curve-name reference, has a kind node"),
    ("kind members out of key order", lambda t: swap_lines(t, "member|484|", "member|486|"),
     "not in ascending key order"),
    ("group member at the wrong offset",
     lambda t: replace_line(t, "member|+3|", "member|+5|Identification/Code"),
     "key 405 is '_MaterialCollection/List/Program/Double/Identification/Loc/Lang'"),
    ("group member without its offset",
     lambda t: replace_line(t, "member|+3|", "member|403|Identification/Code"), "member|+<key offset>"),
    ("group used but not defined", lambda t: replace_line(t, "use|common", "use|shared"), "use|<group defined above>"),
    ("group defined twice", lambda t: t.replace("group|common", "group|common\nmember|+1|ArrayEntryRemoved\n"
                                                                 "group|common", 1),
     "group 'common' is defined twice"),
    ("group after the classes", lambda t: t + "group|late\n", "the groups come before the classes"),
    ("group used outside a program kind",
     lambda t: t.replace("member|381|", "use|common\nmember|381|"), "only a program kind uses a group"),
    ("resource index without the desktop node",
     lambda t: replace_line(t, "class|AutoGenIf_Link|",
                            "class|AutoGenIf_Link|1|Desktop|desktop|miResIndexRef|node|noreferenceproperties"),
     "or mqsDesktopNodeRef, then miResIndexRef"),
    ("desktop node beside the user node",
     lambda t: replace_line(t, "class|AutoGenIf_Desktop|",
                            "class|AutoGenIf_Desktop|9|Desktop|desktop|mqsUserNodeRef,mqsDesktopNodeRef|node"),
     "or mqsDesktopNodeRef, then miResIndexRef"),
    ("resource index before the desktop node",
     lambda t: replace_line(t, "class|AutoGenIf_Link|",
                            "class|AutoGenIf_Link|1|Desktop|desktop|miResIndexRef,mqsDesktopNodeRef|node"),
     "or mqsDesktopNodeRef, then miResIndexRef"),
    ("unknown class option",
     lambda t: replace_line(t, "class|AutoGenIf_DesktopCollection|",
                            "class|AutoGenIf_DesktopCollection|10|DesktopCollection|desktopCollection|-|none|hidden"),
     "unknown or repeated class option 'hidden'"),
    ("repeated class option",
     lambda t: replace_line(t, "class|AutoGenIf_DesktopCollection|",
                            "class|AutoGenIf_DesktopCollection|10|DesktopCollection|desktopCollection|-|none|"
                            "unregistered|unregistered"),
     "unknown or repeated class option 'unregistered'"),
    ("two members with one member word",
     lambda t: replace_line(t, "member|1493|", "member|1493|User/Access/Visible|name=userAccessPassword"),
     "share a name"),
]


def run(classes_text, folder, model_text=None):
    classes = Path(folder) / "DataClasses.txt"
    classes.write_text(classes_text)
    model = MODEL
    if model_text is not None:
        model = Path(folder) / "DataModel.txt"
        model.write_text(model_text)
    return subprocess.run([sys.executable, "-B", str(GENERATOR), str(model), str(classes), str(Path(folder) / "out")],
                          capture_output=True, text=True)


def generated(folder, name):
    return (Path(folder) / "out" / name).read_text()


class ClassGeneratorTest(unittest.TestCase):
    def test_the_description_generates_every_file(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run(CLASSES.read_text(), folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            out = Path(folder) / "out"
            names = sorted(p.name for p in out.iterdir())
            classes = ["AutoGenIf_Desktop", "AutoGenIf_DesktopCollection", "AutoGenIf_Double", "AutoGenIf_Dry",
                       "AutoGenIf_Link", "AutoGenIf_Material", "AutoGenIf_MaterialTemplate", "AutoGenIf_Press",
                       "AutoGenIf_ProgramChoice", "AutoGenIf_Settings", "AutoGenIf_Single", "AutoGenIf_Sinter",
                       "AutoGenIf_User", "AutoGenQmlTypes"]
            self.assertEqual(names, ["AutoGenClassSurface.txt"] +
                             sorted(name + suffix for name in classes for suffix in (".cpp", ".h")))
            sizes = [line for line in (out / "AutoGenClassSurface.txt").read_text().splitlines()
                     if line.startswith("class|")]
            self.assertEqual(sizes, ["class|AutoGenIf_User|18|66", "class|AutoGenIf_Settings|174|547",
                                     "class|AutoGenIf_Material|14|58", "class|AutoGenIf_MaterialTemplate|12|49",
                                     "class|AutoGenIf_Double|58|270", "class|AutoGenIf_Dry|29|117",
                                     "class|AutoGenIf_Press|36|151", "class|AutoGenIf_Single|47|215",
                                     "class|AutoGenIf_Sinter|74|324", "class|AutoGenIf_ProgramChoice|3|8",
                                     "class|AutoGenIf_Desktop|24|100", "class|AutoGenIf_Link|24|86",
                                     "class|AutoGenIf_DesktopCollection|4|23"])
            registration = (out / "AutoGenQmlTypes.cpp").read_text()
            unregistered = ("AutoGenIf_Desktop", "AutoGenIf_DesktopCollection", "AutoGenIf_Link")
            for name in classes[:-1]:
                self.assertEqual(registration.count('qmlRegisterUncreatableType<%s>("%s", 1, 0, "%s", reason)'
                                                    % (name, name, name)), 0 if name in unregistered else 1, name)
            for name in unregistered:
                self.assertNotIn(name, registration)

    def test_member_words_follow_one_rule_in_every_class(self):
        """m<suffix>, m<suffix>Shadow/Min/Max/Reg and mc<suffix>_<facet>, the
        suffix being the property name after the class's prefix (the stem,
        for a kind followed by the kind node's path)."""
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(CLASSES.read_text(), folder).returncode, 0)
            cases = [
                ("AutoGenIf_Double", ["int mProcessHeatDuration;", "int mProcessHeatDurationShadow;",
                                      "int mProcessHeatDurationMin;", "int mProcessHeatDurationMax;",
                                      "int mProcessHeatDurationReg;", "const int mcProcessHeatDuration_Preset = 278;",
                                      "const int mcProcessHeatDuration_Min = 5;",
                                      "const int mcProcessHeatDuration_Max = 7200;",
                                      "const double mcProcessHeatGradient_Min = 2.0;",
                                      "const int mcProcessTempDelta1_Fixed = 10;",
                                      "LocalisationMap mIdentificationLocShadow;",
                                      "static const QString mcIdentificationVersion_Preset;"]),
                ("AutoGenIf_Dry", ["int mProcessHeatDurationReg;", "const bool mcProcessCoolEnabled_Fixed = false;"]),
                ("AutoGenIf_User", ["QString mAccessPassword;", "bool mIsOverlayDesktopUser;",
                                    "QString m_Extended_ContextFileShadow;", "int mPresentationOrderMin;",
                                    "const int mcPresentationOrder_Preset = 0;"]),
                ("AutoGenIf_Settings", ["int mCurrentValueNum1;"]),
                ("AutoGenIf_Material", ["QString mDescriptionIdentificationCode;"]),
                ("AutoGenIf_MaterialTemplate", ["int mPreDefinedOrderReg;"]),
                ("AutoGenIf_Desktop", ["int mDescriptionPresentationOrder;", "int mDescriptionPresentationOrderShadow;",
                                       "int mDescriptionPresentationOrderMin;", "int mDescriptionPresentationOrderReg;",
                                       "const int mcDescriptionPresentationOrder_Preset = 0;",
                                       "const int mcDescriptionPresentationOrder_Min = 0;",
                                       "bool mIsOverlayDesktopUser;", "QString m_Extended_ContextFile;"]),
                ("AutoGenIf_Link", ["int mListLinkDescriptionPresentationOrder;", "bool mIsOverlayDesktopUser;",
                                    "int mListLinkDescriptionPresentationColourReg;"]),
                ("AutoGenIf_DesktopCollection", ["QString mSelectedDesktop;"]),
            ]
            for name, words in cases:
                header = generated(folder, name + ".h")
                public_part = header[header.rindex("public:"):]
                for word in words:
                    self.assertIn("    " + word + "\n", public_part, (name, word))
            dry = generated(folder, "AutoGenIf_Dry.h")
            self.assertNotIn("mProcessHeatDurationMax", dry)
            self.assertNotIn("mcProcessCoolEnabled_Preset", dry)

    def test_register_word_only_with_a_lower_bound(self):
        model = MODEL.read_text()
        self.assertIn("|Dry/Process/Cool/Lift|attribute|0..1|int|100||0..100|||", model)
        model = model.replace("|Dry/Process/Cool/Lift|attribute|0..1|int|100||0..100|||",
                              "|Dry/Process/Cool/Lift|attribute|0..1|int|100||..100|||")
        with tempfile.TemporaryDirectory() as folder:
            result = run(CLASSES.read_text(), folder, model)
            self.assertEqual(result.returncode, 0, result.stderr)
            header = generated(folder, "AutoGenIf_Dry.h")
            self.assertIn("int mProcessCoolLiftMax;", header)
            self.assertIn("getMaterialListProgramDryProcessCoolLift_Max()", header)
            for absent in ("mProcessCoolLiftMin", "mProcessCoolLiftReg", "mcProcessCoolLift_Min",
                           "getMaterialListProgramDryProcessCoolLift_Min", "getMaterialListProgramDryProcessCoolLift_Reg"):
                self.assertNotIn(absent, header)

    def test_desktop_references_address_the_desktop_node_and_the_link_index(self):
        """mqsDesktopNodeRef is checked for a non-empty text and answers
        getNode; miResIndexRef is checked for >= 0, answers getResourceIndex
        and makes the index list of every key, the localised name and the
        element value included."""
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(CLASSES.read_text(), folder).returncode, 0)
            link = generated(folder, "AutoGenIf_Link.cpp")
            checks = ['if (mqsDesktopNodeRef == nullptr || mqsDesktopNodeRef->isEmpty())',
                      'return referenceMissing(__LINE__, QStringLiteral("mqsDesktopNodeRef"));',
                      'if (miResIndexRef == nullptr || *miResIndexRef < 0)',
                      'return referenceMissing(__LINE__, QStringLiteral("miResIndexRef"));']
            places = [link.index(check) for check in checks]
            self.assertEqual(places, sorted(places))
            self.assertIn("return mqsDesktopNodeRef != nullptr ? *mqsDesktopNodeRef : mqsEmpty;", link)
            self.assertIn("return miResIndexRef != nullptr ? *miResIndexRef : -1;", link)
            self.assertIn("return mbUseKeyPrefix ? getNode() : mqsEmpty;", link)
            self.assertIn("const int indexes[] = {*miResIndexRef, -1};", link)
            self.assertIn("readValue(qvValue, 33, *miResIndexRef);", link)
            self.assertIn("writeValue(53, *miResIndexRef, QVariant(", link)
            self.assertNotIn("readValue(qvValue, 33);", link)
            header = generated(folder, "AutoGenIf_Link.h")
            self.assertIn("AutoGenIf_Link(QJsonObject* data, GenericParser* parser, EventLog* log, "
                          "QString* desktopNodeRef, int* resIndexRef, QObject* parent, bool useKeyPrefix, "
                          "int skipLevels);", header)
            self.assertIn("int getResourceIndex() const override;", header)
            self.assertNotIn("getMaterialIndex", header)
            desktop = generated(folder, "AutoGenIf_Desktop.cpp")
            self.assertIn('return referenceMissing(__LINE__, QStringLiteral("mqsDesktopNodeRef"));', desktop)
            self.assertIn("readValue(qvValue, 10);", desktop)
            self.assertNotIn("indexes", desktop)
            self.assertNotIn("getResourceIndex", generated(folder, "AutoGenIf_Desktop.h"))

    def test_element_value_of_an_indexed_class_takes_the_index(self):
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(CLASSES.read_text(), folder).returncode, 0)
            link = generated(folder, "AutoGenIf_Link.cpp")
            self.assertIn("readNodeValue(qvValue, 36, *miResIndexRef);", link)
            self.assertIn("writeNodeValue(36, *miResIndexRef, QVariant(mListLinkDescriptionNote))", link)
            desktop = generated(folder, "AutoGenIf_Desktop.cpp")
            self.assertIn("readNodeValue(qvValue, 13);", desktop)
            self.assertIn("writeNodeValue(13, QVariant(mDescriptionNote))", desktop)
        # Two list indexes: the base has no element-value access for them.
        model = MODEL.read_text().replace("|Dry/NightBurn|attribute|", "|Dry/NightBurn|element|")
        with tempfile.TemporaryDirectory() as folder:
            result = run(CLASSES.read_text(), folder, model)
            self.assertEqual(result.returncode, 1)
            self.assertIn("element values are addressed through one list index at most", result.stderr)

    def test_reference_properties_follow_the_class_option(self):
        text = CLASSES.read_text()
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(text, folder).returncode, 0)
            for name in ("AutoGenIf_Desktop", "AutoGenIf_Link"):
                header = generated(folder, name + ".h")
                self.assertNotIn("READ getNode)", header)
                self.assertNotIn("READ getResourceIndex)", header)
            self.assertIn("Q_PROPERTY(QString userNode READ getNode)", generated(folder, "AutoGenIf_User.h"))
        shown = text.replace("|node|noreferenceproperties|unregistered", "|node|unregistered")
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(shown, folder).returncode, 0)
            header = generated(folder, "AutoGenIf_Link.h")
            self.assertIn("Q_PROPERTY(QString desktopNode READ getNode)", header)
            self.assertIn("Q_PROPERTY(int resourceIndex READ getResourceIndex)", header)
            self.assertIn("class|AutoGenIf_Link|26|86", generated(folder, "AutoGenClassSurface.txt"))

    def test_an_unregistered_class_stays_in_the_surface_listing(self):
        text = CLASSES.read_text().replace("class|AutoGenIf_User|15|User|user|mqsUserNodeRef|node",
                                           "class|AutoGenIf_User|15|User|user|mqsUserNodeRef|node|unregistered")
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(text, folder).returncode, 0)
            registration = generated(folder, "AutoGenQmlTypes.cpp")
            self.assertNotIn("AutoGenIf_User", registration)
            self.assertIn("qmlRegisterUncreatableType<AutoGenIf_Settings>", registration)
            surface = generated(folder, "AutoGenClassSurface.txt")
            self.assertIn("class|AutoGenIf_User|18|66", surface)
            self.assertIn("method|getUserIdentificationCode()|void", surface)

    def test_desktop_nodes_are_the_stores_well_known_names(self):
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(run(CLASSES.read_text(), folder).returncode, 0)
            for name, constant in (("AutoGenIf_Desktop", "mqsWellKnownDesktopNode"),
                                   ("AutoGenIf_Link", "mqsWellKnownDesktopNode"),
                                   ("AutoGenIf_DesktopCollection", "mqsWellKnownDesktopCollectionNode")):
                source = generated(folder, name + ".cpp")
                self.assertIn('#include "Interfaces/DataInterface/OZRISpecFixed.h"', source)
                self.assertIn("AutoGenCommonBase(data, parser, OZRISpecFixed::%s, skipLevels, log)" % constant,
                              source)

    def test_each_slip_fails_the_run(self):
        check_slips(self, CLASSES.read_text(), SLIPS, run)


if __name__ == "__main__":
    unittest.main()
