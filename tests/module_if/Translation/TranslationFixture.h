#pragma once

#include "core_comp/CppCallbackWithoutBoost.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"
#include "tests/support/HangBound.h"
#include "tests/support/board/BoardFixture.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What the device side reported to the core, with the oven time of each
// report.
class CoreRecorder : public CppCallbackWithoutBoost
{
public:
    void setCoreAppState(OZR_BRX2::CoreStates state) override;
    void setCoreAppError(OZR_BRX2::CoreErrors error) override;

    // Pairs of error and oven time.
    std::vector<std::pair<int, std::uint64_t>> getErrors();
    // Waits (real time) until an error was reported.
    bool waitForError(int waitMs = testsupport::hangBoundMs());

private:
    std::mutex mMutex;
    std::vector<std::pair<int, std::uint64_t>> mErrors;
};

// The translation layer over the simulated oven of a scenario, with its own
// configuration store.
class TranslationFixture : public BoardFixture
{
protected:
    explicit TranslationFixture(const char* scenario = "default");
    ~TranslationFixture() override;

    // Reads a factory file of data/ovenboard/system into the store.
    void loadShippedFactory(const char* fileName);
    // Writes the factory defaults to a file and reads them back, as the
    // board does with a missing factory file.
    void loadDefaultFactory();
    // The board folders with the shipped factory and control-unit files, for
    // a board process of its own.
    void prepareShippedBoard();
    Ozri2017BusinessLogicTranslation& create();
    // Preloads the bus and opens the modules.
    Ozri2017BusinessLogicTranslation& createOpened();
    QByteArray readModuleList();

    OvenConfiguration configuration;
    std::unique_ptr<Ozri2017BusinessLogicTranslation> layer;
};
