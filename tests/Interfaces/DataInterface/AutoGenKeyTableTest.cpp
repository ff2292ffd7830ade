// The data-key table against the key ids and data paths that the generated
// classes, the program kinds and the desktop objects name by number. The rows
// below are written out from those classes' member lists, not derived from the
// table's own tree, so that a slip in the generator's description shows up as a
// mismatch here.
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Ids 0 to 1511 are valid; the tests that walk the table loop below this count, and ids from it
// upward give the invalid text.
constexpr quint32 kKeyCount = 1512;
// The text autoGenKeyName gives for an id outside the table.
const char* const kInvalidText = "---";

// One expected key: its id and its path relative to the prefix of the table that lists it.
struct KeyRow
{
    quint32 id;
    const char* path; // below the table's prefix; empty for the prefix node itself
};

// A named list of rows that share one path prefix; rows points into one of the static arrays
// below, which outlive every test.
struct KeyTable
{
    // Shown as the source of a row in failure messages.
    const char* name;
    const char* prefix; // ends with "/"
    const KeyRow* rows;
    // Number of rows, set by keyTable from the array's own length.
    std::size_t count;
};

// The array length N is deduced from the reference, so count always matches the rows actually
// listed.
template <std::size_t N> KeyTable keyTable(const char* name, const char* prefix, const KeyRow (&rows)[N])
{
    return KeyTable{name, prefix, rows, N};
}

// Converts to std::string so gtest prints paths as text and can compare them with plain C strings.
std::string text(const QString& value)
{
    return value.toStdString();
}

