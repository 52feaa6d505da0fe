// TDClass's record in the download list: the keys it is saved under and how each reads back.

#include <algorithm>

#include "common/settings_record.h"
#include "common/text_decoding.h"
#include "engine/an_stream.h"
#include "engine/download_job.h"
#include "engine/line_break_codec.h"
#include "platform/character_classes.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// The archive-preview state that means "archive recognised" is passing: it saves as "test".
constexpr int kBrowseTest = 1;
constexpr int kBrowseRecognised = 3;

// Trimmed as the older versions trimmed their values.
QString trimmedOfBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLegacyBlank(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isLegacyBlank(text.at(end - 1).unicode()))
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

void TDClass::Save(TAnStream& stream) const {
    stream.WriteText("URL", URL());
    stream.WriteInteger("AlternateIndex", AlternateIndex);
    // Every line ends with a break, the last one too.
    stream.WriteText("AlternateURLs", encodeLineList(AlternateURLs + QStringList(QString())));
    stream.WriteTextIfNotEmpty("Comment", Comment);
    stream.WriteTextIfNotEmpty("Referer", Referer);
    stream.WriteInteger("RefererType", RefererType);
    stream.WriteInteger("Threads", Threads);
    stream.WriteText("FName", FName);
    stream.WriteText("DefaultName", DefaultName);
    stream.WriteText("FFolder", FFolder);
    stream.WriteInteger("UniID", UniID);
    stream.WriteText("ContentType", ContentType);
    stream.WriteTextIfNotEmpty("UserName", UserName);
    stream.WriteFlag("ViewMsg", ViewMsg);
    stream.WriteFlag("AutoStart", AutoStart);
    stream.WriteText("LogThreads", LogThreads);
    stream.WriteText("LogKinds", LogKinds);
    stream.WriteFlag("Imported", Imported);
    stream.WriteFlag("SMChanged", SMChanged);
    stream.WriteFlag("Schedule", Schedule());
    stream.WriteInteger("SchedMode", SchedMode);
    stream.WriteDateTime("SchedTime", SchedTime);
    stream.WriteInteger("SchedWeekday", SchedWeekday);
    stream.WriteInteger("SchedDay", SchedDay);
    stream.WriteInteger("SchedMonth", SchedMonth);
    writeOptionalTime(stream, "LastStartTime", LastStartTime);
    stream.WriteInteger("BrowseIt", BrowseIt == kBrowseRecognised ? kBrowseTest : BrowseIt);
    stream.WriteText("IndexFile", IndexFile);
    stream.WriteInt64("FileLength", FileLength);
    stream.WriteInt64("FullLength", FullLength);
    stream.WriteDateTime("FileDateTime", FileDateTime);
    stream.WriteInteger("StoreType", StoreType);
    stream.WriteInteger("Category", Category);
    stream.WriteDateTime("Added", Added);
    stream.WriteFlag("flNameChanged", flNameChanged);
    stream.WriteFlag("flCategorySelected", flCategorySelected);
    stream.WriteInteger("DownloadPriority", DownloadPriority());
    stream.WriteFlag("flDeleteWhenDone", flDeleteWhenDone);
    stream.WriteFlag("flNoDescription", flNoDescription);
    stream.WriteFlag("DoNotBrowseFTP", DoNotBrowseFTP);
    stream.WriteTextIfNotEmpty("CustomHeaders", CustomHeaders);
    if (!PostData.isEmpty())
        stream.WriteText("PostData", QString::fromLatin1(PostData.toUtf8().toBase64()));
    stream.WriteDateTime("ElapsedTime", ElapsedTime);
    stream.WriteFlag("Completed", Completed);
    stream.WriteInteger("StreamTime", StreamTime);
    stream.WriteInteger("StreamRead", StreamRead);
    stream.WriteFlag("StreamLive", StreamLive);
    stream.WriteInteger("Protocol", Protocol);
    stream.WriteFlag("Deleted", Deleted);
    writeOptionalTime(stream, "DeletedTime", DeletedTime);
}

