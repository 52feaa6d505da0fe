#include "engine/job_record.h"

#include <algorithm>

#include "common/settings_record.h"
#include "common/text_decoding.h"
#include "engine/an_stream.h"
#include "engine/download_job.h"
#include "engine/line_break_codec.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// The archive-preview state that means "archive recognised" is passing: it saves as "test".
constexpr int kBrowseTest = 1;
constexpr int kBrowseRecognised = 3;

// Blanks as the older versions trimmed them: every character up to the space.
QString trimmedOfBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString decodeBase64Text(const QString& base64) {
    return decodeUtf8OrLatin1(QByteArray::fromBase64(base64.toLatin1()));
}

// A time that is not set is written as an empty value.
void writeOptionalTime(TAnStream& stream, QByteArrayView key, double time) {
    if (time < 0)
        stream.WriteText(key, {});
    else
        stream.WriteDateTime(key, time);
}

double readOptionalTime(const TAnStream& stream, QByteArrayView key) {
    const double time = stream.ReadDateTime(key, -1, -1);
    return time < 0 ? -1 : time;  // any negative time means "none"
}

}  // namespace

JobRecord::LoadContext JobRecord::LoadContext::fromSettings(const TDataRec& settings) {
    return {settings.DefFolder, !settings.Clear};
}

void JobRecord::save(const TDClass& job, TAnStream& stream) {
    stream.WriteText("URL", job.URL());
    stream.WriteInteger("AlternateIndex", job.AlternateIndex);
    // Every line ends with a break, the last one too.
    stream.WriteText("AlternateURLs", encodeLineList(job.AlternateURLs + QStringList(QString())));
    stream.WriteTextIfNotEmpty("Comment", job.Comment);
    stream.WriteTextIfNotEmpty("Referer", job.Referer);
    stream.WriteInteger("RefererType", job.RefererType);
    stream.WriteInteger("Threads", job.Threads);
    stream.WriteText("FName", job.FName);
    stream.WriteText("DefaultName", job.DefaultName);
    stream.WriteText("FFolder", job.FFolder);
    stream.WriteInteger("UniID", job.UniID);
    stream.WriteText("ContentType", job.ContentType);
    stream.WriteTextIfNotEmpty("UserName", job.UserName);
    stream.WriteFlag("ViewMsg", job.ViewMsg);
    stream.WriteFlag("AutoStart", job.AutoStart);
    stream.WriteText("LogThreads", job.LogThreads);
    stream.WriteText("LogKinds", job.LogKinds);
    stream.WriteFlag("Imported", job.Imported);
    stream.WriteFlag("SMChanged", job.SMChanged);
    stream.WriteFlag("Schedule", job.Schedule());
    stream.WriteInteger("SchedMode", job.SchedMode);
    stream.WriteDateTime("SchedTime", job.SchedTime);
    stream.WriteInteger("SchedWeekday", job.SchedWeekday);
    stream.WriteInteger("SchedDay", job.SchedDay);
    stream.WriteInteger("SchedMonth", job.SchedMonth);
    writeOptionalTime(stream, "LastStartTime", job.LastStartTime);
    stream.WriteInteger("BrowseIt", job.BrowseIt == kBrowseRecognised ? kBrowseTest : job.BrowseIt);
    stream.WriteText("IndexFile", job.IndexFile);
    stream.WriteInt64("FileLength", job.FileLength);
    stream.WriteInt64("FullLength", job.FullLength);
    stream.WriteDateTime("FileDateTime", job.FileDateTime);
    stream.WriteInteger("StoreType", job.StoreType);
    stream.WriteInteger("Category", job.Category);
    stream.WriteDateTime("Added", job.Added);
    stream.WriteFlag("flNameChanged", job.flNameChanged);
    stream.WriteFlag("flCategorySelected", job.flCategorySelected);
    stream.WriteInteger("DownloadPriority", job.DownloadPriority());
    stream.WriteFlag("flDeleteWhenDone", job.flDeleteWhenDone);
    stream.WriteFlag("flNoDescription", job.flNoDescription);
    stream.WriteFlag("DoNotBrowseFTP", job.DoNotBrowseFTP);
    stream.WriteTextIfNotEmpty("CustomHeaders", job.CustomHeaders);
    if (!job.PostData.isEmpty())
        stream.WriteText("PostData", QString::fromLatin1(job.PostData.toUtf8().toBase64()));
    stream.WriteDateTime("ElapsedTime", job.ElapsedTime);
    stream.WriteFlag("Completed", job.Completed);
    stream.WriteInteger("StreamTime", job.StreamTime);
    stream.WriteInteger("StreamRead", job.StreamRead);
    stream.WriteFlag("StreamLive", job.StreamLive);
    stream.WriteInteger("Protocol", job.Protocol);
    stream.WriteFlag("Deleted", job.Deleted);
    writeOptionalTime(stream, "DeletedTime", job.DeletedTime);
}