// Joins prefix and row path and drops a trailing slash, so the empty path of a root row names the
// prefix node itself: "User/" plus "" gives "User".
QString fullPath(const char* prefix, const char* path)
{
    QString result = QString::fromLatin1(prefix) + QString::fromLatin1(path);
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// The tables keep one row per line.
// clang-format off

// --- members of the user class -------------------------------------------

const KeyRow kUserMembers[] = {
    {1510, "@ContextFile"},
    {1511, "@ContextFileRemoved"},
    {1509, "@ContextPath"},
    {1489, "Access/HideEnable"},
    {1490, "Access/Local"},
    {1491, "Access/Password"},
    {1492, "Access/ReadOnly"},
    {1493, "Access/Visible"},
    {1494, "Access/inTrash"},
    {1496, "CondDesktop"},
    {1500, "Identification/Code"},
    {1499, "Identification/Loc"},
    {1501, "Identification/Version"},
    {1503, "Presentation/Background"},
    {1504, "Presentation/Colour"},
    {1505, "Presentation/Icon"},
    {1506, "Presentation/Order"},
};

// --- members of the settings class (the named settings) ------------------

const KeyRow kSettingsMembers[] = {
    {1475, "@ContextFile"},
    {1476, "@ContextFileRemoved"},
    {1474, "@ContextPath"},
    {1299, "Current/ConfirmAtCancel"},
    {1300, "Current/DateFormat"},
    {1301, "Current/DefaultUser"},
    {1302, "Current/DeviceType"},
    {1303, "Current/DisplayBrightness"},
    {1304, "Current/FirstFiringPerformed"},
    {1305, "Current/FirstStart"},
    {1306, "Current/GuiType"},
    {1307, "Current/Hotline"},
    {1308, "Current/Language"},
    {1309, "Current/PanelSerial"},
    {1310, "Current/SWVersionQLum/BuildDate"},
    {1311, "Current/SWVersionQLum/MajorVersion"},
    {1312, "Current/SWVersionQLum/MinorVersion"},
    {1314, "Current/ScreenSaver/Active"},
    {1315, "Current/ScreenSaver/PictureChangeTime"},
    {1316, "Current/ScreenSaver/SwitchOnTime"},
    {1318, "Current/SoundLevel"},
    {1319, "Current/StandbyAlwaysOn"},
    {1320, "Current/TempUnit"},
    {1321, "Current/TimeFormat"},
};

// The 150 general-purpose slots "Settings/Current/ValueBool<n>",
// "ValueNum<n>" and "ValueText<n>": the ids of slot n, one row per n. Within a
// family the ids follow the string order of the names (1, 10 to 19, 2, ...),
// and the ValueNum and ValueText ids are those of ValueBool plus 50 and 100.
struct SlotRow
{
    // The slot number, 1 to 50, and the ids of its three members.
    int n;
    quint32 boolId;
    quint32 numId;
    quint32 textId;
};

// Listed by n. Worked example: the family runs 1, 10 to 19, 2, so slot 1 has bool id 1322, slot 10
// has 1323, and slot 2 comes eleven places after slot 1 at 1333, with num and text ids 1383 and
// 1433.
const SlotRow kSettingsSlots[] = {
    {1, 1322, 1372, 1422},  {2, 1333, 1383, 1433},  {3, 1344, 1394, 1444},  {4, 1355, 1405, 1455},
    {5, 1366, 1416, 1466},  {6, 1368, 1418, 1468},  {7, 1369, 1419, 1469},  {8, 1370, 1420, 1470},
    {9, 1371, 1421, 1471},  {10, 1323, 1373, 1423}, {11, 1324, 1374, 1424}, {12, 1325, 1375, 1425},
    {13, 1326, 1376, 1426}, {14, 1327, 1377, 1427}, {15, 1328, 1378, 1428}, {16, 1329, 1379, 1429},
    {17, 1330, 1380, 1430}, {18, 1331, 1381, 1431}, {19, 1332, 1382, 1432}, {20, 1334, 1384, 1434},
    {21, 1335, 1385, 1435}, {22, 1336, 1386, 1436}, {23, 1337, 1387, 1437}, {24, 1338, 1388, 1438},
    {25, 1339, 1389, 1439}, {26, 1340, 1390, 1440}, {27, 1341, 1391, 1441}, {28, 1342, 1392, 1442},
    {29, 1343, 1393, 1443}, {30, 1345, 1395, 1445}, {31, 1346, 1396, 1446}, {32, 1347, 1397, 1447},
    {33, 1348, 1398, 1448}, {34, 1349, 1399, 1449}, {35, 1350, 1400, 1450}, {36, 1351, 1401, 1451},
    {37, 1352, 1402, 1452}, {38, 1353, 1403, 1453}, {39, 1354, 1404, 1454}, {40, 1356, 1406, 1456},
    {41, 1357, 1407, 1457}, {42, 1358, 1408, 1458}, {43, 1359, 1409, 1459}, {44, 1360, 1410, 1460},
    {45, 1361, 1411, 1461}, {46, 1362, 1412, 1462}, {47, 1363, 1413, 1463}, {48, 1364, 1414, 1464},
    {49, 1365, 1415, 1465}, {50, 1367, 1417, 1467},
};

// --- members of the material and template classes ------------------------

const KeyRow kMaterialMembers[] = {
    {381, "@ContextFile"},
    {382, "@ContextFileRemoved"},
    {383, "@ContextPath"},
    {386, "Description/Identification/Code"},
    {387, "Description/Identification/Loc"},
    {390, "Description/Identification/Version"},
    {391, "Description/Local"},
    {393, "Description/Presentation/Background"},
    {394, "Description/Presentation/Colour"},
    {395, "Description/Presentation/Icon"},
    {396, "Description/Presentation/Order"},
    {397, "Description/TemplateCode"},
};

// As in the material table, the three context keys take the ids right after the collection root,
// in code-unit order: File 995, FileRemoved 996, Path 997.
const KeyRow kTemplateMembers[] = {
    {995, "@ContextFile"},
    {996, "@ContextFileRemoved"},
    {997, "@ContextPath"},
    {999, "Identification/Code"},
    {1000, "Identification/Loc"},
    {1003, "Identification/Version"},
    {1005, "PreDefined/Background"},
    {1006, "PreDefined/Colour"},
    {1007, "PreDefined/Icon"},
    {1008, "PreDefined/Order"},
};

// --- members of the five program kinds -----------------------------------

const KeyRow kDoubleMembers[] = {
    {401, "ArrayEntryRemoved"},
    {403, "Identification/Code"},
    {404, "Identification/Loc"},
    {407, "Identification/Version"},
    {408, "NightBurn"},
    {410, "Presentation/Background"},
    {411, "Presentation/Colour"},
    {412, "Presentation/Icon"},
    {413, "Presentation/Order"},
    {416, "Process/Burn/Duration"},
    {417, "Process/Burn/PhaseDuration"},
    {418, "Process/Burn/Temp"},
    {419, "Process/Clean"},
    {421, "Process/Cool/Duration"},
    {422, "Process/Cool/Enabled"},
    {423, "Process/Cool/Lift"},
    {424, "Process/Cool/PhaseDuration"},
    {425, "Process/Cool/Temp"},
    {427, "Process/Heat/Duration"},
    {428, "Process/Heat/Gradient"},
    {429, "Process/Heat/Lift"},
    {430, "Process/Heat/PhaseDuration"},
    {431, "Process/Heat/Pressure"},
    {432, "Process/Heat/StartTemp"},
    {433, "Process/Heat/Temp"},
    {434, "Process/Heat/VacDuration"},
    {437, "Process/Phase2/Burn/Duration"},
    {438, "Process/Phase2/Burn/PhaseDuration"},
    {439, "Process/Phase2/Burn/Temp"},
    {440, "Process/Phase2/Enabled"},
    {442, "Process/Phase2/Heat/Duration"},
    {443, "Process/Phase2/Heat/Gradient"},
    {444, "Process/Phase2/Heat/Lift"},
    {445, "Process/Phase2/Heat/PhaseDuration"},
    {446, "Process/Phase2/Heat/Pressure"},
    {447, "Process/Phase2/Heat/Temp"},
    {448, "Process/Phase2/Heat/VacDuration"},
    {449, "Process/Phase2/PhaseDuration"},
    {451, "Process/PreDry/Duration"},
    {452, "Process/PreDry/DurationP1"},
    {453, "Process/PreDry/DurationP2"},
    {454, "Process/PreDry/LiftP1"},
    {455, "Process/PreDry/LiftP2"},
    {456, "Process/PreDry/LiftP3"},
    {457, "Process/PreDry/PhaseDuration"},
    {459, "Process/PreDry/PreVacuum/Duration"},
    {460, "Process/PreDry/PreVacuum/Lift"},
    {461, "Process/PreDry/PreVacuum/PhaseDuration"},
    {462, "Process/PreDry/PreVacuum/Pressure"},
    {463, "Process/PreDry/PreVacuum/Temp"},
    {464, "Process/PreDry/TempP1"},
    {465, "Process/PreDry/TempP2"},
    {466, "Process/PreDry/TempP3"},
    {467, "Process/TempDelta1"},
};

// The gaps in the ids, such as 482 and 483 between 481 and 484, belong to inner nodes listed in
// kDryNodes.
const KeyRow kDryMembers[] = {
    {469, "ArrayEntryRemoved"},
    {471, "Identification/Code"},
    {472, "Identification/Loc"},
    {475, "Identification/Version"},
    {476, "NightBurn"},
    {478, "Presentation/Background"},
    {479, "Presentation/Colour"},
    {480, "Presentation/Icon"},
    {481, "Presentation/Order"},
    {484, "Process/Burn/Duration"},
    {485, "Process/Burn/PhaseDuration"},
    {486, "Process/Burn/Temp"},
    {488, "Process/Cool/Duration"},
    {489, "Process/Cool/Enabled"},
    {490, "Process/Cool/Lift"},
    {491, "Process/Cool/PhaseDuration"},
    {492, "Process/Cool/Temp"},
    {494, "Process/Heat/Duration"},
    {495, "Process/Heat/Gradient"},
    {496, "Process/Heat/Lift"},
    {497, "Process/Heat/PhaseDuration"},
    {499, "Process/PreDry/Lift"},
    {500, "Process/PreDry/PhaseDuration"},
    {501, "Process/PreDry/Temp"},
    {502, "Process/TempDelta"},
};

// The press kind ends at 544; the single kind's root follows at 545.
const KeyRow kPressMembers[] = {
    {504, "ArrayEntryRemoved"},
    {506, "Identification/Code"},
    {507, "Identification/Loc"},
    {510, "Identification/Version"},
    {511, "NightBurn"},
    {513, "Presentation/Background"},
    {514, "Presentation/Colour"},
    {515, "Presentation/Icon"},
    {516, "Presentation/Order"},
    {519, "Process/Burn/Duration"},
    {520, "Process/Burn/PhaseDuration"},
    {521, "Process/Burn/Temp"},
    {523, "Process/Cool/Duration"},
    {524, "Process/Cool/Enabled"},
    {525, "Process/Cool/Lift"},
    {526, "Process/Cool/PhaseDuration"},
    {527, "Process/Cool/Temp"},
    {529, "Process/Heat/Duration"},
    {530, "Process/Heat/Gradient"},
    {531, "Process/Heat/Lift"},
    {532, "Process/Heat/PhaseDuration"},
    {533, "Process/Heat/Pressure"},
    {534, "Process/Heat/StartTemp"},
    {535, "Process/Heat/Temp"},
    {537, "Process/Press/Enabled"},
    {538, "Process/Press/PelletCount"},
    {539, "Process/Press/PhaseDuration"},
    {540, "Process/Press/PressureLevel1"},
    {541, "Process/Press/PressureLevel2"},
    {542, "Process/Press/PressureTime1"},
    {543, "Process/Press/PressureTime2"},
    {544, "Process/TempDelta"},
};

// The last member, 598, sits just before the sinter kind's root at 599.
const KeyRow kSingleMembers[] = {
    {546, "ArrayEntryRemoved"},
    {548, "Identification/Code"},
    {549, "Identification/Loc"},
    {552, "Identification/Version"},
    {553, "NightBurn"},
    {555, "Presentation/Background"},
    {556, "Presentation/Colour"},
    {557, "Presentation/Icon"},
    {558, "Presentation/Order"},
    {561, "Process/Burn/Duration"},
    {562, "Process/Burn/PhaseDuration"},
    {563, "Process/Burn/Temp"},
    {564, "Process/Clean"},
    {566, "Process/Cool/Duration"},
    {567, "Process/Cool/Enabled"},
    {568, "Process/Cool/Lift"},
    {569, "Process/Cool/PhaseDuration"},
    {570, "Process/Cool/Temp"},
    {572, "Process/Heat/Duration"},
    {573, "Process/Heat/Gradient"},
    {574, "Process/Heat/Lift"},
    {575, "Process/Heat/PhaseDuration"},
    {576, "Process/Heat/Pressure"},
    {577, "Process/Heat/StartTemp"},
    {578, "Process/Heat/Temp"},
    {579, "Process/Heat/VacDuration"},
    {581, "Process/PreDry/Duration"},
    {582, "Process/PreDry/DurationP1"},
    {583, "Process/PreDry/DurationP2"},
    {584, "Process/PreDry/LiftP1"},
    {585, "Process/PreDry/LiftP2"},
    {586, "Process/PreDry/LiftP3"},
    {587, "Process/PreDry/PhaseDuration"},
    {589, "Process/PreDry/PreVacuum/Duration"},
    {590, "Process/PreDry/PreVacuum/Lift"},
    {591, "Process/PreDry/PreVacuum/PhaseDuration"},
    {592, "Process/PreDry/PreVacuum/Pressure"},
    {593, "Process/PreDry/PreVacuum/Temp"},
    {594, "Process/PreDry/TempP1"},
    {595, "Process/PreDry/TempP2"},
    {596, "Process/PreDry/TempP3"},
    {597, "Process/TempDelta"},
    {598, "ProcessedImport"},
};

// Sinter ends at 688, the last id of the material collection block.
const KeyRow kSinterMembers[] = {
    {600, "ArrayEntryRemoved"},
    {602, "Identification/Code"},
    {603, "Identification/Loc"},
    {606, "Identification/Version"},
    {607, "NightBurn"},
    {609, "Presentation/Background"},
    {610, "Presentation/Colour"},
    {611, "Presentation/Icon"},
    {612, "Presentation/Order"},
    {614, "Process/Clean"},
    {617, "Process/Cooling/CoolP1/Control"},
    {618, "Process/Cooling/CoolP1/Duration"},
    {619, "Process/Cooling/CoolP1/Gradient"},
    {620, "Process/Cooling/CoolP1/HoldTime"},
    {621, "Process/Cooling/CoolP1/Lift"},
    {622, "Process/Cooling/CoolP1/PhaseDuration"},
    {623, "Process/Cooling/CoolP1/Temp"},
    {625, "Process/Cooling/CoolP2/Control"},
    {626, "Process/Cooling/CoolP2/Duration"},
    {627, "Process/Cooling/CoolP2/Gradient"},
    {628, "Process/Cooling/CoolP2/HoldTime"},
    {629, "Process/Cooling/CoolP2/Lift"},
    {630, "Process/Cooling/CoolP2/PhaseDuration"},
    {631, "Process/Cooling/CoolP2/Temp"},
    {633, "Process/Cooling/CoolP3/Control"},
    {634, "Process/Cooling/CoolP3/Duration"},
    {635, "Process/Cooling/CoolP3/Gradient"},
    {636, "Process/Cooling/CoolP3/HoldTime"},
    {637, "Process/Cooling/CoolP3/Lift"},
    {638, "Process/Cooling/CoolP3/PhaseDuration"},
    {639, "Process/Cooling/CoolP3/Temp"},
    {640, "Process/Cooling/CoolingMode"},
    {641, "Process/Cooling/PhaseDuration"},
    {644, "Process/Phase1/Burn/Duration"},
    {645, "Process/Phase1/Burn/PhaseDuration"},
    {646, "Process/Phase1/Burn/Temp"},
    {647, "Process/Phase1/Enabled"},
    {649, "Process/Phase1/Heat/Duration"},
    {650, "Process/Phase1/Heat/Gradient"},
    {651, "Process/Phase1/Heat/Lift"},
    {652, "Process/Phase1/Heat/PhaseDuration"},
    {653, "Process/Phase1/Heat/StartTemp"},
    {654, "Process/Phase1/PhaseDuration"},
    {657, "Process/Phase2/Burn/Duration"},
    {658, "Process/Phase2/Burn/PhaseDuration"},
    {659, "Process/Phase2/Burn/Temp"},
    {661, "Process/Phase2/Heat/Duration"},
    {662, "Process/Phase2/Heat/Gradient"},
    {663, "Process/Phase2/Heat/Lift"},
    {664, "Process/Phase2/Heat/PhaseDuration"},
    {665, "Process/Phase2/PhaseDuration"},
    {668, "Process/Phase3/Burn/Duration"},
    {669, "Process/Phase3/Burn/PhaseDuration"},
    {670, "Process/Phase3/Burn/Temp"},
    {672, "Process/Phase3/Heat/Duration"},
    {673, "Process/Phase3/Heat/Gradient"},
    {674, "Process/Phase3/Heat/Lift"},
    {675, "Process/Phase3/Heat/PhaseDuration"},
    {676, "Process/Phase3/PhaseDuration"},
    {678, "Process/PreDry/DryDuration"},
    {679, "Process/PreDry/DryTemp"},
    {680, "Process/PreDry/Gradient"},
    {681, "Process/PreDry/HeatingDuration"},
    {682, "Process/PreDry/Lift"},
    {683, "Process/PreDry/PhaseDuration"},
    {684, "Process/PreDry/StartPos"},
    {685, "Process/PreDry/StartTemp"},
    {686, "Process/PreDryEnabled"},
    {687, "Process/Sinter"},
    {688, "Process/TempDelta"},
};

// --- members of the desktop, link and desktop-collection objects ----------

const KeyRow kDesktopMembers[] = {
    {63, "@ContextFile"},
    {64, "@ContextFileRemoved"},
    {62, "@ContextPath"},
    {0, "Description/Access/HideEnable"},
    {1, "Description/Access/Local"},
    {2, "Description/Access/Password"},
    {3, "Description/Access/ReadOnly"},
    {4, "Description/Access/Visible"},
    {5, "Description/Access/inTrash"},
    {10, "Description/Identification/Code"},
    {9, "Description/Identification/Loc"},
    {11, "Description/Identification/Version"},
    {13, "Description/Note"},
    {14, "Description/Presentation/Background"},
    {15, "Description/Presentation/Colour"},
    {16, "Description/Presentation/Colour2"},
    {17, "Description/Presentation/Colour3"},
    {18, "Description/Presentation/Colour4"},
    {19, "Description/Presentation/Icon"},
    {20, "Description/Presentation/Order"},
    {56, "Selected/Material"},
    {57, "Selected/Program"},
    {58, "Selected/RCode"},
    {59, "Selected/User"},
};

// The link rows lie inside the Desktop block; the link root 54 comes after all of them, with 53
// the last member.
const KeyRow kLinkMembers[] = {
    {53, "ArrayEntryRemoved"},
    {23, "Description/Access/HideEnable"},
    {24, "Description/Access/Local"},
    {25, "Description/Access/Password"},
    {26, "Description/Access/ReadOnly"},
    {27, "Description/Access/Visible"},
    {28, "Description/Access/inTrash"},
    {33, "Description/Identification/Code"},
    {32, "Description/Identification/Loc"},
    {34, "Description/Identification/Version"},
    {36, "Description/Note"},
    {37, "Description/Presentation/Background"},
    {38, "Description/Presentation/Colour"},
    {39, "Description/Presentation/Icon"},
    {40, "Description/Presentation/Icon2"},
    {41, "Description/Presentation/Icon3"},
    {42, "Description/Presentation/Icon4"},
    {43, "Description/Presentation/Order"},
    {46, "Resource/ExtName"},
    {47, "Resource/ExtOrigin"},
    {48, "Resource/Modified"},
    {49, "Resource/Orig"},
    {50, "Resource/Path"},
    {51, "Resource/Type"},
};

// Root 67 is the block's last id minus three, followed by the three context keys 68 to 70.
const KeyRow kDesktopCollectionMembers[] = {
    {69, "@ContextFile"},
    {70, "@ContextFileRemoved"},
    {68, "@ContextPath"},
    {65, "Selected/Desktop"},
};

// Every prefix ends with a slash; the five program kinds sit below
// "_MaterialCollection/List/Program/".
const char* const kUserPrefix = "User/";
const char* const kSettingsPrefix = "Settings/";
const char* const kMaterialPrefix = "_MaterialCollection/";
const char* const kTemplatePrefix = "_TemplateCollection/";
const char* const kDoublePrefix = "_MaterialCollection/List/Program/Double/";
const char* const kDryPrefix = "_MaterialCollection/List/Program/Dry/";
const char* const kPressPrefix = "_MaterialCollection/List/Program/Press/";
const char* const kSinglePrefix = "_MaterialCollection/List/Program/Single/";
const char* const kSinterPrefix = "_MaterialCollection/List/Program/Sinter/";
const char* const kDesktopPrefix = "Desktop/";
const char* const kLinkPrefix = "Desktop/List/Link/";
const char* const kDesktopCollectionPrefix = "DesktopCollection/";

// Every member of every class: each of these ids and each of these paths
// belongs to one member only.
std::vector<KeyTable> memberTables()
{
    // One table per class; across all of them each member id and path may appear only once, which
    // memberRowsNameDistinctIdsAndPaths checks.
    return {
        keyTable("user", kUserPrefix, kUserMembers),
        keyTable("settings", kSettingsPrefix, kSettingsMembers),
        keyTable("material", kMaterialPrefix, kMaterialMembers),
        keyTable("template", kTemplatePrefix, kTemplateMembers),
        keyTable("double", kDoublePrefix, kDoubleMembers),
        keyTable("dry", kDryPrefix, kDryMembers),
        keyTable("press", kPressPrefix, kPressMembers),
        keyTable("single", kSinglePrefix, kSingleMembers),
        keyTable("sinter", kSinterPrefix, kSinterMembers),
        keyTable("desktop", kDesktopPrefix, kDesktopMembers),
        keyTable("link", kLinkPrefix, kLinkMembers),
        keyTable("desktop collection", kDesktopCollectionPrefix, kDesktopCollectionMembers),
    };
}

// --- inner nodes that the classes name by id -----------------------------

const KeyRow kUserNodes[] = {
    {1508, ""},
};

// Here each node comes after its sub-tree: Current at 1472 after its members, the root at 1473
// just before the three context keys.
const KeyRow kSettingsNodes[] = {
    {1313, "Current/SWVersionQLum"},
    {1317, "Current/ScreenSaver"},
    {1472, "Current"},
    {1473, ""},
};

// The first ids of the material collection, which show the ascending order,
// and the first id of each sub-tree of both collections.
const KeyRow kMaterialNodes[] = {
    {380, ""},
    {384, "Description"},
    {385, "Description/Identification"},
    {388, "Description/Identification/Loc/Lang"},
    {389, "Description/Identification/Loc/Name"},
    {392, "Description/Presentation"},
    {398, "List"},
    {399, "List/Program"},
};

// In this ascending block each node comes before its sub-tree, so each program kind's choice node
// opens the run of its own keys: Double at 1010, Dry at 1078, and so on to Sinter at 1209.
const KeyRow kTemplateNodes[] = {
    {994, ""},
    {998, "Identification"},
    {1001, "Identification/Loc/Lang"},
    {1002, "Identification/Loc/Name"},
    {1004, "PreDefined"},
    {1009, "ProgramChoice"},
    {1010, "ProgramChoice/Double"},
    {1078, "ProgramChoice/Dry"},
    {1113, "ProgramChoice/Press"},
    {1155, "ProgramChoice/Single"},
    {1209, "ProgramChoice/Sinter"},
};

// The kind's root 400 comes first, since the material collection block ascends; likewise
// Identification at 402 precedes its Loc children at 404 to 406.
const KeyRow kDoubleNodes[] = {
    {400, ""},
    {402, "Identification"},
    {405, "Identification/Loc/Lang"},
    {406, "Identification/Loc/Name"},
    {409, "Presentation"},
    {414, "Process"},
    {415, "Process/Burn"},
    {420, "Process/Cool"},
    {426, "Process/Heat"},
    {435, "Process/Phase2"},
    {436, "Process/Phase2/Burn"},
    {441, "Process/Phase2/Heat"},
    {450, "Process/PreDry"},
    {458, "Process/PreDry/PreVacuum"},
};

// Same layout as the double kind, shorter because the dry kind has fewer process phases.
const KeyRow kDryNodes[] = {
    {468, ""},
    {470, "Identification"},
    {473, "Identification/Loc/Lang"},
    {474, "Identification/Loc/Name"},
    {477, "Presentation"},
    {482, "Process"},
    {483, "Process/Burn"},
    {487, "Process/Cool"},
    {493, "Process/Heat"},
    {498, "Process/PreDry"},
};

const KeyRow kPressNodes[] = {
    {503, ""},
    {505, "Identification"},
    {508, "Identification/Loc/Lang"},
    {509, "Identification/Loc/Name"},
    {512, "Presentation"},
    {517, "Process"},
    {518, "Process/Burn"},
    {522, "Process/Cool"},
    {528, "Process/Heat"},
    {536, "Process/Press"},
};

const KeyRow kSingleNodes[] = {
    {545, ""},
    {547, "Identification"},
    {550, "Identification/Loc/Lang"},
    {551, "Identification/Loc/Name"},
    {554, "Presentation"},
    {559, "Process"},
    {560, "Process/Burn"},
    {565, "Process/Cool"},
    {571, "Process/Heat"},
    {580, "Process/PreDry"},
    {588, "Process/PreDry/PreVacuum"},
};

// Sinter's inner nodes run from its root 599 to PreDry at 677; its last key, 688, ends the
// material collection block.
const KeyRow kSinterNodes[] = {
    {599, ""},
    {601, "Identification"},
    {604, "Identification/Loc/Lang"},
    {605, "Identification/Loc/Name"},
    {608, "Presentation"},
    {613, "Process"},
    {615, "Process/Cooling"},
    {616, "Process/Cooling/CoolP1"},
    {624, "Process/Cooling/CoolP2"},
    {632, "Process/Cooling/CoolP3"},
    {642, "Process/Phase1"},
    {643, "Process/Phase1/Burn"},
    {648, "Process/Phase1/Heat"},
    {655, "Process/Phase2"},
    {656, "Process/Phase2/Burn"},
    {660, "Process/Phase2/Heat"},
    {666, "Process/Phase3"},
    {667, "Process/Phase3/Burn"},
    {671, "Process/Phase3/Heat"},
    {677, "Process/PreDry"},
};

// Children-first: each node follows its children, e.g. Description/Access at 6 after its members 0
// to 5, Loc at 9 after Loc/Lang 7 and Loc/Name 8, and the root at 61.
const KeyRow kDesktopNodes[] = {
    {6, "Description/Access"},
    {7, "Description/Identification/Loc/Lang"},
    {8, "Description/Identification/Loc/Name"},
    {12, "Description/Identification"},
    {21, "Description/Presentation"},
    {22, "Description"},
    {55, "List"},
    {60, "Selected"},
    {61, ""},
};

// The link root 54 ends the link's sub-tree; Description at 45 follows every Description key from
// 23 to 44.
const KeyRow kLinkNodes[] = {
    {29, "Description/Access"},
    {30, "Description/Identification/Loc/Lang"},
    {31, "Description/Identification/Loc/Name"},
    {35, "Description/Identification"},
    {44, "Description/Presentation"},
    {45, "Description"},
    {52, "Resource"},
    {54, ""},
};

const KeyRow kDesktopCollectionNodes[] = {
    {66, "Selected"},
    {67, ""},
};

// The inner nodes the classes name by id, under the same prefixes as the member tables.
std::vector<KeyTable> nodeTables()
{
    return {
        keyTable("user nodes", kUserPrefix, kUserNodes),
        keyTable("settings nodes", kSettingsPrefix, kSettingsNodes),
        keyTable("material nodes", kMaterialPrefix, kMaterialNodes),
        keyTable("template nodes", kTemplatePrefix, kTemplateNodes),
        keyTable("double nodes", kDoublePrefix, kDoubleNodes),
        keyTable("dry nodes", kDryPrefix, kDryNodes),
        keyTable("press nodes", kPressPrefix, kPressNodes),
        keyTable("single nodes", kSinglePrefix, kSingleNodes),
        keyTable("sinter nodes", kSinterPrefix, kSinterNodes),
        keyTable("desktop nodes", kDesktopPrefix, kDesktopNodes),
        keyTable("link nodes", kLinkPrefix, kLinkNodes),
        keyTable("desktop collection nodes", kDesktopCollectionPrefix, kDesktopCollectionNodes),
    };
}

// --- keys that other modules look up by number ---------------------------

const KeyRow kDirectLookups[] = {
    // The desktop administration.
    {10, "Desktop/Description/Identification/Code"},
    {20, "Desktop/Description/Presentation/Order"},
    {33, "Desktop/List/Link/Description/Identification/Code"},
    {43, "Desktop/List/Link/Description/Presentation/Order"},
    {50, "Desktop/List/Link/Resource/Path"},
    {51, "Desktop/List/Link/Resource/Type"},
    {53, "Desktop/List/Link/ArrayEntryRemoved"},
    {54, "Desktop/List/Link"},
    {61, "Desktop"},
    {62, "Desktop/@ContextPath"},
    {63, "Desktop/@ContextFile"},
    // The data store; 399 also the maintenance services, the kind roots also
    // the oven model.
    {380, "_MaterialCollection"},
    {381, "_MaterialCollection/@ContextFile"},
    {382, "_MaterialCollection/@ContextFileRemoved"},
    {383, "_MaterialCollection/@ContextPath"},
    {386, "_MaterialCollection/Description/Identification/Code"},
    {399, "_MaterialCollection/List/Program"},
    {400, "_MaterialCollection/List/Program/Double"},
    {468, "_MaterialCollection/List/Program/Dry"},
    {503, "_MaterialCollection/List/Program/Press"},
    {545, "_MaterialCollection/List/Program/Single"},
    {599, "_MaterialCollection/List/Program/Sinter"},
    {994, "_TemplateCollection"},
    {995, "_TemplateCollection/@ContextFile"},
    {996, "_TemplateCollection/@ContextFileRemoved"},
    {999, "_TemplateCollection/Identification/Code"},
    {1302, "Settings/Current/DeviceType"},
    {1306, "Settings/Current/GuiType"},
    {1309, "Settings/Current/PanelSerial"},
    {1310, "Settings/Current/SWVersionQLum/BuildDate"},
    {1311, "Settings/Current/SWVersionQLum/MajorVersion"},
    {1312, "Settings/Current/SWVersionQLum/MinorVersion"},
    {1500, "User/Identification/Code"},
    {1506, "User/Presentation/Order"},
};

// clang-format on

struct Listed
{
    // The id and full path of a row.
    quint32 id;
    QString path;
    // The name of the table the row came from, used only in failure messages.
    QString source;
};

// Example: family "ValueBool" and n 10 give "Settings/Current/ValueBool10".
QString slotPath(const char* family, int n)
{
    return QStringLiteral("Settings/Current/%1%2").arg(QLatin1String(family)).arg(n);
}

// Flattens the tables into rows with full paths, keeping each table's name as the row's source.
void appendTables(const std::vector<KeyTable>& tables, std::vector<Listed>& out)
{
    for (const KeyTable& table : tables)
        for (std::size_t i = 0; i < table.count; ++i)
            out.push_back({table.rows[i].id, fullPath(table.prefix, table.rows[i].path), QLatin1String(table.name)});
}

// Three rows per slot, 150 in all.
void appendSlots(std::vector<Listed>& out)
{
    for (const SlotRow& slot : kSettingsSlots) {
        out.push_back({slot.boolId, slotPath("ValueBool", slot.n), QStringLiteral("settings slots")});
        out.push_back({slot.numId, slotPath("ValueNum", slot.n), QStringLiteral("settings slots")});
        out.push_back({slot.textId, slotPath("ValueText", slot.n), QStringLiteral("settings slots")});
    }
}

// Every member row, the settings slots included.
std::vector<Listed> memberRows()
{
    std::vector<Listed> rows;
    appendTables(memberTables(), rows);
    appendSlots(rows);
    return rows;
}

// Every row of this file: members, inner nodes and direct look-ups; an id may
// appear more than once here, but always with the same path.
std::vector<Listed> allRows()
{
    // Direct look-ups already hold full paths, so they are added without a prefix.
    std::vector<Listed> rows = memberRows();
    appendTables(nodeTables(), rows);
    for (const KeyRow& row : kDirectLookups)
        rows.push_back({row.id, QLatin1String(row.path), QStringLiteral("direct look-ups")});
    return rows;
}

// Example: "1491 (user): User/Access/Password"; the two-argument arg fills %2 and %3 in one step.
QString describe(const Listed& row)
{
    return QStringLiteral("%1 (%2): %3").arg(row.id).arg(row.source, row.path);
}

// The nine blocks: their root words and id ranges.
struct Block
{
    // The first path segment of every id in the block.
    const char* root;
    quint32 first;
    quint32 last;
    // True for the two collection blocks, whose ids follow the code-unit order of their paths with
    // each node before its sub-tree; false for the children-first blocks, where each node follows
    // its sub-tree.
    bool ascending;
};

// The ranges run contiguously from 0 to 1511. Each collection block is as long as the document
// block it copies: 71 to 379 and 380 to 688 both hold 309 ids, 689 to 993 and 994 to 1298 both
// hold 305.
const Block kBlocks[] = {
    {"Desktop", 0, 64, false},
    {"DesktopCollection", 65, 70, false},
    {"Material", 71, 379, false},
    {"_MaterialCollection", 380, 688, true},
    {"MaterialTemplate", 689, 993, false},
    {"_TemplateCollection", 994, 1298, true},
    {"Settings", 1299, 1476, false},
    {"Threshholds", 1477, 1488, false},
    {"User", 1489, 1511, false},
};

// Example: "User/Access/Password" gives "User/Access"; a path without a slash gives an empty
// string.
QString parentPath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Accepts ASCII letters and digits, the underscore, the context mark '@' and the separator '/'.
bool isPathCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '@' ||
           u == '/';
}

