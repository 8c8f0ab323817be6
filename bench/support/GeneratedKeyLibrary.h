#pragma once

// A generated library "Gen" of at least N keys in a temporary folder of its own: the fixture
// library of the tests (one key of every kind and case the library export tells apart, curves,
// transformers, protection devices, multi-stage devices and a breaker among them) repeated under
// new names, with the installation's folders, catalogue and templates set up around it.
#include "foundation/KavroFolders.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "interchange/export/ExportLibKeyList.h"
#include "platform/base/Folders.h"
#include "platform/tables/Table.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/LibraryKeyKinds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct TGeneratedKeyLibrary {
  QTemporaryDir Dir;
  TExport_LibKeyList Keys;

  explicit TGeneratedKeyLibrary(int count) {
    const Folders::TNames names = KavroFolderNames();
    for (const char *variable : {names.DataVariable, names.ConfigVariable, names.WorkVariable}) {
      QDir().mkpath(Dir.path() + "/" + variable);
      QFile::setPermissions(Dir.path() + "/" + variable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      qputenv(variable, (Dir.path() + "/" + variable).toLocal8Bit());
    }
    InstallMessageCatalogue();
    MarkProgramInstalledIn(Dir.path() + "/kavro");
    WriteLibraryTemplates(Dir.path() + "/templates");
    ProgramSettings.TemplateFolder = Dir.path() + "/templates/";
    QDir().mkpath(Folder());
    CreateLibraryDatabase("Gen", Folder(), "Generated keys", 13.0);
    TLibraryKeyRows rows(TDatabase(Folder()), "Gen");
    // Written in one transaction: a commit for each row would take longer than the work timed.
    rows.Tables.Keys.SetCachedUpdates(true);
    rows.Tables.Data.SetCachedUpdates(true);
    int id = 2;
    for (int copy = 0; id - 2 < count; ++copy)
      id = AddEveryKeyKind(rows, QString::number(copy), id);
    ApplyUpdates({&rows.Tables.Keys, &rows.Tables.Data});
    Keys = rows.Keys;
  }
  QString Folder() const { return Dir.path() + "/lib"; }
};