void JobRecord::load(TDClass& job, TAnStream& stream, const LoadContext& context) {
    const std::optional<int> id = stream.ReadIntegerStrict("UniID");
    if (!id) {
        stream.RejectObject(stream.Has("UniID") ? QStringLiteral("UniID is not a number")
                                                : QStringLiteral("UniID is missing"));
        return;
    }
    job.UniID = *id;

    job.SetURL(stream.ReadText("URL"));
    job.AlternateIndex = stream.ReadInteger("AlternateIndex", -1);
    job.AlternateURLs = decodeLineList(stream.ReadRawText("AlternateURLs"));
    job.Comment = stream.ReadText("Comment");
    job.Referer = stream.ReadText("Referer");
    job.RefererType = static_cast<quint8>(stream.ReadInteger("RefererType", 0));
    job.Threads = std::clamp(stream.ReadInteger("Threads", 0), 0, TDClass::kMaxThreads);
    job.FName = stream.ReadText("FName");
    job.DefaultName = stream.ReadText("DefaultName");
    job.FFolder = stream.ReadText("FFolder");
    if (job.FFolder.isEmpty()) job.FFolder = context.defaultFolder;
    if (!job.FFolder.endsWith(u'/')) job.FFolder += u'/';
    job.ContentType = stream.ReadText("ContentType");
    job.UserName = stream.ReadText("UserName");
    // Older versions kept the password here; the caller moves it to the secret store.
    const QString password = stream.ReadText("Password");
    job.Password =
        password.size() % 4 == 0 ? trimmedOfBlanks(decodeBase64Text(password)) : QString();
    job.ViewMsg = stream.ReadFlag("ViewMsg", false);
    job.AutoStart = stream.ReadFlag("AutoStart", false);
    job.LogThreads = stream.ReadText("LogThreads");
    job.LogKinds = stream.ReadText("LogKinds").left(4);
    job.Imported = stream.ReadFlag("Imported", false);
    job.SMChanged = stream.ReadFlag("SMChanged", false);
    job.SetPriority(stream.ReadInteger("DownloadPriority", 2));
    job.SetSchedule(stream.ReadFlag("Schedule", false));
    job.SchedMode = static_cast<qint16>(stream.ReadInteger("SchedMode", 0));
    job.SchedTime = stream.ReadDateTime("SchedTime", -1, -1);
    job.SchedWeekday = static_cast<qint16>(stream.ReadInteger("SchedWeekday", 0));
    job.SchedDay = static_cast<qint16>(stream.ReadInteger("SchedDay", 0));
    job.SchedMonth = static_cast<qint16>(stream.ReadInteger("SchedMonth", 0));
    job.LastStartTime = readOptionalTime(stream, "LastStartTime");
    // Versions that had only "test" and "no test" wrote a flag.
    const int browse =
        stream.ReadFlag("BrowseIt", false) ? kBrowseTest : stream.ReadInteger("BrowseIt", 0);
    job.BrowseIt = browse == kBrowseRecognised  ? kBrowseTest
                   : browse > kBrowseRecognised ? 0
                                                : browse;
    job.IndexFile = stream.ReadText("IndexFile", job.DefaultIndexFile());
    job.FileLength = stream.ReadInt64("FileLength", -1);
    job.FullLength = stream.ReadInt64("FullLength", -1);
    job.FileDateTime = stream.ReadDateTime("FileDateTime", -1, -1);
    job.StoreType = stream.ReadInteger("StoreType", 0);
    job.Category = stream.ReadInteger("Category", 0);
    job.Added = stream.ReadDateTime("Added", 0, 0);
    job.flNameChanged = stream.ReadFlag("flNameChanged", false);
    job.flCategorySelected = stream.ReadFlag("flCategorySelected", false);
    job.flDeleteWhenDone = stream.ReadFlag("flDeleteWhenDone", false);
    job.flNoDescription = stream.ReadFlag("flNoDescription", false);
    job.DoNotBrowseFTP = stream.ReadFlag("DoNotBrowseFTP", job.DoNotBrowseFTP);
    job.CustomHeaders = stream.ReadText("CustomHeaders", job.CustomHeaders);
    if (stream.Has("PostData")) job.PostData = decodeBase64Text(stream.ReadText("PostData"));
    job.ElapsedTime = stream.ReadDateTime("ElapsedTime", job.ElapsedTime, -1);
    job.Completed = stream.ReadFlag("Completed", context.completedWhenAbsent);
    job.StreamTime = stream.ReadInteger("StreamTime", -1);
    job.StreamRead = stream.ReadInteger("StreamRead", -1);
    job.StreamLive = stream.ReadFlag("StreamLive", false);
    if (const int code = stream.ReadInteger("Protocol", job.Protocol); isKnownProtocol(code))
        job.SetProtocol(code);
    job.Deleted = stream.ReadFlag("Deleted", false);
    job.DeletedTime = readOptionalTime(stream, "DeletedTime");
}

// The job's own savable interface; the keys are JobRecord's.
void TDClass::Load(TAnStream& stream) {
    JobRecord::load(*this, stream, JobRecord::LoadContext::fromSettings(*CurrentSettings()));
}

void TDClass::Save(TAnStream& stream) const {
    JobRecord::save(*this, stream);
}

}  // namespace vantrel
