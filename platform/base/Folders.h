#pragma once

#include <QString>

// Where the installation keeps its files on this machine. Each folder can be moved by an
// environment variable, which is how tests run in a folder of their own:
//   KAVRO_DATA_DIR   installation data (configuration database, templates, machine hive);
//                    default $XDG_DATA_HOME/kavro
//   KAVRO_CONFIG_DIR user settings (user hive, form-state INI files);
//                    default $XDG_CONFIG_HOME/kavro
//   KAVRO_WORK_DIR   private work files of the user; default $TMPDIR/kavro-<uid>
// The folders are returned without a trailing separator and are not created.
namespace Folders {
QString InstallDataFolder();
QString UserConfigFolder();
QString UserWorkFolder();
// The folder of the running program file (libraries and engines sit beside it).
QString ProgramFolder();
// Creates a folder private to the user (mode 0700). An existing folder is accepted only
// when it is a real folder (not a link) owned by the user with no access for others;
// anything else raises an Exception naming the folder.
void EnsurePrivateFolder(const QString &path);
} // namespace Folders
