/*
 * Creates, upgrades, lists and deletes network databases kept as sets of eight table files that
 * share a folder and a name. Creation copies one template after another and notes what it has
 * made, so that a failure part way can remove those files again. Upgrading walks a fixed list of
 * columns, while listing recognises a database by its NT file alone. Creation and upgrading catch
 * exceptions and show them to the user; listing and deleting let them through.
 */
#include "netdb/NetworkDatabaseFiles.h"

#include "foundation/KavroGlobal.h"
#include "foundation/KavroInfo.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/base/Exception.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

// The order in which a new database's tables are copied from their templates.
constexpr std::array<TNetworkTableKind, 8> TemplateCopyOrder = {
    TNetworkTableKind::NT, TNetworkTableKind::GR, TNetworkTableKind::ED, TNetworkTableKind::TX,
    TNetworkTableKind::SS, TNetworkTableKind::SR, TNetworkTableKind::ER, TNetworkTableKind::VO};

// Creation and deletion both take their paths from here, so they agree on the files: name Plant
// and kind NT give Plant_NT.DB in the folder.
QString DatabaseTableFile(const QString &folder, const QString &name, TNetworkTableKind kind) {
  return AddTrailingBackslash(folder) + name + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB");
}

// Copies a template, keeping its date; the copy is writable whatever the template was. A copy
// that fails part way leaves no file.
bool CopyTemplate(const QString &source, const QString &target) {
  // QFile::copy refuses a target that exists, and the removal below would then delete that file,
  // so the caller has to rule out an existing target first.
  if (!QFile::copy(source, target)) {
    QFile::remove(target);
    return false;
  }
  QFile copy(target);
  // QFile::copy carries the source's permissions over, so without this a read-only template would
  // give a copy that cannot be opened for writing below.
  copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  // A copy that cannot be opened here loses just the template's date and still counts as made.
  if (copy.open(QIODevice::ReadWrite)) {
    copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    copy.close();
  }
  return true;
}

// The results of the removals are ignored, so a file that is not there causes no failure.
void RemoveFiles(const QStringList &files) {
  for (const QString &file : files) {
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
  }
}

struct TUpgradeColumns {
  const char *Table;
  std::vector<std::pair<const char *, const char *>> Columns;
};

// The columns older versions of the tables lack, table by table in the order they are checked.
const std::vector<TUpgradeColumns> &UpgradeColumns() {
  // Built once, on the first call. The ED table gets 13 columns here: UDFVALUES and INTVAL9 to
  // INTVAL20.
  static const std::vector<TUpgradeColumns> columns = [] {
    std::vector<std::pair<const char *, const char *>> ed = {{"UDFVALUES", "BLOB(0,2)"}};
    static const char *const intvals[] = {"INTVAL9",  "INTVAL10", "INTVAL11", "INTVAL12", "INTVAL13", "INTVAL14",
                                          "INTVAL15", "INTVAL16", "INTVAL17", "INTVAL18", "INTVAL19", "INTVAL20"};
    for (const char *name : intvals)
      ed.emplace_back(name, "INTEGER");
    std::vector<std::pair<const char *, const char *>> tx = {{"ROTATION", "INTEGER"}, {"BGCOLOUR", "INTEGER"}};
    static const char *const textIntvals[] = {"INTVAL1", "INTVAL2", "INTVAL3", "INTVAL4",
                                              "INTVAL5", "INTVAL6", "INTVAL7", "INTVAL8"};
    for (const char *name : textIntvals)
      tx.emplace_back(name, "INTEGER");
    return std::vector<TUpgradeColumns>{
        {"_ED", ed},
        {"_GR",
         {{"ShowDocMarker", "BOOLEAN"},
          {"DocList", "BLOB(0,2)"},
          {"BOOLVAL1", "BOOLEAN"},
          {"ShowWithstandSymbol", "BOOLEAN"},
          {"DocListState", "INTEGER"}}},
        {"_NT", {{"DocList", "BLOB(0,2)"}, {"UserDefinedFields", "BLOB(0,2)"}}},
        {"_SS", {{"SAVERESULTS", "BOOLEAN"}}},
        {"_TX", tx},
        {"_VO",
         {{"GridX", "INTEGER"},
          {"GridY", "INTEGER"},
          {"ResultFontName", "CHARACTER(80)"},
          {"ResultFontSize", "INTEGER"},
          {"ResultFontStyle", "INTEGER"},
          {"INTVAL4", "INTEGER"},
          {"INTVAL5", "INTEGER"},
          {"DefBusThickness", "INTEGER"},
          {"DefBusLength", "INTEGER"}}},
    };
  }();
  return columns;
}

} // namespace