// Reverses the table to map each path to its id; since paths are unique, as everyPathIsUnique
// checks, no id is lost.
QHash<QString, quint32> idsByPath()
{
    QHash<QString, quint32> ids;
    for (quint32 id = 0; id < kKeyCount; ++id)
        ids.insert(autoGenKeyName(id), id);
    return ids;
}

// Defined first: when the whole file runs in one process, this is the first
// call of the look-up, so the invalid-id text is made by an invalid id.
TEST(AutoGenKeyTable, firstCallWithInvalidIdGivesTheInvalidText)
{
    // 4294967295 is the largest quint32.
    EXPECT_EQ(text(autoGenKeyName(4294967295u)), kInvalidText);
    EXPECT_EQ(text(autoGenKeyName(0)), "Desktop/Description/Access/HideEnable");
}

// Block edges and a few inner ids: 1323 and 1333 show slot 10 numbered before slot 2, and 1477 is
// the first id of the Threshholds block.
TEST(AutoGenKeyTable, edgeIdsGiveTheirPaths)
{
    const KeyRow cases[] = {
        {0, "Desktop/Description/Access/HideEnable"},
        {20, "Desktop/Description/Presentation/Order"},
        {22, "Desktop/Description"},
        {61, "Desktop"},
        {64, "Desktop/@ContextFileRemoved"},
        {380, "_MaterialCollection"},
        {384, "_MaterialCollection/Description"},
        {399, "_MaterialCollection/List/Program"},
        {1310, "Settings/Current/SWVersionQLum/BuildDate"},
        {1323, "Settings/Current/ValueBool10"},
        {1333, "Settings/Current/ValueBool2"},
        {1477, "Threshholds/OvenType/BurnType/RelatedValue/Key"},
        {1508, "User"},
        {1511, "User/@ContextFileRemoved"},
    };
    for (const KeyRow& row : cases)
        EXPECT_EQ(text(autoGenKeyName(row.id)), row.path) << "id " << row.id;
}

