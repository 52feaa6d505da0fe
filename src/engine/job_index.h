#pragma once

#include <QString>

#include "engine/index_file.h"
#include "engine/index_sections.h"

namespace vantrel {

class TDClass;

// The index a job's unfinished download left: embedded at the end of its work file, or, for
// work files that carry none, the separate index file of older versions. Read when the job
// resumes and when the download list is loaded.
struct JobIndex {
    bool found = false;
    bool external = false;  // from the separate index file
    QString problem;        // why an index that exists was not taken
    TIndFile index;
    IndexSections sections;
    qint64 size = -1;

    // Reads the index of `job`'s work file. On the machine that wrote it, what the index
    // says was written to the file counts as received; after a restart of the machine only
    // what reached the disk does.
    static JobIndex read(const TDClass& job);

    bool canResume() const;
    qint64 uniId(qint64 absent) const;

    // Gives the job what the index knows: its size and resume flags, block size, elapsed
    // time, and the referer, cookie and login when the job has none (older indexes kept the
    // login in the clear; it moves to the job, whose list file keeps it secret).
    void applyTo(TDClass& job) const;
};

}  // namespace vantrel
