/*
 * Tests the oven object's start and change of a firing program against a fake value source. Each
 * test stores a program of one kind in a test document, boxes it into its class members, sets the
 * chamber temperature the source reports, and then checks three things: the issue startBrand
 * returns, the command texts the source records as sent, and the program map and job data it
 * received. The temperature check belongs to startBrand; changeBrand sends without it. Qt messages
 * are captured to show that valid starts log nothing. A missing or unknown program logs once per
 * call. A last test drives startBrand from QML through the OvenEnums names.
 */
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "panel/oven/Oven.h"
#include "panel/oven/OvenBrandAdditionalInfos.h"

#include "FakeOvenValueSource.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>
#include <vector>

namespace {

using testsupport::ProgramDocument;

// Parses a JSON text into the object the document stores and the source's received map is compared
// with; text that is not a JSON object gives an empty object.
QJsonObject curve(const char* programObject)
{
    return QJsonDocument::fromJson(programObject).object();
}

// One row of the start check: the program kind and its JSON, the chamber temperature the source
// reports, whether the start is forced, the expected issue and whether a start command goes out.
struct StartCase
{
    const char* what;
    const char* kind;
    const char* programObject;
    int chamberTemp;
    bool force;
    Oven::StartBurnIssues issue;
    bool started;
};

// For Single and Double the check compares the chamber with pre-drying TempP1, so in the table 400
// passes and 401 is refused with SBI_VacMode1.
const char* const mcszSingle400 = R"({"Process": {"PreDry": {"TempP1": 400}}})";
const char* const mcszDouble400 = R"({"Process": {"PreDry": {"TempP1": 400}}})";
// Dry and press programs start at any chamber temperature in the table, 1000 included.
const char* const mcszDry = R"({"Process": {"PreDry": {"Temp": 50}}})";
const char* const mcszPress = R"({"Process": {"Heat": {"StartTemp": 700}}})";
// With pre-drying enabled the sinter check uses PreDry StartTemp: 100 passes, 101 gives
// SBI_PlorMode1.
const char* const mcszSinterPreDry =
    R"({"Process": {"PreDryEnabled": true, "PreDry": {"StartTemp": 100}, "Phase1": {"Heat": {"StartTemp": 200}}}})";
// With pre-drying disabled the PreDry block is ignored and Phase1 Heat StartTemp counts: 150
// passes, 201 gives SBI_PlorMode2.
const char* const mcszSinterNoPreDry =
    R"({"Process": {"PreDryEnabled": false, "PreDry": {"StartTemp": 100}, "Phase1": {"Heat": {"StartTemp": 200}}}})";

class OvenStartBrandTest : public ::testing::Test
{
protected:
    // The interface-box start of the numbering is not what these tests look at.
    OvenStartBrandTest()
    {
        oven.setOvenNumber(1);
        // Clearing after the number is set discards whatever the source recorded meanwhile, so
        // each test sees only its own reads and sends, all suffixed with oven number 1.
        source.clear();
    }

    // Every test takes its programs from the document, so an unloaded document stops the test
    // before any check runs.
    void SetUp() override { ASSERT_TRUE(document.isLoaded()); }

    // The holder over a new stored program of the kind, boxed in.
    AutoGenIf_Program* stored(const char* kind, const char* programObject)
    {
        document.addStored(kind, curve(programObject));
        // Boxing copies the stored element's data into the holder's class members; a failed boxing
        // is reported but the holder is still returned.
        EXPECT_TRUE(document.program().boxIntoClassMemberFromDataObject());
        return &document.program();
    }

    // Declared before the oven, so the oven is destroyed first.
    FakeOvenValueSource source;
    Oven oven{nullptr};
    ProgramDocument document;
};

} // namespace

