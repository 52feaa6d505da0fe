/*
 * Answers aria2-style JSON-RPC against the download manager. handle accepts one request object or
 * a batch array; answer checks the method against kMethods and, for aria2 methods, the "token:"
 * first parameter, then call dispatches to one handler per method. Each handler returns a Reply
 * with either a result or an error text, and the error text becomes an error object with code 1.
 * Jobs are addressed by a gid made from their UniID and are reported with a state derived from
 * their flags. system.multicall feeds each inner call back through answer, so each inner call
 * carries its own token.
 */
#include "shell/aria2_rpc.h"

#include <QDir>

#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "common/version.h"
#include "engine/download_job.h"
#include "shell/download_manager.h"
#include "shell/link_adder.h"

namespace vantrel {

namespace {

// aria2's answer to every failure: code 1 and a message.
constexpr int kErrorCode = 1;
const QString kTokenPrefix = QStringLiteral("token:");

// Also the answer to system.listMethods; a name not listed gets -32601 before any token check.
const QStringList kMethods = {
    "aria2.addUri",      "aria2.tellStatus",  "aria2.tellActive",    "aria2.tellWaiting",
    "aria2.tellStopped", "aria2.pause",       "aria2.forcePause",    "aria2.unpause",
    "aria2.remove",      "aria2.forceRemove", "aria2.getGlobalStat", "aria2.changeGlobalOption",
    "aria2.getVersion",  "system.multicall",  "system.listMethods",
};

QString number(qint64 value) {
    return QString::number(value);
}

// A size with aria2's suffixes: K and M are 1024-based.
std::optional<qint64> parseSize(const QJsonValue& value) {
    // A JSON number is formatted without decimals, and a string is read as written.
    QString text = value.isDouble() ? QString::number(value.toDouble(), 'f', 0) : value.toString();
    text = text.trimmed();
    qint64 unit = 1;
    if (text.endsWith(u'K', Qt::CaseInsensitive)) unit = 1024;
    // Only a single trailing K or M is recognised: "2M" gives 2 × 1048576 = 2097152.
    if (text.endsWith(u'M', Qt::CaseInsensitive)) unit = 1024 * 1024;
    if (unit > 1) text.chop(1);
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // Unparsable, negative or above 2^40 gives nullopt; the bound applies before the unit, so at
    // most 2^60 results, which fits in qint64.
    if (!ok || n < 0 || n > (qint64(1) << 40)) return std::nullopt;
    return n * unit;
}

// Once the lengths match, every byte is compared, so the time does not depend on where the first
// difference lies; only the length check returns early.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

}  // namespace

Aria2Rpc::Aria2Rpc(DownloadManager& manager, LinkAdder& adder, QString token)
    : manager_(manager), adder_(adder), token_(token.toUtf8()) {}

QString Aria2Rpc::gid(const TDClass& job) {
    // UniID is cut to 32 bits and printed as 16 zero-padded hex digits: UniID 42 gives
    // "000000000000002a".
    return QStringLiteral("%1").arg(static_cast<quint64>(static_cast<quint32>(job.UniID)), 16, 16,
                                    QLatin1Char('0'));
}

TDClass* Aria2Rpc::jobOf(const QJsonValue& value) const {
    bool ok = false;
    const qulonglong id = value.toString().toULongLong(&ok, 16);
    // Anything but exactly 16 hex digits, or a value above 0x7fffffff, gives null, which the
    // handlers report as "not found".
    if (!ok || value.toString().size() != 16 || id > 0x7fffffff) return nullptr;
    return manager_.jobById(static_cast<int>(id));
}

bool Aria2Rpc::authorised(const QJsonValue& first) const {
    const QString given = first.toString();
    // An empty stored token refuses every call; otherwise the text after "token:" must equal the
    // stored token exactly.
    return !token_.isEmpty() && given.startsWith(kTokenPrefix) &&
           equalInConstantTime(given.mid(kTokenPrefix.size()).toUtf8(), token_);
}

QJsonValue Aria2Rpc::handle(const QJsonValue& request) {
    if (request.isObject()) return answer(request.toObject());
    // An empty array or a value that is neither object nor array gets -32600 with a null id;
    // inside a batch, each non-object entry gets its own -32600.
    if (!request.isArray() || request.toArray().isEmpty())
        return QJsonObject{
            {"jsonrpc", "2.0"},
            {"id", QJsonValue()},
            {"error", QJsonObject{{"code", -32600}, {"message", "Invalid Request"}}}};
    QJsonArray answers;
    for (const QJsonValue& one : request.toArray())
        answers.append(one.isObject()
                           ? answer(one.toObject())
                           : QJsonObject{{"jsonrpc", "2.0"},
                                         {"id", QJsonValue()},
                                         {"error", QJsonObject{{"code", -32600},
                                                               {"message", "Invalid Request"}}}});
    return answers;
}

QJsonObject Aria2Rpc::answer(const QJsonObject& request) {
    // The reply echoes the request's id, which is null when the request has none.
    QJsonObject reply{{"jsonrpc", "2.0"}, {"id", request.value("id")}};
    const QString method = request.value("method").toString();
    const QJsonArray params = request.value("params").toArray();
    Reply outcome;
    if (!kMethods.contains(method)) {
        reply["error"] = QJsonObject{{"code", -32601}, {"message", "Method not found"}};
        return reply;
    }
    if (method.startsWith("system.")) {
        // The calls inside a multicall carry their own tokens.
        outcome = method == "system.listMethods" ? Reply{QJsonArray::fromStringList(kMethods), {}}
                                                 : multicall(params);
    } else if (!authorised(params.first())) {
        outcome = fail(QStringLiteral("Unauthorized"));
    } else {
        // The token is removed, so handlers see their own arguments from index 0.
        QJsonArray rest = params;
        rest.removeFirst();
        outcome = call(method, rest);
    }
    if (outcome.error.isEmpty())
        reply["result"] = outcome.result;
    else
        reply["error"] = QJsonObject{{"code", kErrorCode}, {"message", outcome.error}};
    return reply;
}

// pause and forcePause act alike, as do remove and forceRemove; only getVersion reaches the end,
// since answer lets through listed names only and handles the system ones itself.
Aria2Rpc::Reply Aria2Rpc::call(const QString& method, const QJsonArray& params) {
    if (method == "aria2.addUri") return addUri(params);
    if (method == "aria2.tellStatus") return tellStatus(params);
    if (method == "aria2.tellActive") return tellList("active", params);
    if (method == "aria2.tellWaiting") return tellList("waiting", params);
    if (method == "aria2.tellStopped") return tellList("stopped", params);
    if (method == "aria2.pause" || method == "aria2.forcePause") return pause(params);
    if (method == "aria2.unpause") return unpause(params);
    if (method == "aria2.remove" || method == "aria2.forceRemove") return remove(params);
    if (method == "aria2.getGlobalStat") return getGlobalStat();
    if (method == "aria2.changeGlobalOption") return changeGlobalOption(params);
    // aria2.getVersion
    return {QJsonObject{{"version", QString::fromLatin1(version::kFullVersion)},
                        {"enabledFeatures", QJsonArray{"HTTPS", "FTP"}}},
            {}};
}

Aria2Rpc::Reply Aria2Rpc::multicall(const QJsonArray& params) {
    QJsonArray results;
    for (const QJsonValue& entry : params.first().toArray()) {
        const QJsonObject one = entry.toObject();
        // Each entry is rebuilt as a request without an id and sent through answer: two calls, one
        // failing, give [[result], {code, message}].
        const QJsonObject reply = answer(
            QJsonObject{{"method", one.value("methodName")}, {"params", one.value("params")}});
        // Each result in an array of its own; a failure as its fault object.
        results.append(reply.contains("error") ? reply.value("error")
                                               : QJsonValue(QJsonArray{reply.value("result")}));
    }
    return {results, {}};
}

// --- Downloads ------------------------------------------------------------------------------

Aria2Rpc::Reply Aria2Rpc::addUri(const QJsonArray& params) {
    const QJsonArray uris = params.at(0).toArray();
    // Only the first URI is used; any further ones are ignored.
    const QString address = uris.first().toString();
    if (address.isEmpty()) return fail(QStringLiteral("No URI to download."));
    const QJsonObject options = params.at(1).toObject();

    std::optional<TProjectData> data;
    const QString dir = options.value("dir").toString();
    const QString out = options.value("out").toString();
    if (!dir.isEmpty() && !QDir::isAbsolutePath(dir))
        return fail(QStringLiteral("dir must be an absolute path."));
    if (!dir.isEmpty() || !out.isEmpty()) {
        // One name inside the folder: "out" never leads out of it.
        const QString name = out.isEmpty() ? QString() : safeFileName(out, QString());
        data.emplace();
        // With only "out", Path is the bare name; with "dir", it is the absolute folder, "/" and
        // the name, which may be empty.
        data->Path = dir.isEmpty() ? name : QDir(dir).absolutePath() + QLatin1Char('/') + name;
    }
    // With neither dir nor out, data stays empty and the adder uses its own defaults.
    TDClass* job = adder_.AddUrl(address, QString(), data, QString());
    if (!job) return fail(QStringLiteral("The address was not added: ") + address);
    // split is read from a string; values above kMaxThreads are capped, while 0 or a non-number
    // leaves Threads alone.
    if (const auto split = options.value("split").toString().toInt(); split > 0)
        job->Threads = std::min(split, TDClass::kMaxThreads);
    if (options.contains("max-download-limit")) {
        const std::optional<qint64> limit = parseSize(options.value("max-download-limit"));
        // A limit that does not parse is ignored without an error.
        if (limit) job->SpeedLimit = *limit;
    }
    // Only the string "true" pauses; a JSON boolean does not match.
    if (options.value("pause").toString() == QLatin1String("true"))
        manager_.ChangePriority({job}, DownloadQueue::Command::kSetPaused, false);
    // Announced so the views show the threads, limit and pause just set.
    emit manager_.jobChanged(job);
    return {gid(*job), {}};
}

QString Aria2Rpc::state(const TDClass& job) {
    // The order decides: a deleted job is "removed" even if running, a running job "active" even
    // with an error text, then complete, error, paused, waiting.
    if (job.Deleted) return QStringLiteral("removed");
    if (job.Running()) return QStringLiteral("active");
    if (job.Completed) return QStringLiteral("complete");
    if (job.StatusKind == JobStatus::kErrorStopped || !job.ErrorText.isEmpty())
        return QStringLiteral("error");
    if (job.DownloadPriority() == Priority::kDoNotLoad || job.StatusKind == JobStatus::kUserStopped)
        return QStringLiteral("paused");
    return QStringLiteral("waiting");
}

QJsonObject Aria2Rpc::status(const TDClass& job, const QJsonArray& keys) const {
    // An unknown (negative) length is reported as 0.
    const qint64 length = std::max<qint64>(job.FileLength, 0);
    QString folder = job.FFolder;
    // "dir" loses its trailing slash unless it is "/" itself; "path" keeps FFolder as stored.
    if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    const QJsonObject file{
        {"index", "1"},
        {"path", job.FFolder + job.FName},
        {"length", number(length)},
        {"completedLength", number(job.BytesRead)},
        {"selected", "true"},
        {"uris", QJsonArray{QJsonObject{{"uri", job.CurrentURL()}, {"status", "used"}}}}};
    const QString errorMessage = job.ErrorText;
    QJsonObject all{{"gid", gid(job)},
                    {"status", state(job)},
                    {"totalLength", number(length)},
                    {"completedLength", number(job.BytesRead)},
                    {"uploadLength", "0"},
                    {"downloadSpeed", number(job.Running() ? manager_.shownSpeed(job) : 0)},
                    {"uploadSpeed", "0"},
                    {"connections", number(job.HTTPWrk)},
                    {"dir", folder},
                    {"files", QJsonArray{file}},
                    {"errorCode", state(job) == QLatin1String("error") ? "1" : "0"},
                    {"errorMessage", errorMessage}};
    // No keys means every field; keys that are not fields are skipped.
    if (keys.isEmpty()) return all;
    QJsonObject chosen;
    for (const QJsonValue& key : keys)
        if (all.contains(key.toString())) chosen[key.toString()] = all.value(key.toString());
    return chosen;
}

Aria2Rpc::Reply Aria2Rpc::tellStatus(const QJsonArray& params) {
    const TDClass* job = jobOf(params.at(0));
    if (!job) return fail(QStringLiteral("GID %1 is not found").arg(params.at(0).toString()));
    return {status(*job, params.at(1).toArray()), {}};
}

Aria2Rpc::Reply Aria2Rpc::tellList(const QString& which, const QJsonArray& params) {
    // tellActive(keys); tellWaiting and tellStopped(offset, num, keys).
    const bool paged = which != QLatin1String("active");
    // tellActive takes the keys as its only parameter; tellWaiting and tellStopped take offset,
    // num, keys.
    const QJsonArray keys = params.at(paged ? 2 : 0).toArray();
    QList<const TDClass*> chosen;
    const auto belongs = [&which](const TDClass& job) {
        const QString s = state(job);
        if (which == QLatin1String("active")) return s == QLatin1String("active");
        if (which == QLatin1String("waiting"))
            return s == QLatin1String("waiting") || s == QLatin1String("paused");
        return s == QLatin1String("complete") || s == QLatin1String("error") ||
               s == QLatin1String("removed");
    };
    // Waiting ones in the order they will start: the queue first.
    if (which == QLatin1String("waiting"))
        for (const TDClass* queued : manager_.queue().jobs())
            if (belongs(*queued)) chosen << queued;
    for (int i = 0; i < manager_.jobs().Count(); ++i) {
        const TDClass* job = manager_.jobs().Get(i);
        // The contains check keeps queued jobs, already listed first for "waiting", from appearing
        // twice.
        if (belongs(*job) && !manager_.queue().contains(job)) chosen << job;
    }
    if (paged) {
        const int offset = params.at(0).toInt();
        const int count = params.at(1).toInt();
        if (offset < 0) return fail(QStringLiteral("Negative offsets are not supported."));
        // offset 2 and num 3 over ten jobs give the third to fifth; an offset past the end or a
        // negative num gives an empty list.
        chosen = chosen.mid(offset, std::max(count, 0));
    }
    QJsonArray list;
    for (const TDClass* job : std::as_const(chosen))
        list.append(status(*job, keys));
    return {list, {}};
}

Aria2Rpc::Reply Aria2Rpc::pause(const QJsonArray& params) {
    TDClass* job = jobOf(params.at(0));
    if (!job) return fail(QStringLiteral("GID %1 is not found").arg(params.at(0).toString()));
    manager_.stopSelected({job});
    // Stopped first, then given the paused priority, which state() reports as "paused".
    manager_.ChangePriority({job}, DownloadQueue::Command::kSetPaused, false);
    return {gid(*job), {}};
}

Aria2Rpc::Reply Aria2Rpc::unpause(const QJsonArray& params) {
    TDClass* job = jobOf(params.at(0));
    if (!job) return fail(QStringLiteral("GID %1 is not found").arg(params.at(0).toString()));
    manager_.ChangePriority({job}, DownloadQueue::Command::kSetNormal, false);
    // Normal priority; the job is queued again only in queue mode, then startAllowed starts it if
    // the limits allow.
    if (CurrentSettings()->UseDownloadQueue) manager_.AddToQueue(job);
    manager_.startAllowed();
    return {gid(*job), {}};
}

Aria2Rpc::Reply Aria2Rpc::remove(const QJsonArray& params) {
    TDClass* job = jobOf(params.at(0));
    if (!job) return fail(QStringLiteral("GID %1 is not found").arg(params.at(0).toString()));
    manager_.moveToTrash(job);
    return {gid(*job), {}};
}

Aria2Rpc::Reply Aria2Rpc::getGlobalStat() {
    int active = 0, waiting = 0, stopped = 0;
    qint64 speed = 0;
    // Every job is counted once: active, waiting or paused as waiting, everything else as stopped;
    // speed sums active jobs only.
    for (int i = 0; i < manager_.jobs().Count(); ++i) {
        const TDClass& job = *manager_.jobs().Get(i);
        const QString s = state(job);
        if (s == QLatin1String("active")) {
            ++active;
            speed += manager_.shownSpeed(job);
        } else if (s == QLatin1String("waiting") || s == QLatin1String("paused")) {
            ++waiting;
        } else {
            ++stopped;
        }
    }
    return {QJsonObject{{"downloadSpeed", number(speed)},
                        {"uploadSpeed", "0"},
                        {"numActive", number(active)},
                        {"numWaiting", number(waiting)},
                        {"numStopped", number(stopped)},
                        {"numStoppedTotal", number(stopped)}},
            {}};
}

Aria2Rpc::Reply Aria2Rpc::changeGlobalOption(const QJsonArray& params) {
    const QJsonObject options = params.at(0).toObject();
    TDataRec settings = *CurrentSettings();
    // Changes go to a copy; an unknown key or a bad value fails before publishing, dropping the
    // keys applied before it.
    for (auto it = options.begin(); it != options.end(); ++it) {
        if (it.key() == QLatin1String("max-overall-download-limit")) {
            // The limit of the speed mode in force; 0 is none.
            const std::optional<qint64> limit = parseSize(it.value());
            // Values above int's range are refused, although parseSize allows more.
            if (!limit || *limit > std::numeric_limits<int>::max())
                return fail(QStringLiteral("Bad max-overall-download-limit"));
            // SpeedMode is clamped to 0..3 to index spTable; "1M" stores 1048576 and "0" stores
            // -1.
            settings.spTable[static_cast<size_t>(std::clamp(settings.SpeedMode, 0, 3))] =
                *limit == 0 ? -1 : static_cast<int>(*limit);
        } else if (it.key() == QLatin1String("max-concurrent-downloads")) {
            // The count is read from a string; anything that gives less than 1 fails.
            const int count = it.value().toString().toInt();
            if (count < 1) return fail(QStringLiteral("Bad max-concurrent-downloads"));
            settings.MaximumActiveDownloads = count;
        } else {
            return fail(QStringLiteral("Option %1 cannot be changed here").arg(it.key()));
        }
    }
    // Published, then the current mode's limit is applied again and startAllowed can start jobs a
    // higher maximum now allows.
    PublishSettings(settings);
    manager_.setSpeedMode(settings.SpeedMode);
    manager_.startAllowed();
    return {QStringLiteral("OK"), {}};
}

}  // namespace vantrel
