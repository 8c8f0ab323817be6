/*
 * Builds one zip archive through libzip and reports the outcome to a view and a log file. The
 * constructor clears what an earlier run left and opens the archive, AddFiles checks files and
 * queues them as sources, and Save has libzip read and write them, then reopens the result to
 * count its entries. FilesAdded ties the two ends together: it grows as files are handed over, and
 * the finished archive must match it. Files have to be added between construction and Save,
 * because Save closes or drops the open archive.
 */
#include "netdb/KavroZipper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>
#include <zip.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The one kind of processing this zipper does to an item: adding it.
constexpr int ProcessAdd = 0;

bool CanReadSharing(const QString &fileName) {
  const int handle = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
  if (handle < 0)
    return false;
  // LOCK_NB makes a file locked exclusively elsewhere fail at once instead of waiting. Closing the
  // handle drops the shared lock, so the answer holds only for the moment of the test.
  const bool shared = ::flock(handle, LOCK_SH | LOCK_NB) == 0;
  ::close(handle);
  return shared;
}

// Each failing name is preceded by a line break, so failing "a" and "b" give "\r\na\r\nb", ready
// to follow a message's first line. An exception from the test gives false with the names found so
// far.
bool ListFailing(const QStringList &fileNames, QString &names, const std::function<bool(const QString &)> &passes) {
  names.clear();
  if (fileNames.isEmpty())
    return false;
  try {
    for (const QString &name : fileNames)
      if (!passes(name))
        names += CRLF + name;
  } catch (const std::exception &) {
    return false;
  }
  return names.isEmpty();
}

} // namespace

// The archive being built, and the sources handed to it: each is kept after the archive
// takes it, so that a failed close can say which file failed and why.
struct TKavroZipper::TArchive {
  zip_t *Zip = nullptr;
  std::vector<std::pair<QString, zip_source_t *>> Sources;

  // An archive still open here was never written, and discarding it leaves the disk untouched. The
  // sources are freed separately because each entry holds a reference of its own, taken in
  // AddFiles.
  ~TArchive() {
    if (Zip)
      zip_discard(Zip);
    for (auto &entry : Sources)
      zip_source_free(entry.second);
  }
};

TKavroZipper::TKavroZipper(const QString &zipFileName, bool showErrors, TZipperView view, bool stripPaths)
    : ShowErrors(showErrors), FZipFileName(zipFileName), FView(std::move(view)), FStripPaths(stripPaths) {
  const QString folder = QFileInfo(zipFileName).absolutePath();
  if (!QFileInfo(folder).isDir())
    RaiseError(QStringLiteral("Unable to locate the following directory in which to save the zip file: ") + CRLF +
               folder);
  PrepareArchive();
}

// Defined here, where TArchive is complete, as the unique_ptr needs it to be. A zipper destroyed
// without Save writes no archive.
TKavroZipper::~TKavroZipper() = default;

// Only the last suffix is replaced: "out/net.v2.zip" logs to "out/net.v2.log".
QString TKavroZipper::GetLogFileName() const {
  const QFileInfo info(FZipFileName);
  return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".log");
}