TEST_F(OvenStartBrandTest, StartChecksCompareTheFirstTemperatureWithTheChamber)
{
    const std::vector<StartCase> cases = {
        {"single too hot", "Single", mcszSingle400, 401, false, Oven::SBI_VacMode1, false},
        {"single at its start temperature", "Single", mcszSingle400, 400, false, Oven::SBI_Success, true},
        {"single too hot, forced", "Single", mcszSingle400, 401, true, Oven::SBI_Success, true},
        {"double too hot", "Double", mcszDouble400, 401, false, Oven::SBI_VacMode1, false},
        {"double at its start temperature", "Double", mcszDouble400, 400, false, Oven::SBI_Success, true},
        {"dry, hot oven", "Dry", mcszDry, 1000, false, Oven::SBI_Success, true},
        {"press, hot oven", "Press", mcszPress, 1000, false, Oven::SBI_Success, true},
        {"sinter pre-drying too hot", "Sinter", mcszSinterPreDry, 101, false, Oven::SBI_PlorMode1, false},
        {"sinter pre-drying at 100", "Sinter", mcszSinterPreDry, 100, false, Oven::SBI_Success, true},
        {"sinter pre-drying, forced", "Sinter", mcszSinterPreDry, 500, true, Oven::SBI_Success, true},
        {"sinter without pre-drying at 150", "Sinter", mcszSinterNoPreDry, 150, false, Oven::SBI_Success, true},
        {"sinter without pre-drying too hot", "Sinter", mcszSinterNoPreDry, 201, false, Oven::SBI_PlorMode2, false},
    };
    // One oven and one document serve all rows; clearing the source per row leaves sent() with
    // only this row's command.
    for (const StartCase& test : cases) {
        SCOPED_TRACE(test.what);
        source.clear();
        // The check reads the chamber temperature of oven 1; a value above the program's start
        // temperature is refused unless the start is forced.
        source.set("getOvenCurrentRealTemp", test.chamberTemp);
        AutoGenIf_Program* program = stored(test.kind, test.programObject);
        testsupport::QtMessageCapture capture;
        // A refused start returns its issue and sends nothing; a forced one returns SBI_Success
        // whatever the temperature, e.g. sinter with pre-drying at 500.
        EXPECT_EQ(oven.startBrand(program, nullptr, test.force), test.issue);
        // A start goes out as "startBrand", the oven number and the program kind, e.g. "startBrand
        // 1 Sinter".
        EXPECT_EQ(source.sent(), test.started ? QStringList{QString("startBrand 1 %1").arg(test.kind)} : QStringList());
        // No row logs anything, refused rows included.
        EXPECT_TRUE(capture.messages().isEmpty());
    }
}

TEST_F(OvenStartBrandTest, StartedProgramGoesAsItsKindsWholeObjectWithTheJobData)
{
    source.set("getOvenCurrentRealTemp", 20);
    AutoGenIf_Program* program = stored("Single", mcszSingle400);
    OvenBrandAdditionalInfos jobData(nullptr);
    EXPECT_EQ(oven.startBrand(program, &jobData), Oven::SBI_Success);
    // The source receives a map whose only key is the kind and whose value is the kind's whole
    // JSON object.
    const QVariantMap expected{{"Single", curve(mcszSingle400).toVariantMap()}};
    EXPECT_EQ(source.lastProgram, expected);
    // The job data arrives as the very pointer passed in.
    EXPECT_EQ(source.lastJobData, &jobData);
    // The chamber temperature is the first value startBrand reads.
    EXPECT_EQ(source.reads().first(), "getOvenCurrentRealTemp 1");
}

// A program whose curve was never loaded is loaded from its stored
// program element when it writes its edits.
TEST_F(OvenStartBrandTest, ProgramNotYetLoadedIsLoadedBeforeTheCheck)
{
    source.set("getOvenCurrentRealTemp", 401);
    // Stored but never boxed: startBrand still sees TempP1 400 and refuses 401, so it loads the
    // curve from the stored element itself.
    document.addStored("Single", curve(mcszSingle400));
    EXPECT_EQ(oven.startBrand(&document.program()), Oven::SBI_VacMode1);
    // Refused, so nothing is sent.
    EXPECT_TRUE(source.sent().isEmpty());
}

