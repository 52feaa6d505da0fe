/*
 * Tests a download job and the job list that counts waiting jobs. The job tests cover how the
 * current address picks an alternate, and how the scheme sets the protocol code, the connection
 * name prefix and the work file extension. They also cover how a schedule overrides priority, what
 * Assign copies, and which status caption each state gets. The eligibility tests add jobs to a
 * TPrjItems and check that the list's count always matches each job's own flag, through removal
 * and destruction. The last test shows that a run whose connection cannot open ends inside Start.
 */
#include "engine/download_job.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/message_table.h"
#include "engine/job_list.h"
#include "protocols/protocol.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// The alternate list keeps one copy of each address. SelectAlternate adds an address that is not
// yet listed and points AlternateIndex at it, so mirror2 lands at index 1. An index past the end,
// such as 5 with two entries, falls back to the main address.
TEST(DownloadJob, CurrentAddressIsTheSelectedAlternateOnlyWhenTheIndexIsInside) {
    TDClass job;
    job.SetURL("http://main/f");
    EXPECT_EQ(job.CurrentURL(), "http://main/f");
    job.AddAlternate("http://mirror1/f");
    job.AddAlternate("http://mirror1/f");  // present already
    job.SelectAlternate("http://mirror2/f");
    EXPECT_EQ(job.AlternateURLs, QStringList({"http://mirror1/f", "http://mirror2/f"}));
    EXPECT_EQ(job.CurrentURL(), "http://mirror2/f");
    job.AlternateIndex = 5;
    EXPECT_EQ(job.CurrentURL(), "http://main/f");

    job.SetURL("http://main/f");  // the same address keeps the alternates
    EXPECT_EQ(job.AlternateURLs.size(), 2);
    // Only a different address clears the alternates.
    job.SetURL("http://other/f");
    EXPECT_TRUE(job.AlternateURLs.isEmpty());
}

TEST(DownloadJob, ProtocolAndConnectionPrefixFollowTheScheme) {
    const struct {
        const char* address;
        int protocol;
        const char* prefix;
        bool workFile;
    } cases[] = {
        {"HTTP://h/f", kHTTP, "HTTP", true},  {"https://h/f", kHTTPS, "HTTPS", true},
        {"ftp://h/f", kFTP, "FTP", true},     {"mms://h/f", kMMS, "MMS", false},
        {"mmst://h/f", kMMST, "MMST", false}, {"rtsp://h/f", kRTSP, "RTSP", false},
        {"pnm://h/f", kPNM, "PNM", false},    {"file:///tmp/f", kFILE, "FILE", true},
    };
    for (const auto& c : cases) {
        TDClass job;
        job.SetURL(c.address);
        job.UpdateProtocol();
        EXPECT_EQ(job.Protocol, c.protocol) << c.address;
        EXPECT_EQ(job.NamePrefix(), c.prefix) << c.address;
        EXPECT_EQ(!job.WorkFileExtension.isEmpty(), c.workFile) << c.address;
    }
    // An unknown scheme keeps the old code; so does "bttp", which only older lists name.
    for (const char* unknown : {"gopher://h/f", "bttp://h/f", "ftp:/h/f"}) {
        // Each job is made FTP first, so a failed update can be seen to keep that code. "ftp:/h/f"
        // has a single slash and is not taken as FTP.
        TDClass job;
        job.SetURL("ftp://h/f");
        job.UpdateProtocol();
        job.SetURL(unknown);
        job.UpdateProtocol();
        EXPECT_EQ(job.Protocol, kFTP) << unknown;
        EXPECT_EQ(job.NamePrefix(), "FTP") << unknown;
    }
    // A loaded BTTP job names its connections as HTTP ones, as its index does.
    TDClass job;
    // The code is set directly, as a loaded job gets it. The "bttp" address alone would not change
    // the protocol, so kBTTP survives UpdateProtocol here.
    job.SetProtocol(kBTTP);
    job.SetURL("bttp://h/f");
    job.UpdateProtocol();
    EXPECT_EQ(job.Protocol, kBTTP);
    EXPECT_EQ(job.NamePrefix(), "HTTP");
}

