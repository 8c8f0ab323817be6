#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TFormStatePersist;

// What the PDF save form does with the file once it is written.
enum TPdfPostSaveAction { psaNothing = 0, psaEmail = 1, psaOpen = 2 };

// Asks where a PDF goes and what to do after saving it. The caller proposes a name with
// SetFileName, calls Execute, writes the file to GetFileName when it answered true, and
// then calls AfterSave, which runs the chosen action on the written file. The name may be
// typed: a name without a folder stays in the proposed name's folder, and the extension
// becomes ".pdf". With no action after saving, the user is told where the file went.
class TFrm_PdfSave : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_PdfSave(QWidget *AOwner = nullptr);
  ~TFrm_PdfSave() override;

  QLineEdit *Ed_FileName;
  QPushButton *But_Select;
  QComboBox *Cbo_PostSaveAction;
  QPushButton *But_OK;
  QPushButton *But_Close;
  TFormStatePersist *FormStatePersist1;

  void SetFileName(const QString &AName);
  QString GetFileName() const;
  TPdfPostSaveAction PostSaveAction() const;
  // Shows the form modally: true when it was closed with OK.
  virtual bool Execute();
  // The chosen action, once the file has been written; nothing unless closed with OK.
  void AfterSave();

  // The name a proposed name becomes: ".pdf" as its extension, a valid file name, and
  // in the folder (ending with "/") when it names none.
  static QString PdfFileName(const QString &AName, const QString &AFolder);
  // Where a PDF goes unless the user says otherwise: the user's documents folder (made when
  // missing), else the home folder; with a trailing "/".
  static QString DefaultFolder();
  // Why a file cannot be written under that name (its folder is missing or read-only); empty
  // when it can.
  static QString FolderRefusal(const QString &AFileName);

  void done(int r) override;

public slots:
  void But_SelectClick();

private:
  bool FClosedWithOK = false;
};

// The way every PDF of a report, graph or table is saved: the form proposes the name (a
// blank one: "PdfPrint.pdf"), write makes the file, and the after-save action follows only
// when the file was written.
void SavePdfThroughForm(const QString &AProposedName, const std::function<void(const QString &AFileName)> &AWrite);
