#pragma once

// A download manager whose jobs talk to scripted servers instead of the network, on a clock
// the test moves: the queue, the schedules and the end of the queue can be driven step by
// step and checked after each.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>
#include <memory>

#include "../engine/fake_network.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"
#include "fake_clock.h"
#include "fake_user_interface.h"
#include "shell/download_manager.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel::test {

class QueueFixture : public ::testing::Test {
protected:
    // How a job's server behaves.
    enum class Server {
        kSilent,     // accepts the connection and says nothing until told (runs until stopped)
        kRefusing,   // no connection can even begin: the start fails at once
        kAnswering,  // answers and sends the whole file at the next turn
    };

    static constexpr qint64 kFileSize = 4000;

    QueueFixture() {
        settings.DefFolder = home.path() + "/";
        settings.DataFolder = home.dataHome() + "/";
        settings.MaximumActiveDownloads = 3;
        settings.UseDownloadQueue = false;
        settings.AddOnTop = false;
        settings.EnableSounds = false;
        settings.Attempts = 1;
        settings.PauseBetweenReconnect = 0;
        settings.OverwriteMode = 1;
        settings.DefThreads = 1;
    }
    ~QueueFixture() override { PublishSettings(TDataRec{}); }

    void SetUp() override { makeManager(); }

    // A new manager with the settings as they are now.
    void makeManager() {
        PublishSettings(settings);
        manager.reset();
        servers.clear();
        answering.clear();
        manager = std::make_unique<DownloadManager>(
            DownloadManager::Services{.ui = &ui, .clock = &clock});
        manager->start();
    }
    void publish() { PublishSettings(settings); }

    TDClass* add(const QString& name, Server server = Server::kSilent,
                 int priority = Priority::kNormal) {
        TDClass* job = manager->createJob();
        job->SetURL("http://host/" + name);
        job->FName = name;
        job->flNameChanged = true;
        job->Threads = 1;
        job->SetPriority(priority);
        useServer(job, server);
        manager->listJob(job);
        return job;
    }
    void useServer(TDClass* job, Server kind) {
        auto server = std::make_unique<FakeServer>(kFileSize);
        server->refuseStart = kind == Server::kRefusing;
        FakeServer* raw = server.get();
        job->controller().setWorkerFactory([raw] { return raw->makeWorker(); });
        servers[job] = std::move(server);
        if (kind == Server::kAnswering) answering.insert(job);
    }

    // Runs the event loop until nothing more happens: answering servers send their files,
    // stops reach their end.
    void settle() {
        for (int round = 0; round < 200; ++round) {
            for (auto& [job, server] : servers) {
                if (!answering.contains(job)) continue;
                server->answerAll();
                server->turn(kFileSize);
            }
            QCoreApplication::processEvents();
        }
        waitUntil([this] {
            for (int i = 0; i < manager->jobs().Count(); ++i)
                if (manager->jobs().Get(i)->Running() &&
                    manager->jobs().Get(i)->StatusKind != JobStatus::kRunning)
                    return false;
            return true;
        });
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents();
    }
    // The job's server answers from now on: it completes at the next settle().
    void complete(TDClass* job) { answering.insert(job); }

    // Names of the jobs that run, in list order.
    QStringList running() const {
        QStringList names;
        for (int i = 0; i < manager->jobs().Count(); ++i)
            if (manager->jobs().Get(i)->Running()) names << manager->jobs().Get(i)->FName;
        return names;
    }
    // Moves both clocks and lets the tick see it.
    void pass(qint64 ms) {
        for (qint64 step = 0; step < ms; step += 250) {
            clock.advance(std::min<qint64>(250, ms - step));
            manager->tick();
        }
        settle();
    }

    TempHome home;
    TDataRec settings;
    FakeClock clock;
    FakeUserInterface ui;
    // The servers outlive the jobs that talk to them.
    std::map<TDClass*, std::unique_ptr<FakeServer>> servers;
    QSet<TDClass*> answering;
    std::unique_ptr<DownloadManager> manager;
};

}  // namespace vantrel::test
