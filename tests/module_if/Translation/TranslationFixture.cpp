/*
 * CoreRecorder collects each error the core callback reports, stamped with the platform clock,
 * behind a mutex that the polling waitForError shares. TranslationFixture applies a simulation
 * scenario and points its configuration at the factory file inside the fixture's folder. Its
 * helpers fill that file before create or createOpened builds the translation layer over the
 * configuration, and the destructor drops the layer first.
 */
#include "tests/module_if/Translation/TranslationFixture.h"

#include "platform/Clock.h"
#include "sim/SimScenario.h"
#include "tests/support/board/BoardFolders.h"

#include <QFile>

#include <chrono>
#include <thread>

// State reports are dropped; only errors are kept.
void CoreRecorder::setCoreAppState(OZR_BRX2::CoreStates) {}

void CoreRecorder::setCoreAppError(OZR_BRX2::CoreErrors error)
{
    std::lock_guard<std::mutex> locker(mMutex);
    mErrors.emplace_back(error, platform::Clock::instance().nowMs());
}

std::vector<std::pair<int, std::uint64_t>> CoreRecorder::getErrors()
{
    std::lock_guard<std::mutex> locker(mMutex);
    return mErrors;
}

bool CoreRecorder::waitForError(int waitMs)
{
    // Polls every millisecond against a real-time deadline and checks once more after it, so a
    // zero wait still looks once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (!getErrors().empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !getErrors().empty();
}

TranslationFixture::TranslationFixture(const char* scenario)
{
    EXPECT_TRUE(sim::SimScenario::apply(scenario, oven));
    // Set before any load helper runs, so saving and retrieving use the file inside the fixture's
    // folder.
    configuration.mFactoryFilePath = dir.filePath(QStringLiteral("system/factory.xml"));
}

TranslationFixture::~TranslationFixture()
{
    layer.reset();
}

void TranslationFixture::loadShippedFactory(const char* fileName)
{
    QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/system/") + QString::fromLatin1(fileName));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // An ASSERT failure here ends only this helper, so the store is read only after the copy
    // succeeded.
    ASSERT_TRUE(dir.write("system/factory.xml", shipped.readAll()));
    ASSERT_TRUE(configuration.retrieveFactoryConfig());
}

void TranslationFixture::prepareShippedBoard()
{
    testsupport::makeBoardFolders(dir);
    loadShippedFactory("factory.xml");
    QFile controlUnit(QStringLiteral(KILN_OVENBOARD_DATA "/etc/cu.xml"));
    ASSERT_TRUE(controlUnit.open(QIODevice::ReadOnly));
    ASSERT_TRUE(dir.write("etc/cu.xml", controlUnit.readAll()));
}

void TranslationFixture::loadDefaultFactory()
{
    // The file is emptied first, then the save writes the store's values into it before they are
    // read back.
    ASSERT_TRUE(dir.write("system/factory.xml", QByteArray()));
    ASSERT_TRUE(configuration.saveFactoryConfig());
    ASSERT_TRUE(configuration.retrieveFactoryConfig());
}

Ozri2017BusinessLogicTranslation& TranslationFixture::create()
{
    layer = std::make_unique<Ozri2017BusinessLogicTranslation>(configuration);
    return *layer;
}

Ozri2017BusinessLogicTranslation& TranslationFixture::createOpened()
{
    create();
    EXPECT_TRUE(layer->preloadBusSystem());
    // Both steps use EXPECT, so the layer is returned even when preloading fails.
    EXPECT_TRUE(layer->openBusModules());
    return *layer;
}

QByteArray TranslationFixture::readModuleList()
{
    QFile list(dir.filePath(QStringLiteral("ovendata/modules.info")));
    return list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray("(missing)");
}
