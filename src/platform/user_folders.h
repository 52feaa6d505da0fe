#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// Where this user's files live, following the XDG base-directory rules (so tests and
// portable setups can move everything with XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR). Folder paths end in "/".
namespace UserFolders {

// The per-user settings file: $XDG_CONFIG_HOME/Corvano/Vantrel.conf.
QString settingsFile();

// Machine-wide settings files, most important first: <dir>/Corvano/Vantrel.conf for every
// folder of $XDG_CONFIG_DIRS (default /etc/xdg).
QStringList machineSettingsFiles();

// The default data folder: $XDG_DATA_HOME/Corvano/Vantrel/.
QString defaultDataFolder();

// The user's download folder (XDG_DOWNLOAD_DIR of user-dirs.dirs, else the home folder).
QString downloadsFolder();

// `folder` ending in "/": folder paths are joined to names by plain concatenation.
QString withSlash(const QString& folder);

// The folder of the running program file.
QString programFolder();

// A per-user folder for short-lived files (the instance socket, the program log):
// $XDG_RUNTIME_DIR/vantrel/ when the desktop provides a runtime folder, else
// $XDG_CACHE_HOME/vantrel/. It is created with mode 0700; an empty string means it could
// not be made private, and `error` then says why.
QString privateRuntimeFolder(QString* error = nullptr);

}  // namespace UserFolders

}  // namespace vantrel
