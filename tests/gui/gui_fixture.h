/*
 * Gives widget tests a temporary home with a data folder, publishes settings that point into it,
 * and builds an organiser over that folder with in-memory value and secret stores.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "common/settings_record.h"
#include "organise/organiser.h"
#include "support/memory_secret_store.h"
#include "support/memory_stored_values.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel::test {

// An organiser over a private data folder, with settings of its own, for the widgets.
class GuiTest : public ::testing::Test {
protected:
    GuiTest() {
        QDir().mkpath(dataFolder());
        TDataRec record;
        record.DataFolder = dataFolder();
        record.DefFolder = home.path() + "/Downloads/";
        // The largest 32-bit int, the highest period this field can hold.
        record.HistoryPeriod = 2147483647;
        PublishSettings(record);
        organiser = std::make_unique<Organiser>(dataFolder(), values, secrets);
    }

    QString dataFolder() const { return home.dataHome() + "/"; }

    // Declared first, so the temporary home exists before the members below and is destroyed after
    // them.
    TempHome home;
    ScopedSettings settingsGuard;
    MemoryStoredValues values;
    MemorySecretStore secrets;
    std::unique_ptr<Organiser> organiser;
};

}  // namespace vantrel::test
