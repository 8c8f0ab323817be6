#pragma once

#include "shell/StartupForm.h"

#include <QString>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class TShellDiagramWindow;

// The problem report sent to the support provider: who sends it, the network, data state and
// study it is about, the provider, and a description. OK packs the description as a text file
// and a copy of the network state, unsaved changes included, in a small database of its own
// with a library of the keys it uses into one zip archive; nothing else is left behind.
class TProblemReportForm : public TStartupForm {
public:
  // What the report is about: the diagram window's network state and the study it shows
  // (study type 0: none).
  struct TSubject {
    int NetworkId = 0;
    int StateId = 0;
    int StudyType = 0;
    int StudySeq = 0;
    int StudyStage = 0;
    QString NetworkName;
    QString StateName;
  };

  explicit TProblemReportForm(QWidget *parent = nullptr);

  QLabel *ProblemLabel;
  QLabel *SenderLabel;
  QLabel *DealerLabel;
  QLabel *NetworkLabel;
  QLabel *NetworkNameLabel;
  QLabel *DataStateNameLabel;
  QLabel *StudyNameLabel;
  QLabel *NetName;
  QLabel *DStateName;
  QLabel *StName;
  QLineEdit *DealerNameEdit;
  QListWidget *DealerListBox;
  QPlainTextEdit *Memo1;
  QProgressBar *ProgressBar;

  // After the user's details: the report's captions, what it is about and the support
  // provider (the installation's number; provider 0 when it has no text).
  void SetUpReport(const TSubject &subject, int supportProvider);
  // The lines of the report's text file.
  QStringList ReportLines() const;
  void OKButtonClick();

private:
  void WriteReportFile() const;
  void PrepareProblemReport(const QString &name, const QString &folder);
  // What the report made: the text file, the new database's tables and its library's.
  QStringList MadeFiles(const QString &name, const QString &folder) const;
  TSubject FSubject;
  QString FReportFile;
};

// The problem report about the diagram window's network state and the study it shows.
void ShowProblemReport(TShellDiagramWindow &window, int networkId, int stateId, int studyStage, int studySeq,
                       int studyType, int supportProvider);
