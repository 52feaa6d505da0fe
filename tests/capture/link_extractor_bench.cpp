// Times the link extractor on generated pages (not a test: run it by hand and compare the
// figures of one run). For each page: its size, the median of 7 runs, and the time per MB,
// in CPU time of the thread, so that other work on a shared machine counts as little as it
// can.
//     link_extractor_bench

#include <QString>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "capture/link_extractor.h"

namespace {

QString repeated(const QString& piece, qsizetype bytes) {
    QString text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

QString indexPage(qsizetype bytes) {
    QString text;
    text.reserve(bytes + 200);
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("<tr><td><a href=\"files/release-%1.tar.gz?x=1&amp;y=2\"><b>Release</b> %1</a></td>"
                               "<td>14-Dec-2026 09:12</td><td>2.3 M</td><td><img src=\"i/%2.png\" alt=\"icon\"></td></tr>\n")
                    .arg(i)
                    .arg(i % 50);
    return text;
}

void run(const char* name, const QString& page) {
    std::vector<double> times;
    qsizetype links = 0;
    const auto cpuMs = [] {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    for (int i = 0; i < 7; ++i) {
        const double start = cpuMs();
        links = vantrel::extractLinks(page, QStringLiteral("http://host/dir/page.html")).size();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    const double mb = double(page.size()) / 1e6;
    std::printf("%-34s %7.2f MB %9.1f ms %8.1f ms/MB %8lld links\n", name, mb, times[3], times[3] / mb,
                static_cast<long long>(links));
}

}  // namespace

int main() {
    run("index page", indexPage(1'000'000));
    run("index page", indexPage(10'000'000));
    run("<a href=x> without </a>", repeated(QStringLiteral("<a href=x>"), 200'000 * 10));
    run("<a href=xN> without </a>, distinct", [] {
        QString text;
        for (int i = 0; i < 200'000; ++i)
            text += QStringLiteral("<a href=x%1>").arg(i);
        return text;
    }());
    run("src= without >", repeated(QStringLiteral(" src=y"), 200'000));
    run("plain text of addresses", repeated(QStringLiteral("see http://h/a.zip and "), 10'000'000 / 23));
    return 0;
}