TEST(AutoGenKeyTable, idsAboveTheTableGiveTheInvalidText)
{
    // The count itself, the next id and larger ids up to the quint32 maximum.
    const quint32 ids[] = {kKeyCount, kKeyCount + 1, 65535u, 2147483648u, static_cast<quint32>(-1), 4294967295u};
    for (quint32 id : ids)
        EXPECT_EQ(text(autoGenKeyName(id)), kInvalidText) << "id " << id;
}

// autoGenKeyName returns a reference: the same id gives the same object, different valid ids give
// different objects, and invalid ids share one invalid-text object.
TEST(AutoGenKeyTable, callsReturnTheSameObject)
{
    EXPECT_EQ(&autoGenKeyName(0), &autoGenKeyName(0));
    EXPECT_EQ(&autoGenKeyName(1511), &autoGenKeyName(1511));
    EXPECT_NE(&autoGenKeyName(0), &autoGenKeyName(1));
    EXPECT_EQ(&autoGenKeyName(kKeyCount), &autoGenKeyName(4294967295u));
    EXPECT_NE(&autoGenKeyName(kKeyCount), &autoGenKeyName(1511));
}

// Every listed row, members, nodes and direct look-ups alike, must give exactly its path; a
// failure names the id, the source and the expected path.
TEST(AutoGenKeyTable, everyListedRowMatchesTheTable)
{
    const std::vector<Listed> rows = allRows();
    for (const Listed& row : rows)
        EXPECT_EQ(text(autoGenKeyName(row.id)), text(row.path)) << text(describe(row));
}

