#pragma once

#include <QStringList>

#include "shell/user_interface.h"

namespace vantrel::test {

// Records what the core asks and answers as the test sets it up.
class FakeUserInterface : public UserInterface {
public:
    QStringList calls;  // one entry per question, with its main argument
    bool yes = false;
    bool remember = false;  // ticks "Do not ask me again" with every answer
    QList<Question> questions;
    QString savePath;  // answer of the save dialog; empty cancels
    bool reviewAdds = true;
    // Questions are answered later, when the test calls answerPending(), when true.
    bool deferAnswers = false;
    std::function<void()> pending;
    QList<OfferedLink> offered;

    void answerPending() {
        auto answer = std::move(pending);
        pending = nullptr;
        if (answer) answer();
    }

    void activateMainWindow() override { calls << "activate"; }
    void bringAddWindowsToFront() override { calls << "front"; }
    void showStatus(const QString& text) override { calls << "status: " + text; }
    void showMessage(const QString& text) override { calls << "message: " + text; }
    void askYesNo(const Question& question, std::function<void(bool, bool)> answer) override {
        calls << "ask: " + question.text;
        questions << question;
        respond([this, answer] { answer(yes, remember); });
    }
    void askSaveFileName(const QString& proposed,
                         std::function<void(const QString&)> answer) override {
        calls << "save as: " + proposed;
        respond([this, answer] { answer(savePath); });
    }
    void reviewNewDownload(TDClass&, std::function<void(bool)> answer) override {
        calls << "review";
        respond([this, answer] { answer(reviewAdds); });
    }
    void showFileInformation(const PendingLink& link, std::function<void()> add) override {
        calls << "information: " + link.address;
        respond(add);
    }
    void offerLinks(const QList<OfferedLink>& links,
                    std::function<void(const QList<PendingLink>&)> answer) override {
        calls << QStringLiteral("offer %1").arg(links.size());
        offered = links;
        QList<PendingLink> chosen;
        for (const OfferedLink& link : links)
            chosen << link.link;
        respond([answer, chosen] { answer(chosen); });
    }
    void browseFtpFolder(const QString& address,
                         std::function<void(const QList<PendingLink>&)>) override {
        calls << "browse: " + address;
    }
    void showJobProperties(TDClass&) override { calls << "properties"; }
    void importIncompleteFile(const QString& path) override { calls << "import: " + path; }

private:
    void respond(std::function<void()> answer) {
        if (deferAnswers)
            pending = std::move(answer);
        else
            answer();
    }
};

}  // namespace vantrel::test
