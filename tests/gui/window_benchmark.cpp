// Benchmark, not a test: how long the program takes to load a list of 10,000 downloads and
// show it in the main window for the first time. Prints the median of the runs.
//   window_benchmark [jobs] [runs]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

#include "gui/job_list_model.h"
#include "window_fixture.h"

using namespace vantrel;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    std::vector<qint64> load, built, shown;
    for (int run = 0; run < runs; ++run) {
        test::TempHome home;
        {
            // The list to load: written by the program itself.
            test::WindowFixture writer;
            for (int i = 0; i < jobs; ++i)
                writer.addJob(QStringLiteral("file-%1.iso").arg(i), 700'000'000 + i, i * 1000);
            writer.core.downloads().saveList();
            QDir().mkpath(home.path() + "/data/Corvano/Vantrel");
            QFile::copy(writer.home.dataHome() + "/Corvano/Vantrel/Vantrel.dat",
                        home.path() + "/data/Corvano/Vantrel/Vantrel.dat");
        }
        test::writeFile(home.configHome() + "/Corvano/Vantrel.conf",
                        "[General]\nViewSplashScreen=FALSE\n");
        WidgetUserInterface ui;
        AppController core(ui);
        ManualTicker ticker;
        QElapsedTimer clock;
        clock.start();
        QString error;
        core.start(CommandLine::parse({}, home.path()), &error, &MainWindow::recordInSettings);
        load.push_back(clock.elapsed());
        MainWindow window(core, ticker);
        window.resize(1200, 800);
        window.list().setCurrentIndex(window.list().model()->index(0, 0));
        window.list().scrollTo(window.list().model()->index(0, 0));
        built.push_back(clock.elapsed());
        window.show();
        const QImage first = window.grab().toImage();  // the first picture on the screen
        shown.push_back(clock.elapsed());
        if (first.isNull()) std::fputs("no picture\n", stderr);
        if (window.model().rowCount() != jobs)
            std::fprintf(stderr, "rows: %d\n", window.model().rowCount());
    }
    auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "%d jobs, %d runs, median ms: list loaded %lld, window built %lld, first shown %lld\n",
        jobs, runs, static_cast<long long>(median(load)), static_cast<long long>(median(built)),
        static_cast<long long>(median(shown)));
    return 0;
}