// Member rows alone must share neither an id nor a path; a failure names both rows.
TEST(AutoGenKeyTable, memberRowsNameDistinctIdsAndPaths)
{
    const std::vector<Listed> rows = memberRows();
    QHash<quint32, Listed> byId;
    QHash<QString, Listed> byPath;
    for (const Listed& row : rows) {
        EXPECT_FALSE(byId.contains(row.id)) << text(describe(row)) << " and " << text(describe(byId.value(row.id)));
        EXPECT_FALSE(byPath.contains(row.path))
            << text(describe(row)) << " and " << text(describe(byPath.value(row.path)));
        byId.insert(row.id, row);
        byPath.insert(row.path, row);
    }
}

// Across all rows an id may repeat only with the same path, and a path only with the same id.
TEST(AutoGenKeyTable, listedRowsAgreeWithEachOther)
{
    const std::vector<Listed> rows = allRows();
    QHash<quint32, Listed> byId;
    QHash<QString, Listed> byPath;
    for (const Listed& row : rows) {
        if (byId.contains(row.id)) {
            EXPECT_EQ(text(byId.value(row.id).path), text(row.path))
                << text(describe(row)) << " and " << text(describe(byId.value(row.id)));
        }
        if (byPath.contains(row.path)) {
            EXPECT_EQ(byPath.value(row.path).id, row.id)
                << text(describe(row)) << " and " << text(describe(byPath.value(row.path)));
        }
        byId.insert(row.id, row);
        byPath.insert(row.path, row);
    }
}