// While the schedule is on, the priority 3 set before it is hidden and Priority::kScheduled is
// reported. Assign carries the schedule even without progress, so the copy reports the same.
TEST(DownloadJob, AScheduleAlwaysForcesPriorityFive) {
    TDClass source;
    source.SetPriority(3);
    source.SetSchedule(true);
    EXPECT_EQ(source.DownloadPriority(), Priority::kScheduled);
    TDClass copy;
    copy.Assign(source, false);
    EXPECT_TRUE(copy.Schedule());
    EXPECT_EQ(copy.DownloadPriority(), Priority::kScheduled);
}

// With false, Assign takes descriptive fields such as FName but leaves FileLength at its default
// of -1. With true it also copies FileLength, BytesRead and Completed.
TEST(DownloadJob, AssignCopiesProgressOnlyWhenAsked) {
    TDClass source;
    source.FileLength = 1000;
    source.BytesRead = 400;
    source.Completed = true;
    source.FName = "a.zip";
    TDClass plain, withProgress;
    plain.Assign(source, false);
    withProgress.Assign(source, true);
    EXPECT_EQ(plain.FName, "a.zip");
    EXPECT_EQ(plain.FileLength, -1);
    EXPECT_EQ(withProgress.FileLength, 1000);
    EXPECT_EQ(withProgress.BytesRead, 400);
    EXPECT_TRUE(withProgress.Completed);
}

// The queue counts a listed job as waiting unless one of the rules excludes it.
TEST(JobEligibility, FollowsTheRulesAndKeepsTheListCount) {
    // Each case starts from a default job, applies one change and lists the job. Removing it must
    // clear both the job's flag and the list's count, whatever the rules said.
    const struct {
        const char* name;
        std::function<void(TDClass&)> change;
        bool eligible;
    } cases[] = {
        {"fresh job", [](TDClass&) {}, true},
        {"do not load", [](TDClass& j) { j.SetPriority(0); }, false},
        {"priority 5", [](TDClass& j) { j.SetPriority(5); }, false},
        {"scheduled", [](TDClass& j) { j.SetSchedule(true); }, false},
        {"working", [](TDClass& j) { j.HTTPWrk = 1; }, false},
        {"completed, priority 2", [](TDClass& j) { j.Completed = true; }, false},
        {"completed, priority 3",
         [](TDClass& j) {
             // A completed job waits again once raised to priority 3, while at the default
             // priority it does not.
             j.Completed = true;
             j.SetPriority(3);
         },
         true},
        {"ended", [](TDClass& j) { j.StatusKind = JobStatus::kEnded; }, false},
        {"stopped by the user", [](TDClass& j) { j.StatusKind = JobStatus::kUserStopped; }, false},
        {"stopped by an error", [](TDClass& j) { j.StatusKind = JobStatus::kErrorStopped; }, false},
        {"deleted, priority 4",
         [](TDClass& j) {
             // Deletion excludes the job even at a priority that would otherwise let it wait.
             j.Deleted = true;
             j.SetPriority(4);
         },
         false},
    };
    for (const auto& c : cases) {
        TPrjItems list;
        TDClass job;
        c.change(job);
        list.Add(&job);
        EXPECT_EQ(job.Eligible(), c.eligible) << c.name;
        EXPECT_EQ(list.EligibleCount(), c.eligible ? 1 : 0) << c.name;
        list.Remove(&job);
        EXPECT_FALSE(job.Eligible()) << c.name;
        EXPECT_EQ(list.EligibleCount(), 0) << c.name;
    }
}

TEST(JobEligibility, OnlyListedJobsCountAndReasonsOverrideTheRules) {
    TPrjItems list;
    TDClass a, b;
    // UpdateEligible returns the new state; an unlisted job is never eligible, whatever its
    // fields.
    EXPECT_FALSE(a.UpdateEligible());  // not listed
    list.Add(&a);
    // Insert at 0 puts b ahead of a, so a moves to index 1.
    list.Insert(0, &b);
    EXPECT_EQ(list.EligibleCount(), 2);
    EXPECT_EQ(list.IndexOf(&a), 1);

    // No explicit update call is needed: SetPriority itself makes the list drop a from its count.
    a.SetPriority(0);  // a change of priority recomputes
    EXPECT_EQ(list.EligibleCount(), 1);
    // Reasons are kept as bits on the job. kForce counts a job that the rules exclude, and setting
    // it twice counts once. kRemove takes b out although b passes every rule.
    a.UpdateEligible(EligibleReason::kForce);
    EXPECT_EQ(list.EligibleCount(), 2);
    a.UpdateEligible(EligibleReason::kForce);  // the same bit counts once
    EXPECT_EQ(list.EligibleCount(), 2);
    b.UpdateEligible(EligibleReason::kRemove);
    EXPECT_EQ(list.EligibleCount(), 1);
}

