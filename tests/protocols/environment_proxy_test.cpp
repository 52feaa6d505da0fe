#include "protocols/environment_proxy.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : vars) environment.insert(name, value);
    return environment;
}

TEST(EnvironmentProxy, EachSchemeTakesItsVariableThenAllProxy) {
    const std::optional<ProxyChoice> none;
    const struct {
        const char* what;
        QProcessEnvironment environment;
        const char* scheme;
        const char* host;
        std::optional<ProxyChoice> expected;
    } cases[] = {
        {"nothing set", {}, "http", "example.org", none},
        {"http_proxy", environmentOf({{"http_proxy", "http://proxy.lan:3128"}}), "http",
         "example.org", ProxyChoice{1, "proxy.lan", 3128, {}, {}}},
        {"no scheme, no port: an HTTP proxy on 80", environmentOf({{"http_proxy", "proxy.lan"}}),
         "http", "example.org", ProxyChoice{1, "proxy.lan", 80, {}, {}}},
        {"https takes https_proxy", environmentOf({{"http_proxy", "a:1"}, {"https_proxy", "b:2"}}),
         "https", "example.org", ProxyChoice{1, "b", 2, {}, {}}},
        {"ftp falls back to all_proxy",
         environmentOf({{"http_proxy", "a:1"}, {"all_proxy", "socks5h://s:1080"}}), "ftp",
         "example.org", ProxyChoice{4, "s", 1080, {}, {}}},
        {"socks4 with its default port", environmentOf({{"ALL_PROXY", "socks4://s"}}), "http",
         "example.org", ProxyChoice{2, "s", 1080, {}, {}}},
        {"a login, percent-encoded",
         environmentOf({{"https_proxy", "http://us%40er:p%3Ass@proxy.lan:8080"}}), "https",
         "example.org", ProxyChoice{1, "proxy.lan", 8080, "us@er", "p:ss"}},
        {"upper case HTTP_PROXY is never taken", environmentOf({{"HTTP_PROXY", "a:1"}}), "http",
         "example.org", none},
        {"upper case HTTPS_PROXY is", environmentOf({{"HTTPS_PROXY", "a:1"}}), "https",
         "example.org", ProxyChoice{1, "a", 1, {}, {}}},
        {"a TLS proxy is not spoken", environmentOf({{"http_proxy", "https://a:1"}}), "http",
         "example.org", none},
        {"garbage", environmentOf({{"http_proxy", "http://"}}), "http", "example.org", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyFromEnvironment(c.scheme, c.host, c.environment), c.expected) << c.what;
}

TEST(EnvironmentProxy, NoProxyNamesHostsAndDomainsThatGoDirect) {
    const struct {
        const char* noProxy;
        const char* host;
        bool direct;
    } cases[] = {
        {"*", "anything.example", true},
        {"example.org", "example.org", true},
        {"example.org", "files.example.org", true},
        {".example.org", "files.example.org", true},
        {".example.org", "example.org", true},
        {"example.org", "badexample.org", false},
        {"localhost, 127.0.0.1", "127.0.0.1", true},
        {"localhost,127.0.0.1", "127.0.0.2", false},
        {"[::1]", "::1", true},
        {"files.example.org:8080", "files.example.org", true},
        {"EXAMPLE.org", "Files.Example.ORG", true},
        {"", "example.org", false},
    };
    for (const auto& c : cases) {
        const QProcessEnvironment environment =
            environmentOf({{"http_proxy", "proxy.lan:3128"}, {"no_proxy", c.noProxy}});
        EXPECT_EQ(!ProxyFromEnvironment("http", c.host, environment).has_value(), c.direct)
            << c.noProxy << " / " << c.host;
    }
}

}  // namespace
}  // namespace vantrel
