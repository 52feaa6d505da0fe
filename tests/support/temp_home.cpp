#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantrel::test {

namespace {

const char* const kVariables[7] = {"HOME",
                                   "XDG_CONFIG_HOME",
                                   "XDG_DATA_HOME",
                                   "XDG_CACHE_HOME",
                                   "XDG_RUNTIME_DIR",
                                   "XDG_CONFIG_DIRS",
                                   "XDG_DOWNLOAD_DIR"};

}  // namespace

TempHome::TempHome() {
    for (int i = 0; i < 7; ++i)
        saved_[i] = qgetenv(kVariables[i]);
    const QString base = dir_.path();
    QDir().mkpath(base + "/runtime");
    QFile::setPermissions(base + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(base));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/runtime"));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + "/etc-xdg"));
    qputenv("XDG_DOWNLOAD_DIR", QFile::encodeName(base + "/Downloads"));
}

TempHome::~TempHome() {
    for (int i = 0; i < 7; ++i) {
        if (saved_[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], saved_[i]);
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

}  // namespace vantrel::test
