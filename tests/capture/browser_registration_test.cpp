/*
 * Checks that BrowserRegistration::registerForUser writes a native messaging host manifest for
 * each browser profile folder present under a home folder, returning an empty result on success.
 * Called with false, it removes only those manifests and leaves other hosts' files in place.
 */
#include "capture/browser_registration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/temp_home.h"

namespace vantrel {
namespace {

TEST(BrowserRegistration, WritesAndRemovesOnlyTheUsersOwnManifests) {
    const test::TempHome home;
    const QString root = home.path();
    // Only these two profile folders exist; the foreign manifest written next must survive
    // removal.
    QDir(root).mkpath(".mozilla/firefox");
    QDir(root).mkpath(".config/chromium/NativeMessagingHosts");
    test::writeFile(root + "/.config/chromium/NativeMessagingHosts/org.other.host.json", "{}");

    EXPECT_TRUE(
        BrowserRegistration::registerForUser(root, "/opt/v/vantrel-browser-host", true).isEmpty());
    const auto manifest = [&](const QString& path) {
        return QJsonDocument::fromJson(test::readFile(root + path)).object();
    };
    // This manifest sits in a native-messaging-hosts folder beside the profile folder, which
    // registration creates.
    const QJsonObject firefox =
        manifest("/.mozilla/native-messaging-hosts/com.corvano.vantrel.json");
    EXPECT_EQ(firefox.value("path").toString(), "/opt/v/vantrel-browser-host");
    EXPECT_EQ(firefox.value("allowed_extensions").toVariant().toStringList(),
              QStringList{"browser@vantrel.corvano"});
    const QJsonObject chromium =
        manifest("/.config/chromium/NativeMessagingHosts/com.corvano.vantrel.json");
    EXPECT_EQ(chromium.value("type").toString(), "stdio");
    EXPECT_EQ(chromium.value("allowed_origins").toVariant().toStringList(),
              QStringList{"chrome-extension://dmbmdddmpdnkkdempggcfdklbcinblgb/"});
    // No profile, no manifest.
    EXPECT_FALSE(QDir(root + "/.config/google-chrome").exists());

    // Passing false removes what the first call wrote.
    EXPECT_TRUE(
        BrowserRegistration::registerForUser(root, "/opt/v/vantrel-browser-host", false).isEmpty());
    EXPECT_FALSE(QFile::exists(root + "/.mozilla/native-messaging-hosts/com.corvano.vantrel.json"));
    EXPECT_FALSE(
        QFile::exists(root + "/.config/chromium/NativeMessagingHosts/com.corvano.vantrel.json"));
    EXPECT_TRUE(QFile::exists(root + "/.config/chromium/NativeMessagingHosts/org.other.host.json"));
}

}  // namespace
}  // namespace vantrel
