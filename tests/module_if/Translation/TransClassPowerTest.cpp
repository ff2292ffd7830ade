/*
 * Drives TransClassPower through the board fixture's simulated oven. The oven logs each request
 * sent to the power module at 0x01 and can be told to fail one. Each test first opens and
 * identifies the module, then checks the init sequence, its failure path, or the plain
 * pass-through of other requests.
 */
#include "module_if/Translation/TransClassPower.h"

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

const unsigned char mcucPower = 0x01;

class TransClassPowerTest : public BoardFixture
{
protected:
    // The simulated power module has to exist before any test opens address mcucPower.
    TransClassPowerTest() { oven.addPowerModule(mcucPower); }

    void openIdentified()
    {
        ASSERT_TRUE(module.openDevice(mcucPower));
        NodeIdentity identity;
        identity.address = mcucPower;
        ASSERT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        // Clearing the log after open and identity leaves only the requests under test for the
        // size and order checks below.
        oven.getRequestLog().clear();
    }

    OvenConfiguration configuration;
    TransClassPower module{lock, configuration};
};

} // namespace

TEST_F(TransClassPowerTest, InitTellsTheModuleItsInterfaceFirst)
{
    // Module type 1 goes out as the SET_INTERFACE argument ahead of INIT, and the trigger time 12
    // appears only in the printed factory line.
    configuration.mFactory.mPowerModuleType.value = 1;
    configuration.mFactory.mPowerModuleTime.value = 12;
    StdStreamCapture out(STDOUT_FILENO);
    openIdentified();
    EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    EXPECT_NE(out.text().indexOf("=001000.000 POWER SUPPLY FACTORY: TRIGGER=12 TDK=true\n"), -1);
    const std::vector<sim::SimRequestEntry> sent = oven.getRequestLog().entries();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request, ENUM_NT_MOD_SET_INTERFACE);
    EXPECT_EQ(sent[0].argument, 1);
    EXPECT_EQ(sent[1].request, ENUM_OVEN_COMMON_MOD_INIT);
    EXPECT_TRUE(oven.isModuleInitialised(mcucPower));
}

TEST_F(TransClassPowerTest, AFailedInterfaceSettingEndsTheInit)
{
    openIdentified();
    // With the interface request failing, INIT returns its ETIME and logs the fault, and INIT
    // itself never reaches the module.
    failModule(mcucPower, ETIME, ENUM_NT_MOD_SET_INTERFACE, 1);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), ETIME);
    EXPECT_NE(err.text().indexOf("FAULT @ ENUM_NT_MOD_SET_INTERFACE!\n"), -1);
    EXPECT_EQ(oven.getRequestLog().requestsTo(mcucPower), std::vector<unsigned long>{ENUM_NT_MOD_SET_INTERFACE});
    EXPECT_FALSE(oven.isModuleInitialised(mcucPower));
}

TEST_F(TransClassPowerTest, OtherRequestsPassThrough)
{
    openIdentified();
    EXPECT_EQ(module.ioctlDevice(ENUM_NT_MOD_SET_POWER, 30), 0);
    int assigned = 0;
    // The assigned power is read back through the same pass-through, so the 30 set above comes
    // back as 30.
    EXPECT_EQ(module.ioctlDevice(ENUM_NT_MOD_GET_ASSIGNED_POWER, reinterpret_cast<std::intptr_t>(&assigned)), 0);
    EXPECT_EQ(assigned, 30);
    EXPECT_STREQ(module.getDevicePath(), "/dev/kx_oven_power");
}
