#pragma once

#include "panel/network/WLanInterface.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

// The Wi-Fi service on the simulated panel's platform below a temporary
// root, with its tool stand-ins, and the messages it logs. The service is
// made by the test, once the boot file and the scenario are in place.
class WLanServiceBench : public ::testing::Test
{
protected:
    static inline const int kWaitMs = testsupport::hangBoundMs();

    void SetUp() override;
    void TearDown() override;

    // The boot activation file with a wlan0 stanza, switched on at boot or
    // not.
    void writeBootFile(bool enabledAtBoot);
    QByteArray bootFile() const;
    // Makes the service and waits for the end of the switching sequence
    // that its construction starts; false when it does not end in time.
    bool makeService();
    // Waits until the service has logged the fragment count times.
    bool waitForLog(const QString& fragment, int count = 1) const;
    bool waitForSequenceEnd(int sequences);
    // The platform log's lines from the given one on.
    QStringList platformLog(int from = 0) const;

    testsupport::PanelPlatformRoot mRoot;
    testsupport::QtMessageCapture mLog;
    QQmlEngine mEngine;
    std::unique_ptr<WLanInterface> mService;
};
