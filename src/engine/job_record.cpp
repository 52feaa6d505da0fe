// TDClass's record: the one table of the fields the download list keeps and Assign copies,
// and the Save, Load and Assign that walk it.

#include <algorithm>
#include <limits>
#include <type_traits>

#include "common/settings_record.h"
#include "common/text_decoding.h"
#include "engine/an_stream.h"
#include "engine/download_job.h"
#include "engine/job_fields.h"
#include "engine/line_break_codec.h"
#include "platform/character_classes.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// The archive-preview state that means "archive recognised" is passing: it saves as "test".
constexpr int kBrowseTest = 1;
constexpr int kBrowseRecognised = 3;

constexpr quint8 kAssigned = JobField::kAssigned;
constexpr quint8 kWithProgress = JobField::kWithProgress;
constexpr quint8 kAfterOthers = JobField::kAfterOthers;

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

// --- The forms of a field, made from its member ----------------------------------------------

template <auto Member>
using MemberType = std::remove_cvref_t<decltype(std::declval<TDClass&>().*Member)>;

template <auto Member>
void copyMember(TDClass& to, const TDClass& from) {
    to.*Member = from.*Member;
}

template <auto Member>
constexpr JobField::Copy copierFor(quint8 flags) {
    return flags & (kAssigned | kWithProgress) ? &copyMember<Member> : nullptr;
}

// A number of the member's own width: a hand-edited value outside [Low, High] is brought
// into range instead of wrapping around.
template <auto Member, int Absent, int Low = std::numeric_limits<MemberType<Member>>::min(),
          int High = std::numeric_limits<MemberType<Member>>::max()>
constexpr JobField integer(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteInteger(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = static_cast<MemberType<Member>>(
                    std::clamp(stream.ReadInteger(k, Absent), Low, High));
            },
            copierFor<Member>(flags), flags};
}

template <auto Member, int Absent>
constexpr JobField int64(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteInt64(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = stream.ReadInt64(k, Absent);
            },
            copierFor<Member>(flags), flags};
}

template <auto Member, bool Absent = false>
constexpr JobField flag(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteFlag(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = stream.ReadFlag(k, Absent);
            },
            copierFor<Member>(flags), flags};
}

// A flag that a record without it leaves as it was.
template <auto Member>
constexpr JobField flagOrUnchanged(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteFlag(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = stream.ReadFlag(k, job.*Member);
            },
            copierFor<Member>(flags), flags};
}

template <auto Member>
constexpr JobField text(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteText(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = stream.ReadText(k);
            },
            copierFor<Member>(flags), flags};
}

// A text left out of the record while it is empty.
template <auto Member>
constexpr JobField textIfSet(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteTextIfNotEmpty(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = stream.ReadText(k);
            },
            copierFor<Member>(flags), flags};
}

// A date-time; `Absent` and `Unreadable` are whole days (the defaults are -1 and 0).
template <auto Member, int Absent, int Unreadable = Absent>
constexpr JobField date(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                stream.WriteDateTime(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                job.*Member = stream.ReadDateTime(k, Absent, Unreadable);
            },
            copierFor<Member>(flags), flags};
}

// A date-time that may be unset (negative): written as an empty value.
template <auto Member>
constexpr JobField optionalDate(const char* key, quint8 flags = 0) {
    return {key,
            [](const TDClass& job, TAnStream& stream, QByteArrayView k) {
                if (job.*Member < 0)
                    stream.WriteText(k, {});
                else
                    stream.WriteDateTime(k, job.*Member);
            },
            [](TDClass& job, const TAnStream& stream, QByteArrayView k, const TDataRec&) {
                const double time = stream.ReadDateTime(k, -1, -1);
                job.*Member = time < 0 ? -1 : time;  // any negative time means "none"
            },
            copierFor<Member>(flags), flags};
}

// Run-time state that is not saved but copied by Assign.
template <auto Member>
constexpr JobField copiedOnly(quint8 flags = kAssigned) {
    return {nullptr, nullptr, nullptr, &copyMember<Member>, flags};
}

using J = TDClass;

