#pragma once

#include <gtest/gtest.h>

#include "support/nginx_server.h"

namespace vantrel::test {

// A fixture for tests against the private nginx, on top of `Fixture`. Only a machine without
// nginx skips them: an nginx that is there but does not start fails the test, so a broken
// configuration is never mistaken for a missing server.
//
//   TEST_F(NginxTest, ...) {
//       ASSERT_NO_FATAL_FAILURE(startNginx(options));
//       ... nginx.url("/file") ...
template <typename Fixture>
class WithNginx : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (!NginxServer::installed())
            GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    }

    // A fatal failure when nginx does not start: call it inside ASSERT_NO_FATAL_FAILURE.
    void startNginx(const NginxServer::Options& options = {}) {
        ASSERT_TRUE(nginx.start(options)) << nginx.errorString().toStdString();
    }

    NginxServer nginx;
};

using NginxTest = WithNginx<::testing::Test>;

}  // namespace vantrel::test
