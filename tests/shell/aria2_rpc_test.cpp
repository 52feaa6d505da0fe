// aria2's JSON-RPC as clients speak it: the token, the download calls, the lists and the
// global figures; and the HTTP server that carries it, on loopback only and with bounds.

#include "shell/aria2_rpc.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTcpSocket>

#include "queue_fixture.h"
#include "shell/add_routine_seams.h"
#include "shell/json_rpc_server.h"
#include "shell/link_adder.h"
#include "shell/settings_store.h"
#include "support/memory_secret_store.h"

namespace vantrel {
namespace {

using test::QueueFixture;

// Builds the RPC layer on top of QueueFixture's manager. The settings are changed before
// QueueFixture::SetUp runs, so whatever that setup builds from them already sees the new values.
// The store, the adder and the rpc follow, each taking references to what was made before it.
class Aria2RpcTest : public QueueFixture {
protected:
    void SetUp() override {
        settings.StartAdded = false;
        settings.AutoAdd = true;
        settings.AutoAddMode = 0;
        settings.UseGetInfoWindow = false;
        QueueFixture::SetUp();
        // Made after the base setup because it needs the fixture's home folders and the secret
        // store declared above. The adder then takes the manager, this store, the fixture's ui and
        // the seams, and the rpc takes the manager and the adder.
        store = std::make_unique<SettingsStore>(home.configHome() + "/Vantrel.conf", QStringList(),
                                                secrets);
        adder = std::make_unique<LinkAdder>(*manager, *store, ui, seams);
        // The secret given here is the one the default token of call() carries with its "token:"
        // prefix.
        rpc = std::make_unique<Aria2Rpc>(*manager, *adder, "s3cret");
    }

    // Calls `method` with the token and `params`; the whole answer.
    QJsonObject call(const QString& method, QJsonArray params = {},
                     const QString& token = "token:s3cret") {
        // The token goes in as the first parameter, ahead of the method's own, so every params
        // index a test writes is shifted by one in the request.
        params.prepend(token);
        return rpc
            ->handle(QJsonObject{
                {"jsonrpc", "2.0"}, {"id", "q"}, {"method", method}, {"params", params}})
            .toObject();
    }
    // Records a non-fatal failure that prints the whole answer when an error comes back, then
    // still returns "result", which is undefined in that case.
    QJsonValue result(const QString& method, const QJsonArray& params = {}) {
        const QJsonObject answer = call(method, params);
        EXPECT_FALSE(answer.contains("error"))
            << method.toStdString() << ": " << QJsonDocument(answer).toJson().toStdString();
        return answer.value("result");
    }
    // Keeps the order of the list, so comparisons against a QStringList also check the order in
    // which the lists return the downloads.
    QStringList gids(const QJsonValue& list) {
        QStringList found;
        for (const QJsonValue& entry : list.toArray())
            found << entry.toObject().value("gid").toString();
        return found;
    }

