/*
 * Lets the user describe a problem and packs that text with a copy of the network concerned into
 * one zip archive. ShowProblemReport fills the form and runs it; the rest hangs on the OK button.
 * OKButtonClick obtains a name and folder, fixes the path of the text file, writes it and then has
 * the network copied, zipped and the loose files removed. FSubject and FReportFile carry the state
 * between these steps, so the subject must be set before the form runs and the path before the
 * list of made files is built.
 */
#include "shell/ProblemReportForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/ArchiveFiles.h"
#include "netdb/NetworkDBCopy.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/forms/ArchiveZip.h"
#include "netdb/forms/DBandLibSelectionForm.h"
#include "netdb/forms/ZipDBForm.h"
#include "network/Network.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/ToolLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

KAVRO_EXCEPTION(EProblemReport, Exception)

constexpr int ReportContext = 18000;
// The report file is opened without Qt's Text flag, so no line ends are translated and the
// carriage return has to be written out here.
constexpr const char *LineEnd = "\r\n";

// The form's progress bar following the copy of the network's tables.
class TBarProgress : public TNetworkProgress {
public:
  explicit TBarProgress(QProgressBar &bar) : FBar(bar) {}
  void Start(const QString &, int steps) override {
    // A range of 0 to 0 would turn the bar into a busy indicator, so a copy announcing no steps
    // gets the range 0 to 1.
    FBar.setRange(0, std::max(steps, 1));
    FBar.setValue(0);
    FBar.show();
  }
  // QProgressBar ignores a value outside its range, so steps beyond the announced number leave the
  // bar where it is.
  void Step() override { FBar.setValue(FBar.value() + 1); }
  void End() override { FBar.hide(); }

private:
  QProgressBar &FBar;
};

// The database's name, or the name followed by "_" and 1, 2, ... until no archive of that
// name is in the folder.
QString FreeZipName(const QString &folder, const QString &name) {
  QString zipName = name;
  // The folder is joined on as it stands and so must end in a separator. With Net.zip and
  // Net_1.zip present, the loop tries Net, then Net_1, and returns Net_2.
  for (int n = 1; QFileInfo::exists(folder + zipName + QStringLiteral(".zip")); ++n)
    zipName = name + QLatin1Char('_') + QString::number(n);
  return zipName;
}

// Reads the title from the working table of the subject's network and data state. The row must
// match on all four key fields; without one the title is empty.
QString StudyTitle(const TProblemReportForm::TSubject &subject) {
  TTable table(TDatabase(WorkingFolder()),
               WorkingTableName(TNetworkTableKind::SS, subject.NetworkId, subject.StateId));
  table.SetReadOnly(true);
  table.Open();
  if (!table.Locate(QStringLiteral("NETID;STATEID;STUDYTYPE;STUDYSEQ"),
                    {subject.NetworkId, subject.StateId, subject.StudyType, subject.StudySeq}))
    return QString();
  return table.FieldByName(QStringLiteral("STUDY_TITLE")).AsString();
}

// Only files the report made are removed, each by its name.
void RemoveFiles(const QStringList &files) {
  // The lists may name files that were not made yet when a step failed, so a missing file is
  // simply passed over.
  for (const QString &file : files)
    if (QFileInfo::exists(file))
      QFile::remove(file);
}

} // namespace

