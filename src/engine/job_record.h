#pragma once

#include <QString>

namespace vantrel {

class TAnStream;
class TDClass;
struct TDataRec;

// The keys under which a download job is saved in the record stream, and how each reads back.
// The password is not among them: it lives in the secret store (see DownloadListFile), and
// the key "Password" of older files is only read, so their secrets can move there.
class JobRecord {
public:
    // What a job takes from the settings when its record leaves a key out.
    struct LoadContext {
        QString defaultFolder;            // for a job without a target folder; ends with "/"
        bool completedWhenAbsent = true;  // the negation of the setting Clear

        static LoadContext fromSettings(const TDataRec& settings);
    };

    // Reads the job's keys from the stream's current object. An identifier that is missing or
    // not a number makes the stream reject the record.
    static void load(TDClass& job, TAnStream& stream, const LoadContext& context);
    static void save(const TDClass& job, TAnStream& stream);
};

}  // namespace vantrel
