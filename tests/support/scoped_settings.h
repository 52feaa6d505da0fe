#pragma once

#include "common/settings_record.h"

namespace vantrel::test {

// Puts the default settings back when it goes, whatever the test published meanwhile, so that
// no test runs with the settings of the one before. Given settings, publishes them at once.
// Only for tests that link the common layer.
class ScopedSettings {
public:
    ScopedSettings() = default;
    explicit ScopedSettings(const TDataRec& settings) { PublishSettings(settings); }
    ~ScopedSettings() { PublishSettings(TDataRec{}); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
};

}  // namespace vantrel::test
