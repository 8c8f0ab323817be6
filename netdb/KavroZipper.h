#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

KAVRO_EXCEPTION(EKavroZipper, Exception)

// What the zipper shows while it works: the percentage written so far, and its report line by
// line (a line may hold line feeds); either may be left empty. The zip forms show them in a
// progress bar and a memo.
struct TZipperView {
  std::function<void(int percent)> Progress;
  std::function<void(const QString &lines)> Message;
};

// Every archive of the program goes through one zipper: files are queued, the archive is
// written and verified once at Save, and what went wrong is kept in a log file beside the
// archive (its name with ".log"). The archive is written at close, so a file that cannot be
// read then fails the whole archive and no part of it is left behind.
class TKavroZipper {
public:
  // Lets the owner replace the message of a failed or successful save.
  using TMessageEvent = std::function<void(QString &message)>;

  // Raises EKavroZipper when the archive's folder does not exist or the archive cannot be
  // prepared. Without stripPaths files keep their folders, stored relative to the root.
  TKavroZipper(const QString &zipFileName, bool showErrors, TZipperView view, bool stripPaths);
  ~TKavroZipper();
  TKavroZipper(const TKavroZipper &) = delete;
  TKavroZipper &operator=(const TKavroZipper &) = delete;

  bool CheckFilesExist = true;
  TMessageEvent OnFailureMessageRequired;
  TMessageEvent OnSuccessMessageRequired;
  bool ShowErrors;
  // One line per item the archive could not take: name, process, libzip's error, the
  // system's error.
  QStringList FailedItems;
  int FilesAdded = 0;
  // Files that belong in the archive but could not be handed to it: any fails the save, and
  // the log lists them.
  QStringList FailedFiles;

  const QString &ZipFileName() const { return FZipFileName; }
  QString GetLogFileName() const;

  void AddFile(const QString &fileName);
  void AddFiles(const QStringList &fileNames);
  // True when the archive was written and holds every file handed over.
  bool Save();
  bool ZipFiles(const QStringList &fileNames);
  bool VerifyArchive() const;
  void AddMessage(const QString &text);
  [[noreturn]] void RaiseError(const QString &text);

  // The name a file is stored under.
  QString EntryName(const QString &fileName) const;

private:
  struct TArchive;
  void PrepareArchive();
  void Progress(double done);
  void WriteLog(const QString &closeError);
  // The lines of the log file, to the view's report.
  void AddLogLines();

  QString FZipFileName;
  TZipperView FView;
  bool FStripPaths;
  int FLastPercent = 0;
  QStringList FQueued;
  QStringList FLog;
  std::unique_ptr<TArchive> FArchive;
};

// True when every listed file can be read while others are kept from writing it (a table
// opened exclusively elsewhere cannot); otherwise false with each failing name after a line
// break in names. An empty list gives false.
bool ListUnopenableFiles(const QStringList &fileNames, QString &names);
// The same with the existence of each file as the test.
bool ListMissingFiles(const QStringList &fileNames, QString &names);
// The current time as yyyymmddhhnnss, which names archives and their scratch folders.
QString MakeTimeStampSuffix();
// Appends a titled copy of the list to an existing text file.
void AppendTitledList(const QString &textFile, const QStringList &list, const QString &title);
