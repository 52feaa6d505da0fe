// The update check's rules on a scripted worker and a clock given by hand: the answer's
// reading, what the user is shown and what may be opened, the bounds of the answer, and when
// the automatic check runs.

#include <gtest/gtest.h>

#include <QTimer>
#include <QUrl>

#include "common/settings_record.h"
#include "common/version.h"
#include "protocols/http_client.h"
#include "report/update_answer.h"
#include "report/update_checker.h"
#include "support/scoped_settings.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

TEST(UpdateAnswerTest, ReadsTheBuildAsTheServerWritesIt) {
    struct Case {
        QByteArray body;
        bool hasBuild;
        int build;
        const char* version;
        const char* url;
    };
    const Case cases[] = {
        {"Build=.850 beta\r\nVersion=3.9\r\nURL=https://vantrel.example/new?a=1&b=2\r\n", true, 850,
         "3.9", "https://vantrel.example/new?a=1&b=2"},
        {"build=851\nversion=4.0\rurl=https://x.example/", true, 851, "4.0", "https://x.example/"},
        {"Build=abc\nVersion=1", true, 0, "1", ""},
        {"Version=3.9\nURL=https://x.example/", false, 0, "3.9", "https://x.example/"},
        {"<html>Not the answer</html>", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        const UpdateAnswer answer = UpdateAnswer::parse(c.body);
        EXPECT_EQ(answer.hasBuild, c.hasBuild) << c.body.constData();
        EXPECT_EQ(answer.build, c.build) << c.body.constData();
        EXPECT_EQ(answer.version, c.version);
        EXPECT_EQ(answer.url, c.url);
    }
    const UpdateAnswer answer = UpdateAnswer::parse(cases[0].body);
    EXPECT_TRUE(answer.newerThan(843));
    EXPECT_FALSE(answer.newerThan(850));
    EXPECT_FALSE(UpdateAnswer::parse("Build=900\nVersion=5").newerThan(1));  // no page
}

TEST(UpdatePeriodTest, TheAutomaticCheckComesOnceThePeriodHasPassed) {
    const QDate d(2024, 3, 1);
    const int day = UpdateChecker::dayNumber(d);
    EXPECT_EQ(day, 45352);
    struct Case {
        int period;
        QDateTime now;
        bool due;
    };
    const Case cases[] = {
        {7, QDateTime(d.addDays(6), QTime(23, 59)), false},
        {7, QDateTime(d.addDays(7), QTime(0, 0)), false},
        {7, QDateTime(d.addDays(7), QTime(0, 1)), true},
        {30, QDateTime(d.addDays(29), QTime(12, 0)), false},
        {30, QDateTime(d.addDays(30), QTime(0, 1)), true},
        {0, QDateTime(d.addDays(5000), QTime(12, 0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateChecker::due(c.period, day, c.now), c.due)
            << c.period << " " << c.now.toString(Qt::ISODate).toStdString();

    EXPECT_EQ(UpdateChecker::lastCheckDay("", d), day);
    EXPECT_EQ(UpdateChecker::lastCheckDay("45000.5", d), day);
    EXPECT_EQ(UpdateChecker::lastCheckDay("45340", d), 45340);
    // A last check after today (the clock was wrong once) would stop the checks until then.
    EXPECT_EQ(UpdateChecker::lastCheckDay(QString::number(day + 100), d), day);
}

// A worker that plays one answer from a script instead of the network.
class ScriptedWorker : public THTTPClient {
public:
    struct Script {
        int status = 200;
        qint64 announced = -1;  // Content-Length; -1 none
        QList<QByteArray> blocks;
    };

    ScriptedWorker(Script script, int* stops) : script_(std::move(script)), stops_(stops) {}

    bool Start(bool) override {
        busy_ = true;
        QTimer::singleShot(0, this, [this] {
            statusCode_ = script_.status;
            remaining_ = script_.announced < 0 ? kUnknown : script_.announced;
            emit OnHeader();
            play(0);
        });
        return true;
    }
    void Stop(const QString&) override {
        ++*stops_;
        stopped_ = true;
        busy_ = false;
        emit OnDone(kDoneStopped);
    }

private:
    void play(qsizetype block) {
        if (stopped_) return;
        if (block == script_.blocks.size() || script_.status >= 300) {
            busy_ = false;
            emit OnDone(kDoneFinal);
            return;
        }
        const QByteArray& bytes = script_.blocks[block];
        emit OnData(bytes.constData(), bytes.size());
        QTimer::singleShot(0, this, [this, block] { play(block + 1); });
    }

    Script script_;
    int* stops_;
    bool stopped_ = false;
};

class RecordingUi : public UpdateCheckUi {
public:
    QStringList statuses;
    int statusClosed = 0;
    QString question;
    QString upToDate;
    QList<QUrl> opened;
    bool answerYes = true;

    void showCheckStatus(const QString& text, std::function<void()>) override { statuses << text; }
    void closeCheckStatus() override { ++statusClosed; }
    void askOpenNewVersion(const QString& text, std::function<void(bool)> answer) override {
        question = text;
        answer(answerYes);
    }
    void showUpToDate(const QString& text) override { upToDate = text; }
    void openPage(const QUrl& page) override { opened << page; }
};

class UpdateCheckerTest : public ::testing::Test {
protected:
    UpdateCheckerTest() {
        TDataRec settings;
        settings.UpdateCheckURL = "https://vantrel.example/cv/checkversion.asp?id=3";
        PublishSettings(settings);
    }

    // Runs one check against the script and waits for its end.
    void check(ScriptedWorker::Script script, bool interactive = false) {
        factory = [this, script] {
            ++workers;
            return std::make_unique<ScriptedWorker>(script, &stops);
        };
        checker = std::make_unique<UpdateChecker>(
            ui,
            UpdateChecker::LastCheckValue{[this] { return stored; },
                                          [this](const QString& v) { stored = v; }},
            factory);
        QObject::connect(checker.get(), &UpdateChecker::finished,
                         [this](const TCheckUpdate::Result& r) { results << r; });
        checker->CheckNow(interactive, today);
        ASSERT_TRUE(test::waitUntil([this] { return !checker->running(); }));
    }

    static QByteArray answer(int build, const QByteArray& url) {
        return "Build=." + QByteArray::number(build) + " beta\r\nVersion=3.9\r\nURL=" + url +
               "\r\n";
    }

    test::ScopedSettings restore;
    QDate today{2024, 3, 1};
    QString stored = "45000";
    RecordingUi ui;
    int workers = 0;
    int stops = 0;
    TCheckUpdate::WorkerFactory factory;
    std::unique_ptr<UpdateChecker> checker;
    QList<TCheckUpdate::Result> results;
};

TEST_F(UpdateCheckerTest, ANewerBuildIsOfferedWithItsPage) {
    check({200, -1, {answer(version::kBuild + 7, "https://vantrel.example/download")}}, true);
    EXPECT_EQ(ui.question,
              "New version found:\n3.9\nDo you want to download and install it?\n\n"
              "https://vantrel.example/download");
    EXPECT_EQ(ui.opened, QList<QUrl>{QUrl("https://vantrel.example/download")});
    EXPECT_EQ(results.value(0).outcome, TCheckUpdate::Outcome::Newer);
    EXPECT_EQ(ui.statusClosed, 1);
    // Counted as done from its start.
    EXPECT_EQ(stored, QString::number(UpdateChecker::dayNumber(today)));
}

TEST_F(UpdateCheckerTest, EveryOtherEndShowsTheMostRecentVersionMessage) {
    struct Case {
        const char* name;
        ScriptedWorker::Script script;
        TCheckUpdate::Outcome outcome;
    };
    const Case cases[] = {
        {"same build",
         {200, -1, {answer(version::kBuild, "https://vantrel.example/")}},
         TCheckUpdate::Outcome::Current},
        {"not found", {404, 120, {}}, TCheckUpdate::Outcome::Failed},
        {"no build line", {200, 9, {"Version=9"}}, TCheckUpdate::Outcome::Failed},
        // A newer build whose page would run something on this machine: nothing opens.
        {"file page",
         {200, -1, {answer(version::kBuild + 1, "file:///etc/passwd")}},
         TCheckUpdate::Outcome::Failed},
        {"desktop file",
         {200, -1, {answer(version::kBuild + 1, "/usr/share/applications/x.desktop")}},
         TCheckUpdate::Outcome::Failed},
    };
    for (const Case& c : cases) {
        ui = RecordingUi();
        results.clear();
        check(c.script);
        EXPECT_EQ(ui.upToDate, "You have the most recent version of Vantrel.") << c.name;
        EXPECT_TRUE(ui.question.isEmpty()) << c.name;
        EXPECT_TRUE(ui.opened.isEmpty()) << c.name;
        EXPECT_EQ(results.value(0).outcome, c.outcome) << c.name;
    }
}

TEST_F(UpdateCheckerTest, TheAnswerIsBoundedWhateverItsLength) {
    // A length the buffer cannot take, announced for a short answer.
    check({200, qint64(1) << 62, {answer(version::kBuild + 1, "https://vantrel.example/")}});
    EXPECT_EQ(results.value(0).outcome, TCheckUpdate::Outcome::Newer);

    // More than 64 KiB in truth: the transfer is stopped there.
    results.clear();
    ScriptedWorker::Script flood{200, 100 * 1024, {}};
    for (int i = 0; i < 100; ++i)
        flood.blocks << QByteArray(1024, 'x');
    check(flood);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(results.value(0).outcome, TCheckUpdate::Outcome::Failed);
    EXPECT_EQ(results.value(0).why, "the answer is longer than 64 KiB");
}

TEST_F(UpdateCheckerTest, OnlyAnHttpsAddressIsAsked) {
    TDataRec settings;
    settings.UpdateCheckURL = "http://vantrel.example/cv/checkversion.asp?id=3";
    PublishSettings(settings);
    check({200, -1, {answer(version::kBuild + 1, "https://vantrel.example/")}});
    EXPECT_EQ(workers, 0);
    EXPECT_TRUE(results.value(0).why.startsWith("refused: "));
    EXPECT_EQ(ui.upToDate, "You have the most recent version of Vantrel.");
}

TEST_F(UpdateCheckerTest, OneCheckAtATimeAndTheMinuteStepFollowsThePeriod) {
    factory = [this] {
        ++workers;
        return std::make_unique<ScriptedWorker>(ScriptedWorker::Script{200, -1, {"Build=1"}},
                                                &stops);
    };
    const int last = UpdateChecker::dayNumber(today);
    stored = QString::number(last);
    UpdateChecker one(ui, {[this] { return stored; }, [this](const QString& v) { stored = v; }},
                      factory);
    one.CheckNow(true, today);
    one.CheckNow(true, today);
    EXPECT_EQ(workers, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !one.running(); }));

    TDataRec settings = *CurrentSettings();
    settings.NVCheckPeriod = 7;
    PublishSettings(settings);
    one.minuteStep(QDateTime(today.addDays(7), QTime(0, 0)));
    EXPECT_EQ(workers, 1);
    one.minuteStep(QDateTime(today.addDays(7), QTime(0, 1)));
    EXPECT_EQ(workers, 2);
    EXPECT_EQ(stored, QString::number(last + 7));
    ASSERT_TRUE(test::waitUntil([&] { return !one.running(); }));

    settings.NVCheckPeriod = 0;
    PublishSettings(settings);
    one.minuteStep(QDateTime(today.addDays(400), QTime(12, 0)));
    EXPECT_EQ(workers, 2);
}

}  // namespace
}  // namespace vantrel