    test::MemorySecretStore secrets;
    AddRoutineSeams seams;
    // Declared in this order so destruction runs rpc, adder, store: each object goes before what
    // it holds references to.
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<LinkAdder> adder;
    std::unique_ptr<Aria2Rpc> rpc;
};

TEST_F(Aria2RpcTest, EveryCallNeedsTheToken) {
    // In turn: an empty token, a wrong secret, the right secret without its prefix, and a
    // truncated one. Every one must be refused, and the request id still comes back.
    for (const QString token : {"", "token:wrong", "s3cret", "token:s3cre"}) {
        const QJsonObject answer = call("aria2.getGlobalStat", {}, token);
        EXPECT_EQ(answer.value("error").toObject().value("message").toString(), "Unauthorized")
            << token.toStdString();
        EXPECT_EQ(answer.value("id").toString(), "q");
    }
    EXPECT_TRUE(call("aria2.getGlobalStat").contains("result"));
    // The token is accepted here, but the method is not served, so the answer is JSON-RPC's
    // "method not found" code rather than Unauthorized.
    EXPECT_EQ(call("aria2.shutdown").value("error").toObject().value("code").toInt(), -32601);
    // Listing the methods needs nothing.
    const QJsonObject methods =
        rpc->handle(QJsonObject{{"id", 1}, {"method", "system.listMethods"}}).toObject();
    EXPECT_TRUE(methods.value("result").toArray().contains("aria2.addUri"));
}

TEST_F(Aria2RpcTest, AddUriTakesItsOptionsAndNeverLeavesTheFolder) {
    const QString folder = home.path() + "/rpc";
    // "out" tries to climb two folders up. "split" sets the thread count, and "100K" must be read
    // as 100 * 1024 = 102400 bytes per second.
    const QString gid = result("aria2.addUri", {QJsonArray{"http://host/dir/file.iso"},
                                                QJsonObject{{"dir", folder},
                                                            {"out", "../../escape.iso"},
                                                            {"split", "4"},
                                                            {"max-download-limit", "100K"}}})
                            .toString();
    ASSERT_EQ(gid.size(), 16);
    ASSERT_EQ(manager->jobs().Count(), 1);
    const TDClass* job = manager->jobs().Get(0);
    EXPECT_EQ(gid, Aria2Rpc::gid(*job));
    // The job keeps the folder with a trailing slash, while tellStatus reports it without one, as
    // checked further down.
    EXPECT_EQ(job->FFolder, folder + "/");
    EXPECT_FALSE(job->FName.contains('/'));
    EXPECT_EQ(job->Threads, 4);
    EXPECT_EQ(job->SpeedLimit, 100 * 1024);

    const QJsonObject status = result("aria2.tellStatus", {gid}).toObject();
    EXPECT_EQ(status.value("status").toString(), "waiting");
    EXPECT_EQ(status.value("dir").toString(), folder);
    EXPECT_EQ(status.value("files")
                  .toArray()
                  .first()
                  .toObject()
                  .value("uris")
                  .toArray()
                  .first()
                  .toObject()
                  .value("uri")
                  .toString(),
              "http://host/dir/file.iso");
    // A second parameter listing keys limits the answer to just those keys.
    const QJsonObject some =
        result("aria2.tellStatus", {gid, QJsonArray{"gid", "status"}}).toObject();
    EXPECT_EQ(some.keys(), QStringList({"gid", "status"}));

    // A relative "dir", an empty URI list and a gid that matches no job each give an error instead
    // of a result.
    EXPECT_TRUE(call("aria2.addUri", {QJsonArray{"http://host/x"}, QJsonObject{{"dir", "rel"}}})
                    .contains("error"));
    EXPECT_TRUE(call("aria2.addUri", {QJsonArray{}}).contains("error"));
    EXPECT_TRUE(call("aria2.tellStatus", {"00000000000000ff"}).contains("error"));
}

TEST_F(Aria2RpcTest, TheListsPauseUnpauseAndRemove) {
    // With one active slot, starting "running" leaves "waiting" queued, so each of the three lists
    // holds exactly one job.
    settings.MaximumActiveDownloads = 1;
    publish();
    TDClass* done = add("done", Server::kAnswering);
    manager->startSelected({done});
    settle();
    ASSERT_TRUE(done->Completed);
    TDClass* running = add("running");
    TDClass* waiting = add("waiting");
    manager->startSelected({running});
    const QString r = Aria2Rpc::gid(*running), w = Aria2Rpc::gid(*waiting),
                  d = Aria2Rpc::gid(*done);
    EXPECT_EQ(gids(result("aria2.tellActive")), QStringList{r});
    EXPECT_EQ(gids(result("aria2.tellWaiting", {0, 10})), QStringList{w});
    EXPECT_EQ(gids(result("aria2.tellStopped", {0, 10})), QStringList{d});
    // An offset past the single stopped entry gives an empty list, not an error.
    EXPECT_TRUE(gids(result("aria2.tellStopped", {1, 10})).isEmpty());

    const QJsonObject stat = result("aria2.getGlobalStat").toObject();
    // The counts come back as strings, not JSON numbers.
    EXPECT_EQ(stat.value("numActive").toString(), "1");
    EXPECT_EQ(stat.value("numWaiting").toString(), "1");
    EXPECT_EQ(stat.value("numStopped").toString(), "1");

    EXPECT_EQ(result("aria2.pause", {r}).toString(), r);
    settle();
    EXPECT_FALSE(running->Running());
    EXPECT_EQ(result("aria2.tellStatus", {r}).toObject().value("status").toString(), "paused");
    // A paused download stays out of the queue's way: the waiting one runs.
    EXPECT_TRUE(waiting->Running());
    manager->stopSelected({waiting});
    settle();
    EXPECT_EQ(result("aria2.unpause", {r}).toString(), r);
    EXPECT_TRUE(running->Running());
    EXPECT_EQ(result("aria2.remove", {w}).toString(), w);
    EXPECT_EQ(result("aria2.tellStatus", {w}).toObject().value("status").toString(), "removed");
}

TEST_F(Aria2RpcTest, GlobalOptionsBatchesAndMulticalls) {
    // Speed mode 2 makes the overall limit land in spTable[2]. "1M" is read as 1024 * 1024 =
    // 1048576.
    settings.SpeedMode = 2;
    publish();
    EXPECT_EQ(result("aria2.changeGlobalOption", {QJsonObject{{"max-overall-download-limit", "1M"},
                                                              {"max-concurrent-downloads", "5"}}})
                  .toString(),
              "OK");
    EXPECT_EQ(CurrentSettings()->spTable[2], 1024 * 1024);
    EXPECT_EQ(manager->speedLimit().limit(), 1024 * 1024);
    EXPECT_EQ(CurrentSettings()->MaximumActiveDownloads, 5);
    EXPECT_TRUE(call("aria2.changeGlobalOption", {QJsonObject{{"dir", "/"}}}).contains("error"));

    // In a batch, each request's token is checked on its own and the answers come back in request
    // order: one bad token fails only its own entry.
    const QJsonArray batch = rpc->handle(QJsonArray{
                                             QJsonObject{{"id", 1},
                                                         {"method", "aria2.getVersion"},
                                                         {"params", QJsonArray{"token:s3cret"}}},
                                             QJsonObject{{"id", 2},
                                                         {"method", "aria2.getVersion"},
                                                         {"params", QJsonArray{"token:no"}}},
                                         })
                                 .toArray();
    ASSERT_EQ(batch.size(), 2);
    EXPECT_TRUE(batch[0].toObject().contains("result"));
    EXPECT_TRUE(batch[1].toObject().contains("error"));

    // The multicall itself carries no token. Its inner calls are checked one by one: a success
    // comes back wrapped in an array, and a failure comes back as the bare error object.
    const QJsonObject multi =
        rpc->handle(QJsonObject{{"id", 3},
                                {"method", "system.multicall"},
                                {"params", QJsonArray{QJsonArray{
                                               QJsonObject{{"methodName", "aria2.getGlobalStat"},
                                                           {"params", QJsonArray{"token:s3cret"}}},
                                               QJsonObject{{"methodName", "aria2.getGlobalStat"},
                                                           {"params", QJsonArray{}}}}}}})
            .toObject();
    const QJsonArray results = multi.value("result").toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].isArray());
    EXPECT_EQ(results[1].toObject().value("message").toString(), "Unauthorized");
}