// clang-format off
const JobField kFields[] = {
    {"URL",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteText(k, job.URL()); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) { job.SetURL(s.ReadText(k)); },
     // Through the setter: another address clears the alternates.
     [](J& to, const J& from) { to.SetURL(from.URL()); }, kAssigned},
    integer<&J::AlternateIndex, -1, -1>("AlternateIndex"),
    {"AlternateURLs",
     // Every line ends with a break, the last one too.
     [](const J& job, TAnStream& s, QByteArrayView k) {
         s.WriteText(k, encodeLineList(job.AlternateURLs + QStringList(QString())));
     },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.AlternateURLs = decodeLineList(s.ReadRawText(k));
     },
     nullptr},
    textIfSet<&J::Comment>("Comment", kAssigned),
    textIfSet<&J::Referer>("Referer", kAssigned),
    integer<&J::RefererType, 0>("RefererType", kAssigned),
    integer<&J::Threads, 0, 1, TDClass::kMaxThreads>("Threads", kAssigned),
    text<&J::FName>("FName", kAssigned),
    text<&J::DefaultName>("DefaultName"),
    {"FFolder",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteText(k, job.FFolder); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec& settings) {
         job.FFolder = s.ReadText(k);
         if (job.FFolder.isEmpty()) job.FFolder = settings.DefFolder;
         if (!job.FFolder.endsWith(u'/')) job.FFolder += u'/';
     },
     &copyMember<&J::FFolder>, kAssigned},
    // Read strictly before every other key (TDClass::Load): a record without it is refused.
    {"UniID",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteInteger(k, job.UniID); },
     nullptr, nullptr},
    text<&J::ContentType>("ContentType"),
    textIfSet<&J::UserName>("UserName", kAssigned),
    // Never written: the password lives in the secret store (DownloadListFile). Older
    // versions kept it here; it is read so the caller can move it there.
    {"Password", nullptr,
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         const QString stored = s.ReadText(k);
         job.Password =
             stored.size() % 4 == 0 ? trimmedOfBlanks(decodeBase64Text(stored)) : QString();
     },
     &copyMember<&J::Password>, kAssigned},
    flag<&J::ViewMsg>("ViewMsg", kAssigned),
    flag<&J::AutoStart>("AutoStart", kAssigned),
    text<&J::LogThreads>("LogThreads", kAssigned),
    {"LogKinds",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteText(k, job.LogKinds); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.LogKinds = s.ReadText(k).left(4);
     },
     &copyMember<&J::LogKinds>, kAssigned},
    flag<&J::Imported>("Imported"),
    flag<&J::SMChanged>("SMChanged", kAssigned),
    {"Schedule",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteFlag(k, job.Schedule()); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.SetSchedule(s.ReadFlag(k, false));
     },
     // After the priority: a schedule forces priority 5.
     [](J& to, const J& from) { to.SetSchedule(from.Schedule()); }, kAssigned | kAfterOthers},
    integer<&J::SchedMode, 0>("SchedMode", kAssigned),
    date<&J::SchedTime, -1>("SchedTime", kAssigned),
    integer<&J::SchedWeekday, 0>("SchedWeekday", kAssigned),
    integer<&J::SchedDay, 0>("SchedDay", kAssigned),
    integer<&J::SchedMonth, 0>("SchedMonth", kAssigned),
    optionalDate<&J::LastStartTime>("LastStartTime"),
    {"BrowseIt",
     [](const J& job, TAnStream& s, QByteArrayView k) {
         s.WriteInteger(k, job.BrowseIt == kBrowseRecognised ? kBrowseTest : job.BrowseIt);
     },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         // Versions that had only "test" and "no test" wrote a flag.
         const int browse = s.ReadFlag(k, false) ? kBrowseTest : s.ReadInteger(k, 0);
         job.BrowseIt =
             browse == kBrowseRecognised ? kBrowseTest : browse > kBrowseRecognised ? 0 : browse;
     },
     &copyMember<&J::BrowseIt>, kAssigned},
    {"IndexFile",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteText(k, job.IndexFile); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.IndexFile = s.ReadText(k, job.DefaultIndexFile());
     },
     nullptr},
    int64<&J::FileLength, -1>("FileLength", kWithProgress),
    int64<&J::FullLength, -1>("FullLength"),
    date<&J::FileDateTime, -1>("FileDateTime", kAssigned),
    integer<&J::StoreType, 0>("StoreType", kAssigned),
    integer<&J::Category, 0>("Category", kAssigned),
    date<&J::Added, 0>("Added"),
    flag<&J::flNameChanged>("flNameChanged", kAssigned),
    flag<&J::flCategorySelected>("flCategorySelected", kAssigned),
    {"DownloadPriority",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteInteger(k, job.DownloadPriority()); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         // Negative values are queue positions (the queue renumbers them when it is rebuilt).
         job.SetPriority(std::min(s.ReadInteger(k, Priority::kNormal), Priority::kScheduled));
     },
     [](J& to, const J& from) { to.SetPriority(from.DownloadPriority()); }, kAssigned},
    flag<&J::flDeleteWhenDone>("flDeleteWhenDone", kAssigned),
    flag<&J::flNoDescription>("flNoDescription", kAssigned),
    flagOrUnchanged<&J::DoNotBrowseFTP>("DoNotBrowseFTP", kAssigned),
    {"CustomHeaders",  // the Base64 text as it is kept
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteTextIfNotEmpty(k, job.CustomHeaders); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.CustomHeaders = s.ReadText(k, job.CustomHeaders);
     },
     &copyMember<&J::CustomHeaders>, kAssigned},
    {"PostData",
     [](const J& job, TAnStream& s, QByteArrayView k) {
         if (!job.PostData.isEmpty())
             s.WriteText(k, QString::fromLatin1(job.PostData.toUtf8().toBase64()));
     },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         if (s.Has(k)) job.PostData = decodeBase64Text(s.ReadText(k));
     },
     &copyMember<&J::PostData>, kAssigned},
    {"ElapsedTime",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteDateTime(k, job.ElapsedTime); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.ElapsedTime = s.ReadDateTime(k, job.ElapsedTime, -1);
     },
     nullptr},
    {"Completed",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteFlag(k, job.Completed); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec& settings) {
         job.Completed = s.ReadFlag(k, !settings.Clear);
     },
     &copyMember<&J::Completed>, kWithProgress},
    integer<&J::StreamTime, -1>("StreamTime"),
    integer<&J::StreamRead, -1>("StreamRead"),
    flag<&J::StreamLive>("StreamLive"),
    {"Protocol",
     [](const J& job, TAnStream& s, QByteArrayView k) { s.WriteInteger(k, job.Protocol); },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         if (const int code = s.ReadInteger(k, job.Protocol); isKnownProtocol(code))
             job.SetProtocol(code);
     },
     nullptr},
    flag<&J::Deleted>("Deleted", kAssigned),
    optionalDate<&J::DeletedTime>("DeletedTime"),
    // A key older versions skip; written only for a download that has a limit of its own.
    {"SpeedLimit",
     [](const J& job, TAnStream& s, QByteArrayView k) {
         if (job.SpeedLimit > 0) s.WriteInt64(k, job.SpeedLimit);
     },
     [](J& job, const TAnStream& s, QByteArrayView k, const TDataRec&) {
         job.SpeedLimit = std::max<qint64>(s.ReadInt64(k, 0), 0);
     },
     &copyMember<&J::SpeedLimit>, kAssigned},

    // Run-time state that Assign copies with the saved fields.
    copiedOnly<&J::LastContentType>(),
    copiedOnly<&J::LastHttpStatus>(),
    copiedOnly<&J::StatusKind>(),
    copiedOnly<&J::NotResumable>(),
    copiedOnly<&J::CustomCookie>(),
    {nullptr, nullptr, nullptr,
     // What was read only while no connection of this job is counting.
     [](J& to, const J& from) { if (to.HTTPWrk == 0) to.BytesRead = from.BytesRead; },
     kWithProgress},
};
// clang-format on

