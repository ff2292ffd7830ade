// A program of each kind from its data class to the real ovenboard-sim
// program: created at its presets, edited through QML, boxed out and read
// back as the kind's program object, handed to the facade as the oven
// object hands it on, downloaded, accepted and started by the board of its
// scenario, and stopped again.
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/OvenBrandProgram.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/support/HangBound.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::BoardSim;
using testsupport::ProgramDocument;
using testsupport::StdStreamCapture;

namespace {

const int kReadyMs = PanelSimBench::mciWaitMs;
const int kRunMs = testsupport::hangBoundMs();
const int kConsoleMs = testsupport::hangBoundMs();

const int kStateRun = 4;
// Oven time runs fast: the board's start-up and the firing's first phase
// take moments.
const double kTimeScale = 30.0;

const int kNormalOven = 0;
const int kPressOven = 1;
const int kSinteringFurnace = 5;

// One value a view sets: the path below the kind node and the value.
struct Edit
{
    const char* path;
    QVariant value;
};

// A phase of the board's download trace: start and stop temperature, and
// its duration (-1: any).
struct TracedPhase
{
    int start;
    int stop;
    int duration;

    bool operator==(const TracedPhase& other) const
    {
        return start == other.start && stop == other.stop &&
               (duration < 0 || other.duration < 0 || duration == other.duration);
    }
};

std::ostream& operator<<(std::ostream& out, const TracedPhase& phase)
{
    return out << phase.start << "->" << phase.stop << " (" << phase.duration << " s)";
}

struct KindCase
{
    const char* kind;
    const char* scenario;
    int ovenType;
    std::vector<Edit> edits;
    // Phases the trace must show for the edits.
    std::vector<TracedPhase> traced;
};

// The heating ramps of Single and Double run from Heat/StartTemp to
// Heat/Temp at the gradient (degrees a minute): 180 degrees at 45 take
// 240 s, at 60 take 180 s. Dry, Press and Sinter heat for fixed durations.
const std::vector<KindCase> kCases = {
    {"Single",
     "default",
     kNormalOven,
     {{"Process/Heat/StartTemp", 120},
      {"Process/Heat/Temp", 300},
      {"Process/Heat/Gradient", 45.0},
      {"Process/Burn/Temp", 640}},
     {{120, 300, 240}, {640, 640, -1}}},
    {"Double",
     "default",
     kNormalOven,
     {{"Process/Heat/StartTemp", 150},
      {"Process/Heat/Temp", 330},
      {"Process/Heat/Gradient", 60.0},
      {"Process/Burn/Temp", 700},
      {"Process/Phase2/Burn/Temp", 760}},
     {{150, 330, 180}, {700, 700, -1}, {760, 760, -1}}},
    {"Dry",
     "default",
     kNormalOven,
     {{"Process/PreDry/Temp", 60}, {"Process/Burn/Temp", 180}, {"Process/Heat/Gradient", 30.0}},
     {{60, 180, -1}, {180, 180, -1}}},
    {"Press",
     "press",
     kPressOven,
     {{"Process/Heat/StartTemp", 200}, {"Process/Burn/Temp", 650}, {"Process/Heat/Gradient", 50.0}},
     {{200, 650, -1}, {650, 650, -1}}},
    {"Sinter",
     "sintering",
     kSinteringFurnace,
     {{"Process/PreDryEnabled", false},
      {"Process/Phase1/Heat/StartTemp", 150},
      {"Process/Phase1/Burn/Temp", 600},
      {"Process/Phase2/Burn/Temp", 1100},
      {"Process/Phase1/Heat/Gradient", 20.0}},
     {{150, 600, -1}, {600, 600, -1}, {600, 1100, -1}, {1100, 1100, -1}}},
};

// "Process/Heat/Temp" of a Single: "materialListProgramSingleProcessHeatTemp".
QString propertyName(const QString& kind, const QString& path)
{
    return QStringLiteral("materialListProgram") + kind + QString(path).remove(QLatin1Char('/'));
}

QString literal(const QVariant& value)
{
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::number(value.toDouble());
}

// A view that sets the edits on the program's curve object and boxes the
// program out.
QByteArray editingView(const KindCase& test)
{
    QString assignments;
    for (const Edit& edit : test.edits) {
        assignments += QStringLiteral("        program.curve%1.%2 = %3;\n")
                           .arg(QLatin1String(test.kind), propertyName(test.kind, edit.path), literal(edit.value));
    }
    return QStringLiteral("import QtQml 2.15\n"
                          "QtObject {\n"
                          "    property bool boxedOut: false\n"
                          "    Component.onCompleted: {\n"
                          "%1"
                          "        boxedOut = program.boxOutOfClassMemberToDataObject();\n"
                          "    }\n"
                          "}\n")
        .arg(assignments)
        .toUtf8();
}

QJsonValue valueAt(const QJsonObject& object, const QString& path)
{
    QJsonValue value = object;
    for (const QString& key : path.split(QLatin1Char('/')))
        value = value.toObject().value(key);
    return value;
}

// The phases of the board's latest download, as its console shows them.
std::vector<TracedPhase> tracedPhases(const QByteArray& console)
{
    const QString download = QString::fromUtf8(console.mid(console.lastIndexOf("//Sig_InitBurn")));
    static const QRegularExpression phase(
        QStringLiteral("start / stop\\s+= (-?\\d+)[^\\d-]+(-?\\d+)[^\\n]*\\n\\s*duration\\s+= (-?\\d+) secs"));
    std::vector<TracedPhase> phases;
    auto matches = phase.globalMatch(download);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        phases.push_back({match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()});
    }
    return phases;
}

} // namespace