void TKavroZipper::PrepareArchive() {
  try {
    // With the old files gone, an archive that Save finds under this name is not one left from an
    // earlier run.
    QFile::remove(FZipFileName);
    QFile::remove(GetLogFileName());
    auto archive = std::make_unique<TArchive>();
    int error = 0;
    archive->Zip = zip_open(QFile::encodeName(FZipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive->Zip) {
      zip_error_t e;
      zip_error_init_with_code(&e, error);
      const QString text = QString::fromUtf8(zip_error_strerror(&e));
      zip_error_fini(&e);
      throw EKavroZipper(text);
    }
    // The callback keeps a bare pointer to this zipper, which is neither copied nor moved and owns
    // the archive, so the pointer lasts as long as the archive does.
    zip_register_progress_callback_with_state(
        archive->Zip, 0.01, [](zip_t *, double done, void *self) { static_cast<TKavroZipper *>(self)->Progress(done); },
        nullptr, this);
    FArchive = std::move(archive);
  } catch (const std::exception &e) {
    RaiseError(QStringLiteral("The zip process failed whilst setting up ") + FZipFileName + QLatin1Char(':') + CRLF +
               MessageOf(e));
  }
}

QString TKavroZipper::EntryName(const QString &fileName) const {
  const QFileInfo info(fileName);
  if (FStripPaths)
    return info.fileName();
  // Entry names must be relative, so "/srv/net/../db/a.DB" is stored as "srv/db/a.DB"; with paths
  // stripped it would be "a.DB".
  QString path = QDir::cleanPath(info.absoluteFilePath());
  while (path.startsWith(QLatin1Char('/')))
    path.remove(0, 1);
  return path;
}

void TKavroZipper::AddFile(const QString &fileName) { AddFiles(QStringList{fileName}); }

void TKavroZipper::AddFiles(const QStringList &fileNames) {
  // Counted before any check, so a call that raises still counts its files: if the third of three
  // cannot be added, two entries stand against a count of three and a later Save returns false.
  FilesAdded += int(fileNames.size());
  if (fileNames.isEmpty())
    RaiseError(QStringLiteral("No files were specified for zipping."));
  QString names;
  if (CheckFilesExist && !ListMissingFiles(fileNames, names))
    RaiseError(QStringLiteral("The following files to be zipped were missing:") + names);
  if (!ListUnopenableFiles(fileNames, names))
    RaiseError(QStringLiteral("The following files to be zipped could not be opened:") + names + CRLF +
               QStringLiteral("Please ensure the above files ") + QStringLiteral("are not open in another application."));
  // The checks above raise outside this block, so their messages are not reported a second time
  // with the wrapping text.
  try {
    for (const QString &fileName : fileNames) {
      // The open test has already refused absent files, so this meets only one that vanished
      // since. It stays in FilesAdded, which makes VerifyArchive fail.
      if (!QFileInfo::exists(fileName))
        continue;
      zip_error_t error;
      zip_error_init(&error);
      zip_source_t *source = zip_source_file_create(QFile::encodeName(fileName).constData(), 0, -1, &error);
      if (!source) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw EKavroZipper(fileName + QStringLiteral(": ") + text);
      }
      // The archive takes over one reference when the add succeeds; this second one keeps the
      // source readable for its error after a failed close.
      zip_source_keep(source);
      FArchive->Sources.emplace_back(fileName, source);
      // A repeated entry name replaces the earlier entry. With paths stripped, "/a/x.DB" and
      // "/b/x.DB" leave one entry against a count of two, and Save reports failure.
      if (zip_file_add(FArchive->Zip, EntryName(fileName).toUtf8().constData(), source,
                       ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // A failed add does not take its reference, so it is given back here; the kept one is
        // freed with the archive.
        zip_source_free(source);
        throw EKavroZipper(fileName + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(FArchive->Zip)));
      }
      FQueued << fileName;
      FLog << QStringLiteral("Adding ") + fileName;
    }
  } catch (const std::exception &e) {
    RaiseError(QStringLiteral("The zip process failed whilst adding files to ") + FZipFileName + QLatin1Char(':') +
               CRLF + MessageOf(e));
  }
}

void TKavroZipper::Progress(double done) {
  // The fraction is cut to a whole percent, 0.258 giving 25, and only a rise is shown, so the view
  // gets each figure at most once.
  const int percent = int(done * 100.0);
  if (!FView.Progress || percent <= FLastPercent)
    return;
  FLastPercent = percent;
  FView.Progress(percent);
  // zip_close blocks the calling thread while it writes; handling events here lets the forms
  // repaint, and their handlers run in the middle of the save.
  QCoreApplication::processEvents();
}

void TKavroZipper::WriteLog(const QString &closeError) {
  QFile log(GetLogFileName());
  if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    return;
  QTextStream out(&log);
  for (const QString &line : FLog)
    out << line << '\n';
  if (!closeError.isEmpty())
    out << closeError << '\n';
}