// Edits are written into the program's data before it is read: the check
// and the program sent see the edited values.
TEST_F(OvenStartBrandTest, EditedValuesAreCheckedAndSent)
{
    source.set("getOvenCurrentRealTemp", 401);
    AutoGenIf_Program* program = stored("Single", mcszSingle400);
    // The edit exists only in the class members until startBrand writes it back; 450 lets a
    // chamber at 401 pass, and the sent map carries 450.
    program->curveSingle()->setMaterialListProgramSingleProcessPreDryTempP1(450);
    EXPECT_EQ(oven.startBrand(program), Oven::SBI_Success);
    const QVariantMap expected{{"Single", curve(R"({"Process": {"PreDry": {"TempP1": 450}}})").toVariantMap()}};
    EXPECT_EQ(source.lastProgram, expected);
}

TEST_F(OvenStartBrandTest, MissingOrUnknownProgramIsLoggedAndNothingIsSent)
{
    // A kind the oven object does not handle, with an empty program object.
    document.addStored("Glaze", QJsonObject());
    // Null and the unknown kind behave alike: nothing is sent, and each of startBrand and
    // changeBrand logs the same message once.
    for (AutoGenIf_Program* program : {static_cast<AutoGenIf_Program*>(nullptr), &document.program()}) {
        testsupport::QtMessageCapture capture;
        // Even forced, the return is SBI_Success although no start command goes out.
        EXPECT_EQ(oven.startBrand(program, nullptr, true), Oven::SBI_Success);
        oven.changeBrand(program);
        EXPECT_EQ(capture.messages(), (QStringList{"No valid Program!", "No valid Program!"}));
    }
    EXPECT_TRUE(source.sent().isEmpty());
}

TEST_F(OvenStartBrandTest, ChangedProgramGoesWithoutATemperatureCheck)
{
    // 1000 would have the start of this program refused, yet changeBrand sends it.
    source.set("getOvenCurrentRealTemp", 1000);
    AutoGenIf_Program* program = stored("Double", mcszDouble400);
    OvenBrandAdditionalInfos jobData(nullptr);
    oven.changeBrand(program, &jobData);
    // A change goes out as "changeBrand", the oven number and the kind, with the same map and job
    // data as a start.
    EXPECT_EQ(source.sent(), QStringList{"changeBrand 1 Double"});
    const QVariantMap expected{{"Double", curve(mcszDouble400).toVariantMap()}};
    EXPECT_EQ(source.lastProgram, expected);
    EXPECT_EQ(source.lastJobData, &jobData);
}

// A view starts the program through the oven object and reads the issue
// with the enumeration's QML names; the job data is the oven's own.
TEST_F(OvenStartBrandTest, QmlStartReceivesTheStartIssues)
{
    // Registers the OvenEnums module the view imports; without it the component fails to create
    // and the assertion below prints its error.
    DataStoreParser::registerQmlTypes();
    source.set("getOvenCurrentRealTemp", 401);
    AutoGenIf_Program* program = stored("Single", mcszSingle400);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("oven", &oven);
    engine.rootContext()->setContextProperty("program", program);
    QQmlComponent component(&engine);
    // tooHot starts with no job data and is refused at 401, so it sends nothing; forced passes the
    // oven's own job data and force, so only that call sends.
    component.setData("import QtQml 2.15\nimport OvenEnums 1.0\n"
                      "QtObject {\n"
                      "    property bool tooHot: oven.startBrand(program) === OvenEnums.SBI_VacMode1\n"
                      "    property bool forced: oven.startBrand(program, oven.getBrandAdditionalInfos(), true)\n"
                      "                          === OvenEnums.SBI_Success\n"
                      "}\n",
                      QUrl::fromLocalFile("/nonexistent/View.qml"));
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_TRUE(view->property("tooHot").toBool());
    EXPECT_TRUE(view->property("forced").toBool());
    EXPECT_EQ(source.sent(), QStringList{"startBrand 1 Single"});
    // The job data the forced start sent is the object the oven itself owns.
    EXPECT_EQ(source.lastJobData, oven.getBrandAdditionalInfos());
}
