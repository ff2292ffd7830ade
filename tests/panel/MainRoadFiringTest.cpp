// The panel's main road end to end on loopback: the panel's oven link, the
// data store over a copy of the sample data and the oven list, with a real
// ovenboard-sim connected; a QML script selects a program of "Labor",
// checks its copy, keeps it in stored-program slot 0 and starts it on oven
// 0 through the oven object; the board runs the program's compiled phases.
// Then touchpanel-sim takes over the running oven on the same root, is
// killed and started again: each time its store reads the slot back and
// its oven state machine restores the firing from it.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "core_comp/CProgramPhase.h"
#include "panel/BurnSectionParser.h"
#include "panel/CoreLinkConfig.h"
#include "panel/CoreLinkTiming.h"
#include "panel/KxDataModel.h"
#include "panel/KxUpdater.h"
#include "panel/ProgramCompilers.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/Oven.h"
#include "panel/oven/OvenControl.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/support/BoardSim.h"
#include "tests/support/FreePort.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <memory>
#include <ostream>
#include <vector>

using datastoretest::StoreRoot;
using testsupport::BoardSim;
using testsupport::ProgramDocument;

namespace {

const int kWaitMs = testsupport::hangBoundMs();
const int kStateReady = 0;
const int kStateRun = 4;
// The program lasts minutes of oven time: at this scale the board still
// runs it while the panel is started twice.
const double kTimeScale = 4.0;
const double kStartTimeScale = BoardSim::mcdStartUpTimeScale;
const int kOrdinaryOvenType = 1;

// What the board's download trace shows of a phase.
struct Phase
{
    int start;
    int stop;
    int duration;

    bool operator==(const Phase& other) const
    {
        return start == other.start && stop == other.stop && duration == other.duration;
    }
};

std::ostream& operator<<(std::ostream& out, const Phase& phase)
{
    return out << phase.start << "->" << phase.stop << " (" << phase.duration << " s)";
}

std::vector<Phase> tracedPhases(const QByteArray& console)
{
    const QString download = QString::fromUtf8(console.mid(console.lastIndexOf("//Sig_InitBurn")));
    static const QRegularExpression phase(
        QStringLiteral("start / stop\\s+= (-?\\d+)[^\\d-]+(-?\\d+)[^\\n]*\\n\\s*duration\\s+= (-?\\d+) secs"));
    std::vector<Phase> phases;
    auto matches = phase.globalMatch(download);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        phases.push_back({match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()});
    }
    return phases;
}

// The phases of the program as the panel compiles it for an ordinary oven.
std::vector<Phase> compiledPhases(const QVariantMap& program, const QString& kind)
{
    std::vector<Phase> phases;
    const std::optional<QByteArray> text = compileProgramSections(program, kind, kOrdinaryOvenType);
    if (!text)
        return phases;
    for (const OZR_BRX2::CProgramPhase& phase : OZR_BRX2::BurnSectionParser::parse(text->toStdString(), false))
        phases.push_back({phase.getStartTemperature(), phase.getStopTemperature(), phase.getDuration()});
    return phases;
}

// What a panel view does to fire: select, check the copy with
// precalculation, keep it in the oven's slot, start it on the oven.
const char kFiringScript[] = R"(
import QtQml 2.15
QtObject {
    function fire(user, material, program) {
        var store = datastoreInterface;
        var oven = ovenInterface.installedOvenList[0];
        var result = {};
        result.selected = store.setSelectedUser(user) && store.setSelectedMaterial(material)
            && store.setSelectedProgram(program);
        result.valid = store.validateShadowProgramCopy(true);
        result.pushed = store.pushSelectedProgramCopyAt(oven.ovenNumber);
        result.saved = store.saveProgramStoreAt(oven.ovenNumber);
        result.issue = oven.startBrand(store.currentProgramCopy);
        return result;
    }
}
)";

class MainRoadFiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(QDir().mkpath(root.path(QStringLiteral("ovendata"))));
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
        ASSERT_TRUE(QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        DataStoreParser::registerQmlTypes();
    }

    void TearDown() override
    {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished(kWaitMs);
        }
        board.stop(kWaitMs);
        stopPanelObjects();
    }

    // The panel's oven side and data store in this process, on the port.
    void startPanelObjects(std::uint16_t port)
    {
        KxOvenStatemachine::initAll();
        KxDataModel::instance()->setCurrentUser(QStringLiteral("OZRI"));
        KxUpdater::createInstance(CoreLinkConfig{std::to_string(port), "127.0.0.1"}, CoreLinkTiming());
        KxUpdater::instance()->start();
        access = std::make_unique<DataStoreAccess>(&engine);
        ASSERT_TRUE(root.init(*access));
        KxUpdater::instance()->setDataStore(access->getDataStoreParser());
        ovens = std::make_unique<OvenControl>(&engine);
    }

    // Ends the panel's objects of this process; the board loses its panel.
    void stopPanelObjects()
    {
        if (!ovens)
            return;
        ovens.reset();
        KxUpdater::destroyInstance();
        KxOvenStatemachine::resetAll();
    }

    int ovenCount() const { return ovens ? QQmlListReference(ovens.get(), "installedOvenList").count() : 0; }

    // touchpanel-sim on the same root and port, debugging on, with the
    // stand-in view.
    bool startTouchpanel(std::uint16_t port)
    {
        const QString view = QStringLiteral(KILN_STANDIN_MAIN_VIEW);
        panel.setProcessEnvironment(
            testsupport::panelProcessEnvironment(QDir(home.path()), QStringLiteral(KILN_PANEL_LEAK_SUPPRESSIONS)));
        panel.setWorkingDirectory(home.path());
        panelErrors.clear();
        panel.start(QStringLiteral(KILN_TOUCHPANEL_SIM),
                    {QStringLiteral("--sim-root=") + root.dir.path(),
                     QStringLiteral("--sim-port=") + QString::number(port), QStringLiteral("--mainview=") + view,
                     QStringLiteral("--quadrellview=") + view, QStringLiteral("--guiTyp2View=") + view,
                     QStringLiteral("--activateDebugging")});
        return panel.waitForStarted(kWaitMs);
    }

    bool readPanelUntil(const QByteArray& text, int waitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!panelErrors.contains(text) && timer.elapsed() < waitMs && panel.state() == QProcess::Running) {
            panel.waitForReadyRead(200);
            panelErrors += panel.readAllStandardError();
        }
        panelErrors += panel.readAllStandardError();
        return panelErrors.contains(text);
    }

    std::string consoles() const
    {
        return "touchpanel-sim:\n" + panelErrors.right(3000).toStdString() + "\nboard:\n" +
               board.console().right(3000).toStdString();
    }

    StoreRoot root;
    testsupport::TempDir home;
    QQmlEngine engine;
    std::unique_ptr<DataStoreAccess> access;
    std::unique_ptr<OvenControl> ovens;
    testsupport::TempDir boardRoot;
    BoardSim board{boardRoot.path()};
    QProcess panel;
    QByteArray panelErrors;
};