bool TKavroZipper::Save() {
  try {
    QString closeError;
    // Dropping the archive unwritten and setting closeError sends the save down the failure path
    // below.
    if (!FailedFiles.isEmpty()) {
      closeError = QStringLiteral("The archive was not written: files that belong in it are missing.");
      FArchive.reset();
    }
    if (FArchive && FArchive->Zip) {
      if (zip_close(FArchive->Zip) == 0) {
        // A successful zip_close has freed the handle, and the destructor must not discard it
        // again.
        FArchive->Zip = nullptr;
      } else {
        closeError = QStringLiteral("Error writing ") + FZipFileName + QStringLiteral(": ") +
                     QString::fromUtf8(zip_strerror(FArchive->Zip));
        // Only sources with an error of their own are listed, for example "/d/a.DB, 0, 11, 2". A
        // close can fail with none, and then closeError alone tells why.
        for (const auto &[fileName, source] : FArchive->Sources) {
          zip_error_t *e = zip_source_error(source);
          if (zip_error_code_zip(e) != ZIP_ER_OK)
            FailedItems << fileName + QStringLiteral(", ") + QString::number(ProcessAdd) + QStringLiteral(", ") +
                               QString::number(zip_error_code_zip(e)) + QStringLiteral(", ") +
                               QString::number(zip_error_code_system(e));
        }
        // A failed close leaves no archive behind.
        zip_discard(FArchive->Zip);
        FArchive->Zip = nullptr;
        QFile::remove(FZipFileName);
      }
    }
    // The log must be written first: WriteLog truncates the file, and AppendTitledList adds only
    // to one that exists.
    WriteLog(closeError);
    AppendTitledList(GetLogFileName(), FailedFiles, QStringLiteral("Failed Copies"));
    AppendTitledList(GetLogFileName(), FailedItems, QStringLiteral("Item Failure"));
    QString message;
    // libzip writes no file for an archive without entries, so a save with nothing added fails
    // here at the existence test.
    if (closeError.isEmpty() && QFileInfo::exists(FZipFileName) && VerifyArchive()) {
      QFile::remove(GetLogFileName());
      if (OnSuccessMessageRequired)
        OnSuccessMessageRequired(message);
      else
        message = QStringLiteral("The zip process was successful.") + CRLF +
                  QStringLiteral("The files were successfully zipped to:") + CRLF + FZipFileName;
      AddMessage(message);
      return true;
    }
    if (OnFailureMessageRequired)
      OnFailureMessageRequired(message);
    else
      message = QStringLiteral("The zip process failed.");
    AddMessage(message);
    AddMessage(QStringLiteral("A log file has been created. The contents of this log file have been reproduced below..."));
    AddLogLines();
    return false;
  } catch (const std::exception &e) {
    RaiseError(QStringLiteral("The zip process failed whilst saving ") + FZipFileName + QLatin1Char(':') + CRLF +
               MessageOf(e));
  }
}

bool TKavroZipper::ZipFiles(const QStringList &fileNames) {
  AddFiles(fileNames);
  return Save();
}

bool TKavroZipper::VerifyArchive() const {
  int error = 0;
  // ZIP_CHECKCONS makes the open itself fail on an inconsistent archive; zip_discard then closes
  // it without writing.
  zip_t *zip = zip_open(QFile::encodeName(FZipFileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip)
    return false;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  zip_discard(zip);
  return count == FilesAdded;
}

void TKavroZipper::AddMessage(const QString &text) {
  // A view breaks lines at a line feed alone.
  if (FView.Message)
    FView.Message(QString(text).replace(CRLF, QStringLiteral("\n")));
}

void TKavroZipper::AddLogLines() {
  if (!FView.Message)
    return;
  QFile file(GetLogFileName());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return;
  QTextStream in(&file);
  while (!in.atEnd())
    FView.Message(in.readLine());
}

void TKavroZipper::RaiseError(const QString &text) {
  if (ShowErrors)
    AddMessage(text);
  throw EKavroZipper(text);
}

// The resolution is one second, so two calls within the same second return the same suffix.
QString MakeTimeStampSuffix() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")); }

bool ListUnopenableFiles(const QStringList &fileNames, QString &names) {
  return ListFailing(fileNames, names, CanReadSharing);
}

bool ListMissingFiles(const QStringList &fileNames, QString &names) {
  return ListFailing(fileNames, names, [](const QString &name) { return QFileInfo::exists(name); });
}

void AppendTitledList(const QString &textFile, const QStringList &list, const QString &title) {
  // Append mode would create a missing file, hence the existence test; an empty list adds no
  // heading.
  if (list.isEmpty() || !QFileInfo::exists(textFile))
    return;
  QFile file(textFile);
  if (!file.open(QIODevice::Append | QIODevice::Text))
    return;
  // "Failed Copies" becomes "Contents of the Failed Copies list...", underlined by 37 equals signs
  // to match its length.
  const QString heading = (QStringLiteral("Contents of the ") + title).trimmed() + QStringLiteral(" list...");
  QTextStream out(&file);
  out << '\n' << heading << '\n' << QString(heading.size(), QLatin1Char('=')) << '\n';
  for (const QString &line : list)
    out << line << '\n';
}
