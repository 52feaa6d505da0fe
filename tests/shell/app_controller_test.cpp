// The orderly end of the running instance: every download stops and reaches the disk, the
// list and the settings are saved, and only then is the machine asked to power off.

#include "shell/app_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../engine/fake_network.h"
#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"
#include "fake_user_interface.h"
#include "platform/power_control.h"
#include "shell/command_line.h"
#include "shell/download_manager.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// Records each request with what the program had done by then.
class RecordingPower : public PowerControl {
public:
    std::function<QString()> stateNow;
    QStringList calls;
    void powerOff(Done done) override {
        calls << "PowerOff " + stateNow();
        done({});
    }
    void hibernate(Done done) override {
        calls << "Hibernate " + stateNow();
        done({});
    }
};

class AppControllerTest : public ::testing::Test {
protected:
    AppControllerTest() : core(ui, &power) {
        test::writeFile(
            home.configHome() + "/Corvano/Vantrel.conf",
            "[General]\nEnableSounds=FALSE\nDefFolder=" + QFile::encodeName(home.path()) + "/\n");
        QString error;
        EXPECT_TRUE(core.start(CommandLine::parse({}, home.path()), &error, {}))
            << error.toStdString();
        core.becomeReady(CommandLine::parse({}, home.path()));
        power.stateNow = [this] {
            const TDClass* job =
                core.downloads().jobs().Count() > 0 ? core.downloads().jobs().Get(0) : nullptr;
            const QByteArray list = test::readFile(CurrentSettings()->DataFolder + "Vantrel.dat");
            return QStringLiteral("running=%1 listed=%2")
                .arg(job && job->Running())
                .arg(list.contains("FName=big.bin"));
        };
    }
    ~AppControllerTest() override { PublishSettings(TDataRec{}); }

    // A download that is receiving data when the end comes.
    TDClass* runningDownload() {
        DownloadManager& downloads = core.downloads();
        TDClass* job = downloads.createJob();
        job->SetURL("http://host/big.bin");
        job->FName = "big.bin";
        job->flNameChanged = true;
        job->Threads = 1;
        job->controller().setWorkerFactory([this] { return server.makeWorker(); });
        downloads.listJob(job);
        downloads.startSelected({job});
        server.answerAll();
        for (int i = 0; i < 10; ++i)
            server.turn(64 * 1024);
        return job;
    }

    test::TempHome home;
    test::FakeUserInterface ui;
    RecordingPower power;
    test::FakeServer server{8 * 1024 * 1024};
    AppController core;
};

// Power-off used to be asked for while downloads ran and the writer still held their data
// (lost when the system closes programs by force). Now everything stops, reaches the disk and
// is saved first.
TEST_F(AppControllerTest, PowerOffComesAfterEverythingStoppedAndWasSaved) {
    TDClass* job = runningDownload();
    ASSERT_TRUE(job->Running());
    QSignalSpy quit(&core, &AppController::quitRequested);
    ui.yes = true;
    emit core.downloads().closeRequested({.reason = EndOfQueue::Reason::kExitAt,
                                          .power = EndOfQueue::Power::kPowerOff,
                                          .quit = true,
                                          .shutdownExit = true});
    ASSERT_TRUE(test::waitUntil([&] { return !quit.isEmpty(); }, 20000));
    EXPECT_EQ(power.calls, QStringList{"PowerOff running=0 listed=1"});
    EXPECT_EQ(quit.first().first().toInt(), 0);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0].item, 11);
    EXPECT_GT(job->BytesRead, 0);
    // Stopped with the rest, it is ready to go on at the next start.
    EXPECT_EQ(job->StatusKind, JobStatus::kIdle);
}

TEST_F(AppControllerTest, NoToTheShutdownQuestionStillEndsTheProgram) {
    runningDownload();
    QSignalSpy quit(&core, &AppController::quitRequested);
    ui.yes = false;
    emit core.downloads().closeRequested(
        {.power = EndOfQueue::Power::kPowerOff, .quit = true, .shutdownExit = true});
    ASSERT_TRUE(test::waitUntil([&] { return !quit.isEmpty(); }, 20000));
    EXPECT_TRUE(power.calls.isEmpty());
}

TEST_F(AppControllerTest, HibernatingKeepsTheProgramAndItsDownloadsRunning) {
    TDClass* job = runningDownload();
    QSignalSpy quit(&core, &AppController::quitRequested);
    emit core.downloads().closeRequested(
        {.power = EndOfQueue::Power::kHibernate, .quit = false, .shutdownExit = false});
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_TRUE(power.calls[0].startsWith("Hibernate running=1 listed=1"));
    EXPECT_TRUE(job->Running());
    EXPECT_TRUE(quit.isEmpty());
}

TEST_F(AppControllerTest, AnExitThatIsNoShutdownAsksWhetherToQuit) {
    QSignalSpy quit(&core, &AppController::quitRequested);
    ui.yes = false;
    emit core.downloads().closeRequested({.power = EndOfQueue::Power::kNone, .quit = true});
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0].text, Msg(44));
    EXPECT_EQ(ui.questions[0].item, 7);
    EXPECT_TRUE(quit.isEmpty());
}

TEST_F(AppControllerTest, ANewDownloadSoundsOnlyWithSoundsOn) {
    DownloadManager& downloads = core.downloads();
    QSignalSpy sounds(&downloads, &DownloadManager::sound);
    for (const bool on : {false, true}) {
        TDataRec settings = *CurrentSettings();
        settings.EnableSounds = on;
        PublishSettings(settings);
        TDClass* job = downloads.createJob();
        job->SetURL("http://host/a.bin");
        downloads.listJob(job);
    }
    ASSERT_EQ(sounds.size(), 1);
    EXPECT_EQ(sounds[0][0].toInt(), 0);
}

}  // namespace
}  // namespace vantrel
