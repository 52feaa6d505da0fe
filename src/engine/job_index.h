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
    // False when the index is another download's: with numbered names (OverwriteMode 2) a job
    // never takes over the work file of another job of the same name.
    bool belongsTo(const TDClass& job) const;

    // Gives the job what the index knows: its size and resume flags, block size, elapsed
    // time, the referer, cookie and login when the job has none (older indexes kept the
    // login in the clear; it moves to the job, whose list file keeps it secret), and what
    // it has received (`received`, and BytesRead).
    void applyTo(TDClass& job, TMapClass& received) const;

    // Writes the FILE section that describes `job`, read back by read() and applyTo();
    // `tasks` is the number of connection sections that follow it.
    static void writeJob(TIndFile& index, const TDClass& job, qint64 tasks);
};

}  // namespace vantrel
