#include "panel/oven/Oven.h"
#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "standin/panel/AutoGenIf_Program.h"
#include "standin/panel/DataStoreParser.h"

#include "FakeOvenValueSource.h"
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

// A program element of one kind whose program object is given as JSON text.
QJsonObject programElement(const char* kind, const char* programObject)
{
    QJsonObject element;
    element.insert(kind, QJsonDocument::fromJson(programObject).object());
    return element;
}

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

const char* const mcszSingle400 = R"({"Process": {"PreDry": {"TempP1": 400}}})";
const char* const mcszDouble400 = R"({"Process": {"PreDry": {"TempP1": 400}}})";
const char* const mcszDry = R"({"Process": {"PreDry": {"Temp": 50}}})";
const char* const mcszPress = R"({"Process": {"Heat": {"StartTemp": 700}}})";
const char* const mcszSinterPreDry =
    R"({"Process": {"PreDryEnabled": true, "PreDry": {"StartTemp": 100}, "Phase1": {"Heat": {"StartTemp": 200}}}})";
const char* const mcszSinterNoPreDry =
    R"({"Process": {"PreDryEnabled": false, "PreDry": {"StartTemp": 100}, "Phase1": {"Heat": {"StartTemp": 200}}}})";

class OvenStartBrandTest : public ::testing::Test
{
protected:
    OvenStartBrandTest() { oven.setOvenNumber(1); }

    FakeOvenValueSource source;
    Oven oven{nullptr};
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
    for (const StartCase& test : cases) {
        SCOPED_TRACE(test.what);
        source.clear();
        source.set("getOvenCurrentRealTemp", test.chamberTemp);
        AutoGenIf_Program program(programElement(test.kind, test.programObject));
        ASSERT_TRUE(program.loadCurve(test.kind));
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(oven.startBrand(&program, nullptr, test.force), test.issue);
        EXPECT_EQ(source.sent(), test.started ? QStringList{QString("startBrand 1 %1").arg(test.kind)} : QStringList());
        EXPECT_TRUE(capture.messages().isEmpty());
    }
}

TEST_F(OvenStartBrandTest, StartedProgramGoesAsItsKindsWholeObjectWithTheJobData)
{
    source.set("getOvenCurrentRealTemp", 20);
    AutoGenIf_Program program(programElement("Single", mcszSingle400));
    ASSERT_TRUE(program.loadCurve("Single"));
    OvenBrandAdditionalInfos jobData(nullptr);
    EXPECT_EQ(oven.startBrand(&program, &jobData), Oven::SBI_Success);
    const QVariantMap expected{{"Single", QJsonDocument::fromJson(mcszSingle400).object().toVariantMap()}};
    EXPECT_EQ(source.lastProgram, expected);
    EXPECT_EQ(source.lastJobData, &jobData);
    EXPECT_EQ(source.reads().first(), "getOvenCurrentRealTemp 1");
}

// A program whose curve was never loaded is loaded from its one program
// element when it writes its edits.
TEST_F(OvenStartBrandTest, ProgramNotYetLoadedIsLoadedBeforeTheCheck)
{
    source.set("getOvenCurrentRealTemp", 401);
    AutoGenIf_Program program(programElement("Single", mcszSingle400));
    EXPECT_EQ(oven.startBrand(&program), Oven::SBI_VacMode1);
    EXPECT_TRUE(source.sent().isEmpty());
}

TEST_F(OvenStartBrandTest, MissingOrUnknownProgramIsLoggedAndNothingIsSent)
{
    AutoGenIf_Program unknown(programElement("Glaze", "{}"));
    for (AutoGenIf_Program* program : {static_cast<AutoGenIf_Program*>(nullptr), &unknown}) {
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(oven.startBrand(program, nullptr, true), Oven::SBI_Success);
        oven.changeBrand(program);
        EXPECT_EQ(capture.messages(), (QStringList{"No valid Program!", "No valid Program!"}));
    }
    EXPECT_TRUE(source.sent().isEmpty());
}

TEST_F(OvenStartBrandTest, ChangedProgramGoesWithoutATemperatureCheck)
{
    source.set("getOvenCurrentRealTemp", 1000);
    AutoGenIf_Program program(programElement("Double", mcszDouble400));
    ASSERT_TRUE(program.loadCurve("Double"));
    OvenBrandAdditionalInfos jobData(nullptr);
    oven.changeBrand(&program, &jobData);
    EXPECT_EQ(source.sent(), QStringList{"changeBrand 1 Double"});
    const QVariantMap expected{{"Double", QJsonDocument::fromJson(mcszDouble400).object().toVariantMap()}};
    EXPECT_EQ(source.lastProgram, expected);
    EXPECT_EQ(source.lastJobData, &jobData);
}

// A view starts the program through the oven object and reads the issue
// with the enumeration's QML names; the job data is the oven's own.
TEST_F(OvenStartBrandTest, QmlStartReceivesTheStartIssues)
{
    DataStoreParser::registerQmlTypes();
    source.set("getOvenCurrentRealTemp", 401);
    AutoGenIf_Program program(programElement("Single", mcszSingle400));
    ASSERT_TRUE(program.loadCurve("Single"));
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("oven", &oven);
    engine.rootContext()->setContextProperty("program", &program);
    QQmlComponent component(&engine);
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
    EXPECT_EQ(source.lastJobData, oven.getBrandAdditionalInfos());
}