TEST_F(MainRoadFiringTest, AProgramOfLaborRunsFromItsSlotAndIsRestoredAfterPanelRestarts)
{
    const std::uint16_t port = testsupport::freeLoopbackPort();
    ASSERT_NE(port, 0);
    startPanelObjects(port);
    // The board starts at its start-up scale while the facade's poll stands still, so that
    // the oven's machine meets it when it is READY, as the sim bench starts
    // its boards; the firing runs at the slow scale.
    BoardSim::Setup setup = PanelSimBench::setupAt(0);
    setup.timeScale = kStartTimeScale;
    setup.usr1TimeScale = kTimeScale;
    KxUpdater& facade = *KxUpdater::instance();
    facade.stop();
    ASSERT_TRUE(board.start(setup, port));
    ASSERT_TRUE(PanelSimBench::processUntil(
        [&] { return facade.isOvenConnected(0) && facade.getOvenMainState(0) == kStateReady; }, kWaitMs))
        << consoles();
    ASSERT_TRUE(board.switchTimeScale(kWaitMs)) << consoles();
    facade.start();
    ASSERT_TRUE(PanelSimBench::processUntil(
        [&] {
            return facade.isOvenConnected(0) && facade.getOvenMainState(0) == kStateReady &&
                   PanelSimBench::stateClassOf(0) == "KxReadyOvenState" && ovenCount() == 1;
        },
        kWaitMs))
        << consoles();

    QQmlComponent component(&engine);
    component.setData(kFiringScript, QUrl::fromLocalFile(QStringLiteral("/nonexistent/Firing.qml")));
    std::unique_ptr<QObject> script(component.create());
    ASSERT_TRUE(script) << component.errorString().toStdString();
    QVariant fired;
    ASSERT_TRUE(QMetaObject::invokeMethod(
        script.get(), "fire", Q_RETURN_ARG(QVariant, fired), Q_ARG(QVariant, QStringLiteral("Labor")),
        Q_ARG(QVariant, QStringLiteral("Layering")), Q_ARG(QVariant, QStringLiteral("Wash"))));
    const QVariantMap result = fired.toMap();
    EXPECT_EQ(result.value("selected"), QVariant(true));
    EXPECT_EQ(result.value("valid"), QVariant(true));
    EXPECT_EQ(result.value("pushed"), QVariant(true));
    EXPECT_EQ(result.value("saved"), QVariant(true));
    EXPECT_EQ(result.value("issue").toInt(), Oven::SBI_Success);
    DataStoreParser& store = *access->getDataStoreParser();
    const QVariantMap program = store.getProgramStoreAt(0);
    ASSERT_EQ(program.keys(), QStringList{"Single"});
    EXPECT_TRUE(QFile::exists(root.path(ProgramDocument::storedFileRelativePath(0))));

    ASSERT_TRUE(PanelSimBench::processUntil([&] { return facade.getOvenMainState(0) == kStateRun; }, kWaitMs))
        << consoles();
    ASSERT_TRUE(board.waitForConsole("Program contains ", kWaitMs)) << consoles();
    const std::vector<Phase> expected = compiledPhases(program, QStringLiteral("Single"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(tracedPhases(board.console()), expected);

    // touchpanel-sim takes the running oven over on the same root, and
    // again after it was killed.
    stopPanelObjects();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(startTouchpanel(port)) << consoles();
        EXPECT_TRUE(readPanelUntil("retrieved temporary oven store @ 0", kWaitMs)) << consoles();
        EXPECT_TRUE(readPanelUntil("entering KxBurnOvenState", kWaitMs)) << consoles();
        EXPECT_TRUE(readPanelUntil("qml: ovens: [oven 0 RUN", kWaitMs)) << consoles();
        EXPECT_EQ(panelErrors.indexOf("firing: "), -1) << consoles();
        ASSERT_TRUE(testsupport::signalProcess(panel, SIGKILL)) << consoles();
        ASSERT_TRUE(panel.waitForFinished(kWaitMs));
        EXPECT_TRUE(QFile::exists(root.path(ProgramDocument::storedFileRelativePath(0))));
    }
}

} // namespace