// --- The HTTP server ------------------------------------------------------------------------

class JsonRpcServerTest : public ::testing::Test {
protected:
    // Every body that reaches the handler is recorded, and the handler always answers with the
    // same JSON. Listening on port 0 lets the system pick a free port.
    JsonRpcServerTest()
        : server([this](const QByteArray& body) {
              bodies << body;
              return QByteArray("{\"ok\":true}");
          }) {
        EXPECT_TRUE(server.listen(0)) << server.error().toStdString();
    }

    // Sends `bytes` and reads until the server closes; the whole answer.
    QByteArray exchange(const QByteArray& bytes) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        EXPECT_TRUE(test::waitUntil([&] { return socket.state() == QTcpSocket::ConnectedState; }));
        socket.write(bytes);
        QByteArray answer;
        test::waitUntil(
            [&] {
                answer += socket.readAll();
                return socket.state() == QTcpSocket::UnconnectedState;
            },
            10000);
        return answer + socket.readAll();
    }
    static QByteArray post(const QByteArray& body, const QByteArray& path = "/jsonrpc") {
        return "POST " + path +
               " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    }

    // Declared before the server, so the list already exists when the handler lambda is built and
    // outlives the server.
    QList<QByteArray> bodies;
    JsonRpcServer server;
};

TEST_F(JsonRpcServerTest, AnswersPostsOnLoopbackOnly) {
    const QByteArray answer = exchange(post("{\"method\":\"x\"}"));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
    // The handler's reply must be the whole body, right after the blank line that ends the
    // headers.
    EXPECT_TRUE(answer.endsWith("\r\n\r\n{\"ok\":true}"));
    EXPECT_EQ(bodies, QList<QByteArray>{"{\"method\":\"x\"}"});
    QTcpSocket probe;
    // Not on any other address of the machine.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        probe.connectToHost(address, server.port());
        EXPECT_FALSE(probe.waitForConnected(2000)) << address.toString().toStdString();
        probe.abort();
    }
}

TEST_F(JsonRpcServerTest, RefusesWhatItDoesNotServe) {
    // 1048577 is 1 MiB plus one byte. The 20000-byte header line must draw 431, and an OPTIONS
    // request with an Origin gets 204 with no body handed on.
    const struct {
        QByteArray request;
        QByteArray status;
    } cases[] = {
        {"GET /jsonrpc HTTP/1.1\r\n\r\n", "405"},
        {post("{}", "/other"), "404"},
        {"POST /jsonrpc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
        {"POST /jsonrpc HTTP/1.1\r\n\r\n", "411"},
        {"POST /jsonrpc HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", "413"},
        {"POST /jsonrpc HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n", "431"},
        {"OPTIONS /jsonrpc HTTP/1.1\r\nOrigin: http://ui\r\n\r\n", "204"},
    };
    for (const auto& c : cases) {
        const QByteArray answer = exchange(c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.status)) << answer.left(60).toStdString();
    }
    // Not one of these requests may reach the handler.
    EXPECT_TRUE(bodies.isEmpty());
}

}  // namespace
}  // namespace vantrel