bool CreateNetworkDatabaseFromTemplates(const QString &name, const QString &folder, bool withLibrary) {
  QStringList made;
  int copied = 0;
  try {
    for (TNetworkTableKind kind : TemplateCopyOrder) {
      const QString source = TemplateFolder() + NetworkTemplateFileName(kind);
      const QString target = DatabaseTableFile(folder, name, kind);
      // A table of that name is someone's data: the database is not made over it.
      if (!QFileInfo::exists(source) || QFileInfo::exists(target) || !CopyTemplate(source, target)) {
        RemoveFiles(made);
        // The number is how many tables were copied before the failure: one at ED, third in the
        // order, reports 2.
        ShowErrorMessage(QStringLiteral("Error code %1 copying template files").arg(copied));
        return false;
      }
      made << target;
      ++copied;
    }
    if (withLibrary) {
      const QString base = AddTrailingBackslash(folder) + name;
      // The exception goes to the handler below, which removes the tables just made. The library's
      // files are not in the list yet, so an existing library stays.
      if (LibraryFilesExist(base))
        throw Exception(QStringLiteral("A library named ") + name + QStringLiteral(" exists already"));
      QStringList libraryFiles;
      ListLibraryFiles(libraryFiles, base);
      // Listed before the library is made, so that a failure part way through making it removes
      // its files as well.
      made += libraryFiles;
      CreateLibraryDatabase(name, AddTrailingBackslash(folder), QString(), CurrentDataVersion());
      // A library whose templates could not be copied has told the user why.
      if (!LibraryFilesExist(base)) {
        RemoveFiles(made);
        return false;
      }
    }
    MakeFolderHaveKavroIcon(folder);
    return true;
  } catch (const std::exception &e) {
    RemoveFiles(made);
    ShowAdviseIssueError(QStringLiteral("TDBSelectionForm.CreateDB"), QString(), MessageOf(e));
    return false;
  }
}

bool UpgradeNetworkDatabaseTables(const QString &name, const QString &folder) {
  try {
    // The first table that fails ends the loop; columns already added to the tables before it
    // stay.
    for (const TUpgradeColumns &table : UpgradeColumns()) {
      QStringList names, types;
      for (const auto &[column, type] : table.Columns) {
        names << QLatin1String(column);
        types << QLatin1String(type);
      }
      AddFieldsToTable(folder, name + QLatin1String(table.Table), names, types);
    }
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("FieldsAddedToDatabase"),
                         QStringLiteral("The following error occurred whilst checking database fields"), MessageOf(e));
    return false;
  }
}

QStringList NetworkDatabaseNames(const QString &folder, bool onlyEmpty) {
  QStringList names;
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return names;
  const TDatabase db(folder);
  const QString ending = QStringLiteral("_NT.DB");
  for (const QString &file : db.TableNames(QStringLiteral("*_NT.DB"))) {
    if (onlyEmpty) {
      bool empty = true;
      TTable table(db, file);
      table.SetReadOnly(true);
      table.Open();
      // RECTYPE is the single field asked for, hence values[0]. One row of type 1 is enough to
      // make the database not empty.
      table.ScanIntegers({QStringLiteral("RECTYPE")}, [&empty](qint64, const std::vector<int> &values) {
        if (values[0] == 1)
          empty = false;
      });
      table.Close();
      if (!empty)
        continue;
    }
    // Cuts off the six characters of the ending: Plant_NT.DB becomes Plant.
    names << file.left(file.size() - ending.size());
  }
  return names;
}

void DeleteNetworkDatabaseFiles(const QString &folder, const QString &name) {
  QStringList files;
  for (TNetworkTableKind kind : NetworkTableKinds)
    files << DatabaseTableFile(folder, name, kind);
  RemoveFiles(files);
}
