#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vantrel {

class DownloadManager;
class LinkAdder;
class TDClass;

// The part of aria2's JSON-RPC interface that web front ends, browser extensions and command
// line clients use, answered from the download manager: addUri, tellStatus, tellActive,
// tellWaiting, tellStopped, pause, unpause, remove (and their force forms), getGlobalStat,
// changeGlobalOption, getVersion, system.multicall and system.listMethods.
//
// Every call must carry the token ("token:" + secret) as its first parameter; without it the
// answer is an error. A download's GID is its UniID as 16 hexadecimal digits. Numbers travel
// as decimal text, as aria2 sends them.
class Aria2Rpc {
public:
    Aria2Rpc(DownloadManager& manager, LinkAdder& adder, QString token);

    // One request object, or a batch (an array of them): the answer, or a null value for a
    // batch of notifications only.
    QJsonValue handle(const QJsonValue& request);

    static QString gid(const TDClass& job);

private:
    // What a method gives back: its result, or the reason it failed.
    struct Reply {
        QJsonValue result;
        QString error;
    };
    static Reply fail(const QString& error) { return {QJsonValue(), error}; }

    QJsonObject answer(const QJsonObject& request);
    Reply call(const QString& method, const QJsonArray& params);

    Reply addUri(const QJsonArray& params);
    Reply tellStatus(const QJsonArray& params);
    Reply tellList(const QString& which, const QJsonArray& params);
    Reply pause(const QJsonArray& params);
    Reply unpause(const QJsonArray& params);
    Reply remove(const QJsonArray& params);
    Reply getGlobalStat();
    Reply changeGlobalOption(const QJsonArray& params);
    Reply multicall(const QJsonArray& params);

    // The listed job with this GID, or null.
    TDClass* jobOf(const QJsonValue& gid) const;
    QJsonObject status(const TDClass& job, const QJsonArray& keys) const;
    static QString state(const TDClass& job);
    bool authorised(const QJsonValue& first) const;

    DownloadManager& manager_;
    LinkAdder& adder_;
    QByteArray token_;
};

}  // namespace vantrel
