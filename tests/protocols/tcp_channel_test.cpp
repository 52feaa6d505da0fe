#include "protocols/tcp_channel.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkInterface>

namespace vantrel {
namespace {

// A link-local address names its interface by number or by name ("fe80::1%lo"); a name the
// system does not know, like no scope at all, leaves the choice to the system (0).
TEST(TcpChannel, AnIpv6ScopeGivesTheInterfaceIndex) {
    const int loopback = QNetworkInterface::interfaceIndexFromName(QStringLiteral("lo"));
    ASSERT_GT(loopback, 0) << "the test expects a loopback interface named lo";
    const struct {
        const char* address;
        quint32 index;
    } cases[] = {
        {"fe80::1%lo", quint32(loopback)},
        {"fe80::1%7", 7},
        {"fe80::1", 0},
        {"fe80::1%no-such-if0", 0},
    };
    for (const auto& c : cases) {
        const QHostAddress address{QString::fromLatin1(c.address)};
        ASSERT_FALSE(address.isNull()) << c.address;
        EXPECT_EQ(scopeIndex(address.scopeId()), c.index) << c.address;
    }
}

}  // namespace
}  // namespace vantrel
