#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vantrel::test {

// Points HOME and the XDG folders (config, data, cache, runtime) at a fresh temporary folder
// for the lifetime of the object, so a test never sees or touches the real user's files.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The temporary folder, without a trailing "/".
    QString path() const { return dir_.path(); }
    QString configHome() const { return path() + "/config"; }
    QString dataHome() const { return path() + "/data"; }
    QString runtimeDir() const { return path() + "/runtime"; }

private:
    QTemporaryDir dir_;
    QByteArray saved_[7];
};

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes a whole file, creating its folder; fails the test when it cannot.
void writeFile(const QString& path, const QByteArray& contents);

}  // namespace vantrel::test