TEST(AutoGenKeyTable, settingsSlotIdsFollowTheirRule)
{
    for (const SlotRow& slot : kSettingsSlots) {
        // Example: slot 1 has 1322, so its num id must be 1372 and its text id 1422.
        EXPECT_EQ(slot.numId, slot.boolId + 50) << "slot " << slot.n;
        EXPECT_EQ(slot.textId, slot.boolId + 100) << "slot " << slot.n;
    }
    // Within a family the ids run in the string order of the names.
    for (const SlotRow& a : kSettingsSlots) {
        for (const SlotRow& b : kSettingsSlots) {
            if (a.n != b.n) {
                // Compares the numbers as strings: for 2 and 10, "2" < "10" is false and so is
                // 1333 < 1323, so the two agree.
                EXPECT_EQ(a.boolId < b.boolId, QString::number(a.n) < QString::number(b.n))
                    << "slots " << a.n << " and " << b.n;
            }
        }
    }
}

TEST(AutoGenKeyTable, everyPathIsWellFormed)
{
    // Every id in the table is checked, not only the listed ones.
    for (quint32 id = 0; id < kKeyCount; ++id) {
        const QString& path = autoGenKeyName(id);
        SCOPED_TRACE(text(QStringLiteral("id %1: %2").arg(id).arg(path)));
        ASSERT_FALSE(path.isEmpty());
        // At most 79 characters and 1 to 8 segments; no segment may be empty, which rules out
        // leading, trailing and doubled slashes.
        EXPECT_LE(path.size(), 79);
        const QStringList parts = path.split(QLatin1Char('/'));
        EXPECT_GE(parts.size(), 1);
        EXPECT_LE(parts.size(), 8);
        for (const QString& part : parts)
            EXPECT_FALSE(part.isEmpty());
        for (QChar c : path)
            EXPECT_TRUE(isPathCharacter(c)) << "character " << c.unicode();
    }
}