class ProgramKindFiringContractTest : public ::testing::TestWithParam<KindCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDocument.isLoaded());
        DataStoreParser::registerQmlTypes();
    }

    // The kind's program at its presets with the case's edits set through
    // QML and boxed out; gives the kind node read back by the curve object.
    QJsonObject editedProgram()
    {
        const KindCase& test = GetParam();
        EXPECT_TRUE(mDocument.createAtPresets(test.kind));
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("program"), &mDocument.program());
        QQmlComponent component(&engine);
        component.setData(editingView(test), QUrl::fromLocalFile(QStringLiteral("/nonexistent/EditView.qml")));
        std::unique_ptr<QObject> view(component.create());
        EXPECT_TRUE(view) << component.errorString().toStdString();
        EXPECT_TRUE(view && view->property("boxedOut").toBool());
        QJsonObject curve;
        readCurve(curve);
        return curve;
    }

    void readCurve(QJsonObject& out)
    {
        AutoGenIf_Program& program = mDocument.program();
        if (AutoGenIf_Double* kind = program.curveDouble())
            kind->readCurveObject(out);
        else if (AutoGenIf_Dry* kind = program.curveDry())
            kind->readCurveObject(out);
        else if (AutoGenIf_Press* kind = program.curvePress())
            kind->readCurveObject(out);
        else if (AutoGenIf_Single* kind = program.curveSingle())
            kind->readCurveObject(out);
        else if (AutoGenIf_Sinter* kind = program.curveSinter())
            kind->readCurveObject(out);
    }

    ProgramDocument mDocument;
    PanelSimBench mBench;
    KxUpdater& mFacade = mBench.facade();
};

TEST_P(ProgramKindFiringContractTest, EditedProgramIsAcceptedRunsAndStops)
{
    const KindCase& test = GetParam();
    const QJsonObject curve = editedProgram();
    for (const Edit& edit : test.edits)
        EXPECT_EQ(valueAt(curve, edit.path).toVariant(), edit.value) << edit.path;
    // The presets of what was not edited are there as well.
    EXPECT_EQ(curve, mDocument.curveNode(test.kind));
    const QVariantMap firing = OvenBrandProgram(&mDocument.program()).facadeProgram();
    ASSERT_EQ(firing, (QVariantMap{{test.kind, curve.toVariantMap()}}));

    BoardSim::Setup setup = PanelSimBench::setupAt(0);
    setup.scenario = test.scenario;
    setup.ovenType = test.ovenType;
    setup.timeScale = kTimeScale;
    ASSERT_TRUE(mBench.startReady({setup}, true, kReadyMs)) << mBench.consoleTails();
    {
        StdStreamCapture out(STDOUT_FILENO);
        mFacade.startBrand(0, firing, QString::fromLatin1(test.kind), nullptr);
    }
    const CoreComManager::Connection core = CoreComManager::instance().getCore(0);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetDownloadReply().kind, OZR_BRX2::DownloadReply::Kind::Standard);
    EXPECT_EQ(core->GetDownloadReply().result, 0);
    ASSERT_TRUE(PanelSimBench::processUntil([&] { return mFacade.getOvenMainState(0) == kStateRun; }, kRunMs))
        << mBench.consoleTails();

    ASSERT_TRUE(mBench.sim(0).waitForConsole("Program contains ", kConsoleMs)) << mBench.consoleTails();
    const std::vector<TracedPhase> phases = tracedPhases(mBench.sim(0).console());
    for (const TracedPhase& expected : test.traced) {
        EXPECT_TRUE(std::find(phases.begin(), phases.end(), expected) != phases.end())
            << expected << " not among the downloaded phases " << ::testing::PrintToString(phases);
    }

    EXPECT_EQ(mFacade.stopBrand(0), 1);
    EXPECT_TRUE(PanelSimBench::processUntil([&] { return mFacade.getOvenMainState(0) != kStateRun; }, kRunMs))
        << mBench.consoleTails();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramKindFiringContractTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.kind; });