TProblemReportForm::TProblemReportForm(QWidget *parent) : TStartupForm(parent) {
  setObjectName(QStringLiteral("ProblemReportForm"));
  const auto label = [this](const char *name) { return NamedLabel(name); };
  ProblemLabel = label("ProblemLabel");
  SenderLabel = label("SenderLabel");
  DealerLabel = label("DealerLabel");
  // SetUpReport gives the other headings their text from the message table but leaves this one
  // out, so it is set here.
  DealerLabel->setText(QStringLiteral("Support Provider Details"));
  NetworkLabel = label("NetworkLabel");
  NetworkNameLabel = label("NetworkNameLabel");
  DataStateNameLabel = label("DataStateNameLabel");
  StudyNameLabel = label("StudyNameLabel");
  NetName = label("NetName");
  DStateName = label("DStateName");
  StName = label("StName");
  for (QLabel *heading : {ProblemLabel, SenderLabel, DealerLabel, NetworkLabel}) {
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
  }
  DealerNameEdit = new QLineEdit(this);
  DealerNameEdit->setObjectName(QStringLiteral("DealerNameEdit"));
  // The limit also holds for text set by code: a provider name longer than 40 characters is cut
  // when SetUpReport fills it in.
  DealerNameEdit->setMaxLength(40);
  DealerListBox = new QListWidget(this);
  DealerListBox->setObjectName(QStringLiteral("DealerListBox"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->hide();
  // ReportLines takes nothing from the user name field, so it is hidden together with its label
  // and the prompt.
  UserNameLabel->hide();
  UserNameEdit->hide();
  PromptLabel->hide();

  auto *about = new QGridLayout;
  const std::pair<QLabel *, QLabel *> rows[] = {
      {NetworkNameLabel, NetName}, {DataStateNameLabel, DStateName}, {StudyNameLabel, StName}};
  int row = 0;
  for (const auto &[caption, value] : rows) {
    about->addWidget(caption, row, 0);
    about->addWidget(value, row++, 1);
  }
  about->setColumnStretch(1, 1);
  auto *right = new QVBoxLayout;
  right->addWidget(NetworkLabel);
  right->addLayout(about);
  right->addSpacing(8);
  right->addWidget(DealerLabel);
  right->addWidget(DealerNameEdit);
  right->addWidget(DealerListBox, 1);
  auto *left = new QVBoxLayout;
  left->addWidget(SenderLabel);
  left->addWidget(DetailsPanel);
  left->addStretch();
  auto *top = new QHBoxLayout;
  top->addLayout(left);
  top->addSpacing(12);
  top->addLayout(right);
  // The details panel moves to the left column and must be out of FormLayout before the inserts,
  // because their indexes are counted without it. The four inserts take places 1 to 4 in turn and
  // push whatever stood there below them.
  FormLayout->removeWidget(DetailsPanel);
  FormLayout->insertLayout(1, top);
  FormLayout->insertWidget(2, ProblemLabel);
  FormLayout->insertWidget(3, Memo1, 1);
  FormLayout->insertWidget(4, ProgressBar);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

// Keeps the subject for the later steps and fills in all that depends on it. It has to run before
// OK can be pressed, as the report text and the copy both read FSubject.
void TProblemReportForm::SetUpReport(const TSubject &subject, int supportProvider) {
  FSubject = subject;
  const auto text = [](int number) { return GetMessageText(5, ReportContext, number); };
  const std::pair<QLabel *, int> captions[] = {{NetworkLabel, 79},     {ProblemLabel, 80},       {SenderLabel, 96},
                                               {NetworkNameLabel, 81}, {DataStateNameLabel, 82}, {StudyNameLabel, 83}};
  for (const auto &[caption, number] : captions)
    caption->setText(text(number));
  setWindowTitle(text(84) + QLatin1Char(' ') + subject.NetworkName);
  NetName->setText(subject.NetworkName);
  DStateName->setText(subject.StateName);
  // Study type 0 means the report concerns no study: the study row is hidden and the study table
  // is not opened.
  const bool withStudy = subject.StudyType != 0;
  StudyNameLabel->setVisible(withStudy);
  StName->setVisible(withStudy);
  if (withStudy)
    StName->setText(StudyTitle(subject));
  QString name;
  QStringList lines;
  // If there are no details for the given provider, those of provider 0 are shown instead.
  if (!SupportProviderDetails(supportProvider, name, lines))
    SupportProviderDetails(0, name, lines);
  DealerNameEdit->setText(name);
  DealerListBox->clear();
  DealerListBox->addItems(lines);
  // Must follow addItems, as the hint is taken from the rows. A hint of 200 with a frame of 1
  // gives 200 + 2 + 4 = 206, so the widest line fits.
  DealerListBox->setMinimumWidth(DealerListBox->sizeHintForColumn(0) + 2 * DealerListBox->frameWidth() + 4);
}

// Builds the text from what the fields hold now, so the user's edits count. Each value follows a
// tab; a line with an empty label, such as the second address line, begins with the tab and
// continues the entry above it.
QStringList TProblemReportForm::ReportLines() const {
  const auto tabbed = [](const QString &label, const QString &value) { return label + QLatin1Char('\t') + value; };
  QStringList lines{tabbed(QStringLiteral("Sender's name"), FullNameEdit->text()),
                    tabbed(QStringLiteral("Company,"), CoNameEdit->text()),
                    tabbed(QStringLiteral("Sender's address,"), CoAddress1Edit->text()),
                    tabbed(QString(), CoAddress2Edit->text()),
                    tabbed(QString(), CoAddress3Edit->text()),
                    tabbed(QStringLiteral("Postcode"), PostCodeEdit->text()),
                    tabbed(QStringLiteral("Country"), CountryEdit->text()),
                    tabbed(QStringLiteral("Telephone"), PhoneEdit->text()),
                    tabbed(QStringLiteral("FAX"), FaxEdit->text()),
                    tabbed(QStringLiteral("E-Mail"), EMailEdit->text()),
                    tabbed(QStringLiteral("Dealer"), DealerNameEdit->text()),
                    QStringLiteral("Dealer's address")};
  for (int i = 0; i < DealerListBox->count(); ++i)
    lines << tabbed(QString(), DealerListBox->item(i)->text());
  lines << tabbed(QStringLiteral("Network name"), FSubject.NetworkName)
        << tabbed(QStringLiteral("Network ID"), QString::number(FSubject.NetworkId))
        << tabbed(QStringLiteral("Data state name"), FSubject.StateName)
        << tabbed(QStringLiteral("Data state ID"), QString::number(FSubject.StateId));
  const bool withStudy = FSubject.StudyType != 0;
  // The argument is worked out before the choice is made, so the message lookup below runs for
  // type 0 too and its result is then dropped. For type 3 the lookup uses 13003.
  const auto study = [withStudy](const QString &value) { return withStudy ? value : QStringLiteral("none"); };
  lines << tabbed(QStringLiteral("Study type"), study(GetMessageText(6, 13000 + FSubject.StudyType, 0)))
        << tabbed(QStringLiteral("Study title"), study(StName->text()))
        << tabbed(QStringLiteral("Study sequence number"), study(QString::number(FSubject.StudySeq)))
        << tabbed(QStringLiteral("Study stage number"), study(QString::number(FSubject.StudyStage)))
        << QStringLiteral("Problem");
  // Splitting keeps empty parts: a blank line in the memo becomes a lone tab, and an empty memo
  // still gives one such line after the heading.
  for (const QString &line : Memo1->toPlainText().split(QLatin1Char('\n')))
    lines << tabbed(QString(), line);
  return lines;
}

void TProblemReportForm::WriteReportFile() const {
  QFile file(FReportFile);
  // NewOnly makes the open fail if the file exists, so a file that appears after OKButtonClick has
  // checked is not overwritten.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw EProblemReport(QStringLiteral("The problem report file ") + FReportFile +
                    QStringLiteral(" could not be created: ") + file.errorString());
  // The join puts line ends only between the lines; the one added ends the last line.
  const QByteArray text = ToWindows1252(ReportLines().join(QLatin1String(LineEnd)) + QLatin1String(LineEnd));
  // QFile buffers what is written, so a full disk may show only at the flush. The size compared is
  // that of the encoded bytes, not of the characters.
  if (file.write(text) != text.size() || !file.flush())
    throw EProblemReport(QStringLiteral("The problem report file ") + FReportFile +
                    QStringLiteral(" could not be written: ") + file.errorString());
}

// Gives the names to clean up, worked out from the report's name and folder. FReportFile must
// already be set, as it heads the list.
QStringList TProblemReportForm::MadeFiles(const QString &name, const QString &folder) const {
  QStringList database, library;
  ListNetworkDatabaseFiles(database, folder + name);
  ListLibraryFiles(library, folder + name);
  return QStringList{FReportFile} + database + library;
}

// Expects the text file to be written already. Errors derived from std::exception are shown here
// and not passed on, so the caller carries on after a failure too.
void TProblemReportForm::PrepareProblemReport(const QString &name, const QString &folder) {
  const QStringList made = MadeFiles(name, folder);
  // Names the work in hand for the error message and must be changed before each new stage begins.
  QString step = QStringLiteral("Copying the network");
  try {
    TBarProgress progress(*ProgressBar);
    // A result of 0 counts as failure and goes through the same handler as an exception.
    if (TNetworkDBCopyBetween().CopyWorkingNetwork(FSubject.NetworkId, FSubject.StateId, &progress, folder, name) == 0)
      throw EProblemReport(QStringLiteral("The network was not copied."));
    step = QStringLiteral("Zipping the report files");
    // Only the archive gets the numbered name; the files to be packed are still listed under the
    // plain one.
    const QString zipName = FreeZipName(folder, name);
    QStringList files;
    ListDatabaseFiles(folder, name, files);
    files.prepend(FReportFile);
    if (!ZipFileList(files, folder, ProgressBar, zipName))
      throw EProblemReport(QStringLiteral("The archive does not hold every report file."));
    // The loose files may go only now that the archive is known to hold them all.
    RemoveFiles(made);
    ShowZipComplete(QStringLiteral("Report"), folder + zipName + QStringLiteral(".zip"));
  } catch (const std::exception &e) {
    RemoveFiles(made);
    ShowAdviseIssueError(QStringLiteral("TProblemReportForm.PrepareProblemReport"),
                         QStringLiteral("Error preparing problem report files"), step + QStringLiteral(": ") + MessageOf(e));
  }
}

void TProblemReportForm::OKButtonClick() {
  QString name, folder;
  // A false result leaves the form open with its contents, so the user can try again.
  if (!CreateDatabaseAndLibrary(name, folder))
    return;
  const TWaitCursor wait;
  FReportFile = folder + name + QStringLiteral(".TXT");
  // A text file of the report's name is not the report's: it is neither overwritten nor removed.
  if (QFileInfo::exists(FReportFile)) {
    // MadeFiles includes the text file, so that name has to come out of the list before the rest
    // is removed.
    QStringList made = MadeFiles(name, folder);
    made.removeAll(FReportFile);
    RemoveFiles(made);
    ShowErrorMessage(QStringLiteral("The folder holds a file ") + FReportFile +
                     QStringLiteral(" already. Please give the report another name."));
    return;
  }
  try {
    WriteReportFile();
  } catch (const std::exception &e) {
    // Here the full list is used, so that a partly written text file goes as well. The form stays
    // open for another attempt.
    RemoveFiles(MadeFiles(name, folder));
    ShowErrorMessage(MessageOf(e));
    return;
  }
  PrepareProblemReport(name, folder);
  accept();
}

void ShowProblemReport(TShellDiagramWindow &window, int networkId, int stateId, int studyStage, int studySeq,
                       int studyType, int supportProvider) {
  TProblemReportForm form(window.Widget());
  form.SetUpUserDetails();
  // The braces give study type, sequence and stage, the reverse of the parameter order. All are
  // integers, so a mix-up would still compile.
  form.SetUpReport({networkId, stateId, studyType, studySeq, studyStage, window.NetworkName(), window.DataStateName()},
                   supportProvider);
  form.exec();
}
