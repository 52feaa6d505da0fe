/*
 * Runs the history export from the command line. It loads the user's settings, sets the language
 * for the column titles and takes the stored export options. It overrides only the format, and
 * only when the target's extension names one. Then it exports history.dat from the data folder.
 */
#include "shell/history_export_command.h"

#include "common/settings_record.h"
#include "organise/history_export.h"
#include "shell/startup_language.h"
#include "shell/user_settings.h"

namespace vantrel {

bool ExportHistoryCommand(const QString& path, QString* error) {
    UserSettings settings;
    if (!settings.load({}, error)) return false;
    // The column titles follow the user's language.
    LoadStartupLanguage(settings.store());
    const auto record = CurrentSettings();
    HistoryExport::Options options = HistoryExport::Options::fromSettings(*record);
    // The match ignores case: "Report.HTML" selects kHTML, while "report.txt" keeps the stored
    // format.
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        options.format = HistoryExport::kCSV;
    else if (path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) ||
             path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
        options.format = HistoryExport::kHTML;
    return HistoryExport::exportFile(record->DataFolder + QStringLiteral("history.dat"), path,
                                     options, error);
}

}  // namespace vantrel
