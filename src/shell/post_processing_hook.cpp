#include "shell/post_processing_hook.h"

#include <QFile>
#include <QPointer>

#include "capture/file_type_filter.h"
#include "capture/post_processing.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"
#include "shell/text_taker.h"

namespace vantrel {

namespace {

// "de" of the language file "vt_de.int".
QString countryOfLanguage(const QString& languageFile) {
    const qsizetype underscore = languageFile.indexOf(u'_');
    if (underscore < 0) return {};
    return languageFile.mid(underscore + 1).section(u'.', 0, 0);
}

}  // namespace

bool PostProcessingHook::operator()(TDClass& job) {
    const auto settings = CurrentSettings();
    // A compressed transfer is still compressed in its work file; completion unpacks it.
    if (settings->DisablePostProcessing || job.controller().compressed()) return false;

    FinishedDownload download;
    download.address = job.CurrentURL();
    download.fileName = job.FName;
    download.bytesRead = job.BytesRead;
    download.contentType = job.LastContentType;
    download.textContent =
        job.LastContentType.contains(QLatin1StringView("text"), Qt::CaseInsensitive) ||
        job.LastContentType.contains(QLatin1StringView("html"), Qt::CaseInsensitive);
    download.languageCountry = countryOfLanguage(settings->CurrentLanguage);
    download.restarts = restarts_.value(job.UniID);
    if (!PostProcessor::examinesFile(download)) return false;

    QFile file(job.WorkFilePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray contents =
        file.read(std::min(job.BytesRead, PostProcessor::kMaxExaminedBytes));
    file.close();

    const FileTypeFilter filter = FileTypeFilter::fromSettings(*settings);
    const PostProcessing result = PostProcessor(filter).postProcess(download, contents);
    switch (result.action) {
        case PostProcessing::Action::kNone:
        case PostProcessing::Action::kAuthenticate:
            return false;
        case PostProcessing::Action::kTakeText:
            taker_.AddFromText(
                result.text,
                {.referer = result.referer, .allSelected = false, .networkOnly = true});
            return false;
        case PostProcessing::Action::kRestart:
            WriteProgramLog(QStringLiteral("Post-processing: fetching ") + result.use);
            job.AlternateURLs = result.alternates;
            job.SelectAlternate(result.use);
            break;
        case PostProcessing::Action::kReloadWithCookie:
            job.CustomCookie = result.cookie;
            break;
    }
    restarts_[job.UniID] = download.restarts + 1;
    startAgain(job);
    return true;
}

void PostProcessingHook::startAgain(TDClass& job) {
    // What was fetched is not the file: the next run starts from nothing.
    QFile::remove(job.WorkFilePath());
    if (!job.IndexFile.isEmpty()) QFile::remove(job.IndexFile);
    job.Completed = false;
    job.FileLength = -1;
    job.FullLength = -1;
    job.BytesRead = 0;
    // The job is still telling that it stopped: it starts again from the event loop.
    QMetaObject::invokeMethod(
        &job,
        [guard = QPointer<TDClass>(&job)] {
            if (guard && !guard->Deleted) guard->Start();
        },
        Qt::QueuedConnection);
}

}  // namespace vantrel
