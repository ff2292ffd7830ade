#include "panel/CoreComManager.h"

#include "tests/panel/LinkBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The listener's address: any address without a bind address, else only
// the one given. 127.0.0.2 is a local address that a listener on 127.0.0.1
// does not take.

namespace {

// Whether a TCP connection to the address and port is accepted.
bool connects(const char* address, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address, &target.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
    ::close(fd);
    return connected;
}

struct BindCase
{
    const char* name;
    const char* bindAddress;
    const char* connectTo;
    bool accepted;
};

class CoreComManagerBind : public ::testing::TestWithParam<BindCase>
{
};

TEST_P(CoreComManagerBind, TakesConnectionsOnlyOnItsAddress)
{
    const BindCase& row = GetParam();
    CoreComManager manager(CoreLinkConfig{"0", row.bindAddress}, LinkBench::shrunkTiming());
    manager.init(4);
    ASSERT_NE(manager.boundPort(), 0);
    EXPECT_EQ(connects(row.connectTo, manager.boundPort()), row.accepted);
}

INSTANTIATE_TEST_SUITE_P(Addresses, CoreComManagerBind,
                         ::testing::Values(BindCase{"AnyTakesEveryLocalAddress", "", "127.0.0.2", true},
                                           BindCase{"LoopbackTakesItsOwn", "127.0.0.1", "127.0.0.1", true},
                                           BindCase{"LoopbackRefusesAnother", "127.0.0.1", "127.0.0.2", false}),
                         [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });

TEST(CoreComManagerBindTest, DefaultIsAnyAddress)
{
    EXPECT_EQ(CoreLinkConfig().bindAddress, "");
}

// A bind address is never looked up as a name.
TEST(CoreComManagerBindTest, NameAsBindAddressEndsTheProcess)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            CoreComManager manager(CoreLinkConfig{"0", "localhost"}, LinkBench::shrunkTiming());
            manager.init(4);
            return 0;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, EXIT_FAILURE);
    EXPECT_TRUE(result.errors.startsWith("CoreComManager: getaddrinfo: ")) << result.errors.toStdString();
}

} // namespace
