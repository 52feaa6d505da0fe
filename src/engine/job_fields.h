#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <span>

namespace vantrel {

class TAnStream;
class TDClass;
struct TDataRec;

// One field of a download job as the download list (TDClass::Save and Load) and Assign see
// it. A field is added to the job in one place: its line in the table of job_record.cpp,
// which gives its key, how it is written and read back, and whether Assign copies it.
struct JobField {
    enum Flag : quint8 {
        kAssigned = 1,      // Assign copies it
        kWithProgress = 2,  // Assign copies it only when asked for the progress too
        kAfterOthers = 4,   // read and copied after every other field (a setter that
                            // overrides another field's value, as a schedule its priority)
    };
    using Save = void (*)(const TDClass& job, TAnStream& stream, QByteArrayView key);
    using Load = void (*)(TDClass& job, const TAnStream& stream, QByteArrayView key,
                          const TDataRec& settings);
    using Copy = void (*)(TDClass& to, const TDClass& from);

    const char* key;  // in the list file; nullptr: run-time state that only Assign copies
    Save save;        // nullptr: never written
    Load load;        // nullptr: never read (or read before the others, as UniID)
    Copy copy;        // nullptr: Assign leaves it alone
    quint8 flags = 0;
};

// The fields in the order the list file holds them.
std::span<const JobField> jobFields();

}  // namespace vantrel