void TDClass::Load(TAnStream& stream) {
    const auto settings = CurrentSettings();
    const std::optional<int> id = stream.ReadIntegerStrict("UniID");
    if (!id) {
        stream.RejectObject(stream.Has("UniID") ? QStringLiteral("UniID is not a number")
                                                : QStringLiteral("UniID is missing"));
        return;
    }
    UniID = *id;

    SetURL(stream.ReadText("URL"));
    AlternateIndex = stream.ReadInteger("AlternateIndex", -1);
    AlternateURLs = decodeLineList(stream.ReadRawText("AlternateURLs"));
    Comment = stream.ReadText("Comment");
    Referer = stream.ReadText("Referer");
    RefererType = static_cast<quint8>(stream.ReadInteger("RefererType", 0));
    Threads = std::clamp(stream.ReadInteger("Threads", 0), 0, kMaxThreads);
    FName = stream.ReadText("FName");
    DefaultName = stream.ReadText("DefaultName");
    FFolder = stream.ReadText("FFolder");
    if (FFolder.isEmpty()) FFolder = settings->DefFolder;
    if (!FFolder.endsWith(u'/')) FFolder += u'/';
    ContentType = stream.ReadText("ContentType");
    UserName = stream.ReadText("UserName");
    // Older versions kept the password here; the caller moves it to the secret store.
    const QString password = stream.ReadText("Password");
    Password = password.size() % 4 == 0 ? trimmedOfBlanks(decodeBase64Text(password)) : QString();
    ViewMsg = stream.ReadFlag("ViewMsg", false);
    AutoStart = stream.ReadFlag("AutoStart", false);
    LogThreads = stream.ReadText("LogThreads");
    LogKinds = stream.ReadText("LogKinds").left(4);
    Imported = stream.ReadFlag("Imported", false);
    SMChanged = stream.ReadFlag("SMChanged", false);
    SetPriority(stream.ReadInteger("DownloadPriority", 2));
    SetSchedule(stream.ReadFlag("Schedule", false));
    SchedMode = static_cast<qint16>(stream.ReadInteger("SchedMode", 0));
    SchedTime = stream.ReadDateTime("SchedTime", -1, -1);
    SchedWeekday = static_cast<qint16>(stream.ReadInteger("SchedWeekday", 0));
    SchedDay = static_cast<qint16>(stream.ReadInteger("SchedDay", 0));
    SchedMonth = static_cast<qint16>(stream.ReadInteger("SchedMonth", 0));
    LastStartTime = readOptionalTime(stream, "LastStartTime");
    // Versions that had only "test" and "no test" wrote a flag.
    const int browse =
        stream.ReadFlag("BrowseIt", false) ? kBrowseTest : stream.ReadInteger("BrowseIt", 0);
    BrowseIt = browse == kBrowseRecognised ? kBrowseTest : browse > kBrowseRecognised ? 0 : browse;
    IndexFile = stream.ReadText("IndexFile", DefaultIndexFile());
    FileLength = stream.ReadInt64("FileLength", -1);
    FullLength = stream.ReadInt64("FullLength", -1);
    FileDateTime = stream.ReadDateTime("FileDateTime", -1, -1);
    StoreType = stream.ReadInteger("StoreType", 0);
    Category = stream.ReadInteger("Category", 0);
    Added = stream.ReadDateTime("Added", 0, 0);
    flNameChanged = stream.ReadFlag("flNameChanged", false);
    flCategorySelected = stream.ReadFlag("flCategorySelected", false);
    flDeleteWhenDone = stream.ReadFlag("flDeleteWhenDone", false);
    flNoDescription = stream.ReadFlag("flNoDescription", false);
    DoNotBrowseFTP = stream.ReadFlag("DoNotBrowseFTP", DoNotBrowseFTP);
    CustomHeaders = stream.ReadText("CustomHeaders", CustomHeaders);
    if (stream.Has("PostData")) PostData = decodeBase64Text(stream.ReadText("PostData"));
    ElapsedTime = stream.ReadDateTime("ElapsedTime", ElapsedTime, -1);
    Completed = stream.ReadFlag("Completed", !settings->Clear);
    StreamTime = stream.ReadInteger("StreamTime", -1);
    StreamRead = stream.ReadInteger("StreamRead", -1);
    StreamLive = stream.ReadFlag("StreamLive", false);
    if (const int code = stream.ReadInteger("Protocol", Protocol); isKnownProtocol(code))
        SetProtocol(code);
    Deleted = stream.ReadFlag("Deleted", false);
    DeletedTime = readOptionalTime(stream, "DeletedTime");
}

}  // namespace vantrel