TEST(AutoGenKeyTable, everyPathIsUnique)
{
    // Remembers the first id seen for each path so a repeat names both ids.
    QHash<QString, quint32> seen;
    for (quint32 id = 0; id < kKeyCount; ++id) {
        const QString& path = autoGenKeyName(id);
        EXPECT_FALSE(seen.contains(path)) << text(path) << " at " << seen.value(path) << " and " << id;
        seen.insert(path, id);
    }
}

TEST(AutoGenKeyTable, everyBlockHoldsPathsOfItsRootWord)
{
    for (const Block& block : kBlocks) {
        // section(0, 0) is the first segment; "Material" and "MaterialTemplate" are different
        // roots, so the check tells their blocks apart.
        for (quint32 id = block.first; id <= block.last; ++id)
            EXPECT_EQ(text(autoGenKeyName(id).section(QLatin1Char('/'), 0, 0)), block.root) << "id " << id;
    }
}

TEST(AutoGenKeyTable, collectionBlocksAscendByCodeUnits)
{
    for (const Block& block : kBlocks) {
        if (!block.ascending)
            continue;
        // QString's less-than compares UTF-16 code units, so '@' sorts before uppercase letters
        // and uppercase before lowercase: 383 "@ContextPath" precedes 384 "Description", and a
        // path precedes every path that extends it.
        for (quint32 id = block.first + 1; id <= block.last; ++id)
            EXPECT_LT(autoGenKeyName(id - 1), autoGenKeyName(id))
                << text(autoGenKeyName(id - 1)) << " before " << text(autoGenKeyName(id));
    }
}

