// Test tool: saves what an X display shows, as a PNG, the way a person would see it.
//   screen_grab <out.png>       (DISPLAY names the display)
// Prints the share of pixels that are pure black, so that a window left unpainted shows.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: screen_grab <out.png>\n", stderr);
        return 2;
    }
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]))) return 1;
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0) ++black;
    std::printf("%.4f\n", static_cast<double>(black) / (image.width() * image.height()));
    return 0;
}
