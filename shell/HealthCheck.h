#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TBDEUtil;

// The line that says how a table's file size changed: the reduction in percent of the size
// before, rounded to a whole number; empty when there was no size before to compare with.
QString FileSizeChangeLine(qint64 sizeBefore, qint64 sizeAfter);
// What the backup messages call a database of so many table files.
QString BackupDatabaseKind(int fileCount);

// A health check backs a database's tables up into an archive in the backup folder, then
// verifies and rebuilds a working copy of each table in the private work folder and puts a
// rebuilt copy in place of the table, under its exclusive lock: a table someone has open, or
// a copy that fails, is reported and stays as it was. Everything goes into the memo.
class TFrm_HealthCheck : public QDialog {
public:
  explicit TFrm_HealthCheck(QWidget *parent = nullptr);
  ~TFrm_HealthCheck() override;

  void SetDatabase(const QString &name, const QString &folder);
  const QString &DatabaseName() const { return FDatabaseName; }
  const QString &DatabaseFolder() const { return FDatabaseFolder; }
  int ErrorCount() const { return FErrorCount; }
  const QString &ArchiveName() const { return FArchiveName; }

  QPlainTextEdit *memo_box;
  QProgressBar *Pb_Table;
  QPushButton *print_button;
  QPushButton *test_button;
  QPushButton *close_button;

  virtual void test_buttonClick();
  void print_buttonClick();

protected:
  virtual void RunCheck() = 0;
  // Backs the files up; false, with the error counted, when the backup failed.
  bool Backup(const QStringList &files);
  void TableCheck(const QString &tableFile, const QString &heading);
  void AddLine(const QString &text);
  // A finding that makes the check end with its error message.
  void CountError() { ++FErrorCount; }
  // Where the check's own widgets go, above the memo.
  QWidget *FTop;

private:
  std::unique_ptr<TBDEUtil> FUtil;
  QString FDatabaseName;
  QString FDatabaseFolder;
  int FErrorCount = 0;
  QString FArchiveName;
  int FBackupFileCount = 0;
};

class TFrm_HealthCheckNet : public TFrm_HealthCheck {
public:
  explicit TFrm_HealthCheckNet(QWidget *parent = nullptr);

  QLabel *database_name;
  QProgressBar *Pb_Overall;
  QCheckBox *check_lib;
  // The full base paths of the libraries the database's networks use, while ticked.
  const QStringList &Libraries() const { return FLibraries; }

  void check_libClick();

protected:
  void showEvent(QShowEvent *event) override;
  void RunCheck() override;

private:
  void BuildLibraryList();
  // Writes the elements of the database's networks whose key in the library is deleted or
  // gone; each such library counts as an error.
  void CheckKeysInUse(const QString &library);
  QStringList FLibraries;
};

class TFrm_HealthCheckLib : public TFrm_HealthCheck {
public:
  explicit TFrm_HealthCheckLib(QWidget *parent = nullptr);

  QLineEdit *lib_name_edit_box;
  QPushButton *But_Browse;

  void test_buttonClick() override;
  void But_BrowseClick();
  // The library selector, taking the chosen library without its own check; until the
  // library forms install it, browsing says it is not available.
  static std::function<bool(QString &folder, QString &name)> &SelectLibrary();

protected:
  void showEvent(QShowEvent *event) override;
  void RunCheck() override;
};

enum class THealthCheckKind { Network, Library };
// Shows the health check of the kind on a database modally.
void ShowHealthCheck(THealthCheckKind kind, const QString &name, const QString &folder, QWidget *parent);