TEST(AutoGenKeyTable, collectionBlocksCopyTheirDocumentBlocks)
{
    const struct
    {
        const char* document;
        const char* collection;
    } pairs[] = {{"Material", "_MaterialCollection"}, {"MaterialTemplate", "_TemplateCollection"}};
    // Each document block's paths, with its root word swapped for the collection's, must equal the
    // collection block's paths in both directions.
    for (const auto& pair : pairs) {
        QSet<QString> documentPaths;
        QSet<QString> collectionPaths;
        for (const Block& block : kBlocks) {
            const QString root = QLatin1String(block.root);
            for (quint32 id = block.first; id <= block.last; ++id) {
                const QString& path = autoGenKeyName(id);
                // mid keeps the leading slash, so "Material/Description" becomes
                // "_MaterialCollection/Description" and the root "Material" becomes
                // "_MaterialCollection".
                if (root == QLatin1String(pair.document))
                    documentPaths.insert(QLatin1String(pair.collection) + path.mid(root.size()));
                else if (root == QLatin1String(pair.collection))
                    collectionPaths.insert(path);
            }
        }
        // Copies are taken because subtract changes the set it is called on, and each direction
        // needs both sets unchanged.
        const QStringList onlyInDocument = QSet<QString>(documentPaths).subtract(collectionPaths).values();
        const QStringList onlyInCollection = QSet<QString>(collectionPaths).subtract(documentPaths).values();
        EXPECT_TRUE(onlyInDocument.isEmpty()) << pair.document << ": " << text(onlyInDocument.join(QLatin1Char(' ')));
        EXPECT_TRUE(onlyInCollection.isEmpty())
            << pair.collection << ": " << text(onlyInCollection.join(QLatin1Char(' ')));
    }
}

// A children-first block numbers every node after its sub-tree, an ascending
// block before it; the root's context keys have places of their own.
TEST(AutoGenKeyTable, everyNodeIsNumberedOnTheSideOfItsSubTreeThatItsBlockOrderGives)
{
    const QHash<QString, quint32> ids = idsByPath();
    for (const Block& block : kBlocks) {
        for (quint32 id = block.first; id <= block.last; ++id) {
            const QString& path = autoGenKeyName(id);
            const QString parent = parentPath(path);
            // The root has no parent. Context keys are skipped because in children-first blocks
            // they follow the root, so their parent's id is below theirs, the opposite of that
            // block's rule.
            if (parent.isEmpty() || path.contains(QLatin1Char('@')))
                continue;
            // Every parent path must itself be a key, so the table holds each inner node of its
            // trees.
            ASSERT_TRUE(ids.contains(parent)) << text(path);
            const quint32 parentId = ids.value(parent);
            // Ascending example: sinter's "Process/Cooling/CoolP1/Temp" is 623 and its parent
            // CoolP1 is 616. Children-first example: Desktop's Access/HideEnable is 0 and its
            // parent Access is 6.
            if (block.ascending)
                EXPECT_LT(parentId, id) << text(path);
            else
                EXPECT_GT(parentId, id) << text(path);
            // The parent must also lie inside the same block.
            EXPECT_GE(parentId, block.first) << text(path);
            EXPECT_LE(parentId, block.last) << text(path);
        }
    }
}

TEST(AutoGenKeyTable, onlyTheContextKeysHoldTheContextMark)
{
    int marked = 0;
    for (quint32 id = 0; id < kKeyCount; ++id) {
        if (autoGenKeyName(id).contains(QLatin1Char('@')))
            ++marked;
    }
    // Nine blocks with three context keys each: any other path holding '@' would raise the count
    // above 27.
    EXPECT_EQ(marked, 27);
}

// Children-first blocks end with the root and its context keys; ascending
// blocks start with the root, followed by the context keys in code-unit order.
TEST(AutoGenKeyTable, everyRootIsFollowedByItsContextKeys)
{
    for (const Block& block : kBlocks) {
        const std::string root = block.root;
        // Children-first roots sit three ids before the block's end, e.g. User at 1508 in 1489 to
        // 1511; ascending roots open their block, e.g. _MaterialCollection at 380.
        const quint32 rootId = block.ascending ? block.first : block.last - 3;
        // Children-first blocks order them Path, File, FileRemoved; ascending blocks use code-unit
        // order, File, FileRemoved, Path.
        const char* const contexts[] = {"/@ContextPath", "/@ContextFile", "/@ContextFileRemoved"};
        const char* const ascendingContexts[] = {"/@ContextFile", "/@ContextFileRemoved", "/@ContextPath"};
        EXPECT_EQ(text(autoGenKeyName(rootId)), root);
        for (quint32 i = 0; i < 3; ++i) {
            const char* context = block.ascending ? ascendingContexts[i] : contexts[i];
            // Context key i of the block sits at rootId + 1 + i, e.g. 380 + 1 + 2 = 383 for
            // "_MaterialCollection/@ContextPath".
            EXPECT_EQ(text(autoGenKeyName(rootId + 1 + i)), root + context);
        }
    }
}

} // namespace