// Destroying a listed job unlists it, so Count and EligibleCount fall to 0 with no Remove call.
TEST(JobEligibility, ADestroyedJobLeavesItsListAndCount) {
    TPrjItems list;
    auto* job = new TDClass;
    list.Add(job);
    ASSERT_EQ(list.EligibleCount(), 1);
    delete job;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.EligibleCount(), 0);
}

// A schedule outranks completion for an idle job. Pending writes make an ended job show what a
// running one shows. Paused changes the caption only for a completed ended job or a user stop. The
// unnamed codes 4 and 6 give the captions of a completed idle job and an unfinished ended job.
TEST(JobStatusCaption, ShowsTheStateAsTheListDoes) {
    const struct {
        int status;
        bool schedule, completed, paused;
        int pendingWrites;
        int message;
    } cases[] = {
        {JobStatus::kIdle, false, false, false, 0, 15},
        {JobStatus::kIdle, true, true, false, 0, 9},
        {JobStatus::kIdle, false, true, false, 0, 12},
        {JobStatus::kRunning, false, false, false, 0, 14},
        {JobStatus::kEnded, false, true, true, 0, 11},
        {JobStatus::kEnded, false, true, false, 0, 12},
        {JobStatus::kEnded, false, false, false, 0, 13},
        {JobStatus::kEnded, false, false, false, 3, 14},
        {JobStatus::kUserStopped, false, false, true, 0, 11},
        {JobStatus::kUserStopped, false, false, false, 0, 10},
        {JobStatus::kErrorStopped, false, false, true, 0, 10},
        {JobStatus::kTesting, false, false, false, 0, 8},
        {4, false, true, false, 0, 12},
        {6, false, false, false, 0, 13},
    };
    for (const auto& c : cases) {
        TDClass job;
        job.StatusKind = c.status;
        job.SetSchedule(c.schedule);
        job.Completed = c.completed;
        job.Paused = c.paused;
        job.PendingWrites = c.pendingWrites;
        // Captions are compared with the message table text, so a reworded message does not break
        // the test.
        EXPECT_EQ(job.StatusCaption(), Msg(c.message)) << "status " << c.status;
    }
}

// A connection that cannot start ends the run inside Start: OnStop once, never OnStart.
TEST(DownloadJobRun, AStartThatOpensNoConnectionEndsTheRunAtOnce) {
    // TempHome gives a throwaway home. Start builds the missing folder chain before it fails to
    // open a connection.
    test::TempHome home;
    TDClass job;
    job.SetURL("rtsp://host/f");  // no connection speaks this yet
    job.FFolder = home.path() + "/new/folder/";
    job.FName = "f.zip";
    // The spies must exist before Start, since the whole run, including OnStop, happens inside
    // that call.
    QSignalSpy started(&job, &TDClass::OnStart);
    QSignalSpy stopped(&job, &TDClass::OnStop);
    QSignalSpy logged(&job, &TDClass::OnLog);
    job.Start();
    EXPECT_TRUE(QFileInfo(job.FFolder).isDir());
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(job.StatusKind, JobStatus::kEnded);
    EXPECT_FALSE(job.Running());
    EXPECT_EQ(job.HTTPWrk, 0);
    // AutoStart stays set although the run has already ended.
    EXPECT_TRUE(job.AutoStart);
    // The second log entry carries the connection name, the "RTSP" prefix followed by 0, plus a
    // code and a text that starts with the file name.
    ASSERT_GE(logged.count(), 2);
    EXPECT_EQ(logged.at(1).at(1).toString(), "RTSP0");
    EXPECT_EQ(logged.at(1).at(4).toInt(), 54);
    EXPECT_EQ(logged.at(1).at(5).toString(), "f.zip: " + Msg(275));

    job.Stop();  // not running: nothing to stop, no second OnStop
    EXPECT_EQ(stopped.count(), 1);
}

}  // namespace
}  // namespace vantrel