// Runs `step` over the fields, those that must come last after the others.
template <typename Step>
void inOrder(Step step) {
    for (const bool late : {false, true})
        for (const JobField& field : kFields)
            if (bool(field.flags & kAfterOthers) == late) step(field);
}

}  // namespace

std::span<const JobField> jobFields() {
    return kFields;
}

void TDClass::Save(TAnStream& stream) const {
    for (const JobField& field : kFields)
        if (field.key && field.save) field.save(*this, stream, field.key);
}

void TDClass::Load(TAnStream& stream) {
    const std::optional<int> id = stream.ReadIntegerStrict("UniID");
    if (!id) {
        stream.RejectObject(stream.Has("UniID") ? QStringLiteral("UniID is not a number")
                                                : QStringLiteral("UniID is missing"));
        return;
    }
    UniID = *id;
    const auto settings = CurrentSettings();
    inOrder([&](const JobField& field) {
        if (field.key && field.load) field.load(*this, stream, field.key, *settings);
    });
}

void TDClass::Assign(const TDClass& source, bool withProgress) {
    const quint8 wanted = withProgress ? kAssigned | kWithProgress : kAssigned;
    inOrder([&](const JobField& field) {
        if (field.copy && (field.flags & wanted)) field.copy(*this, source);
    });
}

}  // namespace vantrel
