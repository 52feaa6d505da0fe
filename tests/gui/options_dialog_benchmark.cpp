// Benchmark, not a test: how long "Options..." takes from the command to a painted dialog
// (built, filled from the settings, laid out and shown). Prints the median and the slowest.
//   options_dialog_benchmark [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/settings_record.h"
#include "gui/options_dialog.h"

using namespace vantrel;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    std::vector<double> shown;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        TdlgOptions dialog(CurrentSettings());
        dialog.open();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
        dialog.grab();  // one full paint
        shown.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        dialog.reject();
        QApplication::processEvents();
    }
    std::sort(shown.begin(), shown.end());
    std::printf("options dialog shown: median %.1f ms, slowest %.1f ms (%d runs, %s)\n",
                shown[shown.size() / 2], shown.back(), runs,
                qPrintable(QGuiApplication::platformName()));
    return 0;
}
