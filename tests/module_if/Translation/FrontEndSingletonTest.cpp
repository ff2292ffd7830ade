#include "module_if/Translation/FrontEndSingleton.h"

#include "module_if/Translation/Compression.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/Lift.h"
#include "module_if/Translation/Pressure.h"
#include "tests/module_if/Translation/RecordingTranslation.h"
#include "tests/module_if/Translation/TranslationFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/board/BoardFolders.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace {

// The text of the CBrx2Exception that the call throws, "" when it throws
// none.
template <class Call> std::string failureOf(Call call)
{
    try {
        call();
    } catch (const OZR_BRX2::CBrx2Exception& exception) {
        return exception.what();
    }
    return "";
}

ILegacyRequestTranslation* noTranslation()
{
    throw 0;
}

// Fails once without a translation layer, then creates the front-end over
// the recording one; answers the opened device code.
template <class FrontEnd> int createAfterFailure(const char* failureText)
{
    RecordingTranslation translation;
    FrontEnd* instance = nullptr;
    EXPECT_EQ(failureOf([&] { obtainFrontEnd(instance, failureText, &noTranslation); }), failureText);
    EXPECT_EQ(instance, nullptr);
    const auto getter = [&translation] { return &translation; };
    const std::unique_ptr<FrontEnd> created(obtainFrontEnd(instance, failureText, getter));
    EXPECT_EQ(obtainFrontEnd(instance, failureText, getter), created.get());
    return created->getDeviceCode();
}

} // namespace

// Without a translation layer the creation fails with the front-end's text;
// a later call with one creates and opens the instance once.
TEST(FrontEndSingletonTest, AFailedCreationGivesTheFrontEndsTextAndIsTriedAgain)
{
    EXPECT_EQ(createAfterFailure<Lift>("Lift::mpSingleton failed!\n"), E_KX2017_DC_LIFT);
    EXPECT_EQ(createAfterFailure<Compression>("TMU::mpSingleton failed!\n"), E_KX2017_DC_PRESS);
    EXPECT_EQ(createAfterFailure<Pressure>("TMU::mpSingleton failed!\n"), E_KX2017_DC_VACUUM);
}

// Ovens of the sintering types have no vacuum: every call refuses, before
// any translation layer is asked for.
TEST(FrontEndSingletonTest, PressureRefusesSinteringTypesAtEveryCall)
{
    for (const int type : {2, 5}) {
        const platform::ProcessResult result = testsupport::ChildProcess::run(
            [type] {
                OvenConfiguration::getSingleton()->mFactory.mIdentType.value = type;
                const std::string first = failureOf([] { Pressure::getSingleton(); });
                const std::string second = failureOf([] { Pressure::getSingleton(); });
                return first == "Pressure not supported!\n" && second == first ? 0 : 1;
            },
            testsupport::hangBoundMs());
        EXPECT_TRUE(result.succeeded()) << "type " << type << ": " << result.errors.constData();
    }
}

class FrontEndProcessTest : public TranslationFixture
{
};

// The process's front-ends sit on the translation layer's instance: created
// once, opened, and their requests reach the simulated modules.
TEST_F(FrontEndProcessTest, TheProcessFrontEndsForwardToTheTranslationLayer)
{
    prepareShippedBoard();
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            OvenConfiguration* store = OvenConfiguration::getSingleton();
            testsupport::useBoardFolders(store->mSettings);
            store->initFiles();
            Lift* lift = Lift::getSingleton();
            Pressure* pressure = Pressure::getSingleton();
            const bool once = Lift::getSingleton() == lift && Pressure::getSingleton() == pressure &&
                              Compression::getSingleton() == Compression::getSingleton();
            const bool opened = lift->getDeviceCode() == E_KX2017_DC_LIFT &&
                                pressure->getDeviceCode() == E_KX2017_DC_VACUUM &&
                                Compression::getSingleton()->getDeviceCode() == E_KX2017_DC_PRESS;
            const bool forwarded = lift->getLiftState() >= 0 && pressure->readMaximum() == 0;
            Ozri2017BusinessLogicTranslation::destroySingleton();
            return once && opened && forwarded ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << result.errors.constData();
}
