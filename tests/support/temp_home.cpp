/*
 * Points HOME and the XDG variables into a temporary folder and offers small file helpers for
 * tests. The constructor creates one ScopedEnvironment per variable. Because environment_ is
 * declared after dir_, the variables are restored before QTemporaryDir removes the folder.
 */
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantrel::test {

TempHome::TempHome() {
    const QString base = dir_.path();
    QDir().mkpath(base + "/runtime");
    // XDG_RUNTIME_DIR must be owned by the user with mode 0700. Only this folder is created here;
    // the others are left for the code under test to make.
    QFile::setPermissions(base + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* variable;
        const char* folder;
    } kFolders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/runtime"},
        {"XDG_CONFIG_DIRS", "/etc-xdg"},
    };
    // HOME gets the base itself through the empty suffix. std::list keeps each ScopedEnvironment,
    // which cannot be copied or moved, in place as elements are added.
    for (const auto& f : kFolders)
        environment_.emplace_back(f.variable, QFile::encodeName(base + f.folder));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeWholeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(contents) == contents.size();
}

void writeFile(const QString& path, const QByteArray& contents) {
    ASSERT_TRUE(writeWholeFile(path, contents)) << path.toStdString();
}

int modeOf(const QString& path) {
    struct stat st {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a folder with mode 0700 gives 448.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace vantrel::test
