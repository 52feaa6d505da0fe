// The add routine with the history, categories and sites of the running program.

#include "shell/organiser_seams.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "fake_user_interface.h"
#include "organise/category.h"
#include "organise/category_list.h"
#include "organise/download_history.h"
#include "organise/history_file.h"
#include "organise/organiser.h"
#include "organise/site_table.h"
#include "shell/download_manager.h"
#include "shell/link_adder.h"
#include "shell/settings_store.h"
#include "support/memory_secret_store.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

class OrganiserSeamsTest : public ::testing::Test {
protected:
    OrganiserSeamsTest() : store(home.configHome() + "/Corvano/Vantrel.conf", {}, secrets) {
        QDir().mkpath(dataFolder());
        settings.DataFolder = dataFolder();
        settings.DefFolder = home.path() + "/Downloads/";
        settings.AutoAdd = true;
        settings.AutoAddMode = 0;
        settings.UseGetInfoWindow = false;
        settings.StartAdded = false;
        settings.AddOnTop = false;
        PublishSettings(settings);
        organiser = std::make_unique<Organiser>(dataFolder(), store, secrets);
        organiser->categories().Load(dataFolder() + "Category.dat");
        auto pictures = std::make_unique<TCategory>();
        pictures->CatID = 21;
        pictures->CatName = "Pictures";
        pictures->Folder = home.path() + "/Pictures/";
        pictures->Extentions = "JPG, PNG";
        pictures->flCheckExt = true;
        organiser->categories().append(std::move(pictures));
        organiser->sites().open();
        seams = std::make_unique<OrganiserSeams>(*organiser, ui);
        manager = std::make_unique<DownloadManager>(
            DownloadManager::Services{.ui = &ui, .settings = &store, .seams = seams.get()});
        seams->countConnectionsAmong(manager->jobs());
        adder = std::make_unique<LinkAdder>(*manager, store, ui, *seams);
    }
    ~OrganiserSeamsTest() override { PublishSettings(TDataRec{}); }

    QString dataFolder() const { return home.dataHome() + "/"; }
    int listed() const { return manager->jobs().Count(); }
    TDClass& job(int i) const { return *manager->jobs().Get(i); }

    test::TempHome home;
    TDataRec settings;
    test::MemorySecretStore secrets;
    SettingsStore store;
    test::FakeUserInterface ui;
    std::unique_ptr<Organiser> organiser;
    std::unique_ptr<OrganiserSeams> seams;
    std::unique_ptr<DownloadManager> manager;
    std::unique_ptr<LinkAdder> adder;
};

TEST_F(OrganiserSeamsTest, AnAddedLinkGoesIntoItsCategoryAndTheHistory) {
    ASSERT_TRUE(adder->AddUrl("http://example.com/photo.JPG", "a photo", std::nullopt, {}));
    ASSERT_TRUE(adder->AddUrl("http://example.com/tool.deb", {}, std::nullopt, {}));
    ASSERT_TRUE(adder->AddUrl("http://example.com/page", {}, std::nullopt, {}));
    ASSERT_EQ(listed(), 3);
    EXPECT_EQ(job(0).Category, 21);
    EXPECT_EQ(job(0).FFolder, home.path() + "/Pictures/");
    EXPECT_EQ(job(1).Category, 11);  // preinstalled Programs
    EXPECT_EQ(job(1).FFolder, settings.DefFolder);
    EXPECT_EQ(job(2).Category, 0);

    organiser->history().flush();
    const auto records = HistoryFile::readAll(organiser->history().path()).records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].URL, "http://example.com/photo.JPG");
    EXPECT_EQ(records[0].Comment, "a photo");
    EXPECT_EQ(records[0].Folder, home.path() + "/Pictures/");
}

TEST_F(OrganiserSeamsTest, AnAddressOfTheHistoryIsAddedAgainOnlyWhenTheUserSaysSo) {
    ASSERT_TRUE(adder->AddUrl("http://example.com/a.zip", {}, std::nullopt, {}));
    ui.calls.clear();

    ui.yes = false;
    EXPECT_FALSE(adder->AddUrl("HTTP://EXAMPLE.COM/a.zip", {}, std::nullopt, {}));
    EXPECT_EQ(listed(), 1);
    ASSERT_EQ(ui.calls.size(), 1);
    EXPECT_TRUE(ui.calls[0].startsWith("ask: You have already added that file."));

    ui.yes = true;
    EXPECT_TRUE(adder->AddUrl("http://example.com/a.zip", {}, std::nullopt, {}));
    EXPECT_EQ(listed(), 2);

    // A remembered answer asks nothing.
    TDataRec remembered = *CurrentSettings();
    remembered.cnfArrayItem[9] = "212";
    PublishSettings(remembered);
    ui.calls.clear();
    EXPECT_FALSE(adder->AddUrl("http://example.com/a.zip", {}, std::nullopt, {}));
    EXPECT_TRUE(ui.calls.isEmpty());
    EXPECT_EQ(listed(), 2);
}

TEST_F(OrganiserSeamsTest, AnAnswerThatComesLaterHoldsTheQueue) {
    ASSERT_TRUE(adder->AddUrl("http://example.com/a.zip", {}, std::nullopt, {}));
    ui.deferAnswers = true;
    ui.yes = true;
    EXPECT_FALSE(adder->AddUrl("http://example.com/a.zip", {}, std::nullopt, {}));
    EXPECT_TRUE(adder->AddingInProgress());
    // Another link waits for the answer.
    EXPECT_FALSE(adder->AddUrl("http://example.com/b.zip", {}, std::nullopt, {}));
    ui.answerPending();
    EXPECT_EQ(listed(), 2);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(listed(), 3);
}

TEST_F(OrganiserSeamsTest, ASitesFolderAndLoginComeWithTheAdd) {
    TSiteRecord site;
    site.setSite("https://files.example.org/");
    site.username = "me";
    site.password = "pw";
    site.savetype = TSiteRecord::kOwnFolder;
    site.folder = home.path() + "/Site/";
    ASSERT_TRUE(organiser->sites().insert(site));
    ASSERT_TRUE(adder->AddUrl("https://files.example.org/x/photo.png", {}, std::nullopt, {}));
    EXPECT_EQ(job(0).FFolder, home.path() + "/Site/");
    EXPECT_EQ(job(0).Category, 21);  // the category stays; the site's folder wins
    EXPECT_EQ(job(0).UserName, "me");
    EXPECT_EQ(job(0).Password, "pw");
    EXPECT_EQ(job(0).SiteID, site.id);
    // The link's own login wins over the site's.
    ASSERT_TRUE(
        adder->AddUrl("https://you:secret@files.example.org/x/b.png", {}, std::nullopt, {}));
    EXPECT_EQ(job(1).UserName, "you");
}

}  // namespace
}  // namespace vantrel
