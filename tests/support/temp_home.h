#pragma once

#include <QString>
#include <QTemporaryDir>
#include <list>

#include "support/scoped_environment.h"

namespace vantrel::test {

// Points HOME and the XDG folders (config, data, cache, runtime) at a fresh temporary folder
// for the lifetime of the object, so a test never sees or touches the real user's files.
class TempHome {
public:
    TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The temporary folder, without a trailing "/".
    QString path() const { return dir_.path(); }
    QString configHome() const { return path() + "/config"; }
    QString dataHome() const { return path() + "/data"; }
    QString runtimeDir() const { return path() + "/runtime"; }

private:
    QTemporaryDir dir_;
    std::list<ScopedEnvironment> environment_;
};

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes a whole file, creating its folder; false when it cannot.
bool writeWholeFile(const QString& path, const QByteArray& contents);
// The same for a file the test needs: fails the test when it cannot be written.
void writeFile(const QString& path, const QByteArray& contents);
// The permission bits (07777) of a file or folder; -1 when it does not exist.
int modeOf(const QString& path);

}  // namespace vantrel::test
