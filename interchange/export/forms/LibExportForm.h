#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TExport_LibKeyList;
class TFormStatePersist;
class TLibExport;

// The "Export Library Data" dialog: the file the chosen library keys are written to (its
// extension chooses text, XML, JSON or a web table), what each key's record includes, and the
// progress of the export.
class TForm_LibExport : public QDialog {
  Q_OBJECT
public:
  explicit TForm_LibExport(QWidget *owner = nullptr);
  ~TForm_LibExport() override;

  void Setup(const QString &libName, const QString &libFolder, const TExport_LibKeyList &keys);
  // The output file and the mode its extension chooses; the options show except for a web table.
  void SetOutputFile(const QString &fileName);

  QLabel *Lab_OutFile;
  QLineEdit *Ed_OutFile;
  QPushButton *But_Select;
  QLabel *Lab_Progress;
  QProgressBar *ProgressBar;
  QCheckBox *Chk_IncKeyIDandVersion;
  QCheckBox *Chk_IncMemo;
  QCheckBox *Chk_IncDocList;
  QPushButton *But_OK;
  QPushButton *But_Close;
  TFormStatePersist *FormStatePersist1;

  int FilterIndex = 1;
  QString CurrentExt = QStringLiteral(".csv");
  bool IsHtml = false;
  bool IsJson = false;

public slots:
  void FormCreate();
  void But_SelectClick();
  void But_OKClick();
  void FormClose();

protected:
  void showEvent(QShowEvent *event) override;

private:
  // True when the output file was written.
  bool RunExport();

  const TExport_LibKeyList *FKeys = nullptr;
  std::unique_ptr<TLibExport> FExporter;
  bool FShown = false;
};

// Shows the export dialog over the active window for the keys of the library; true when it
// closed with OK.
bool ShowLibExportForm(const QString &libName, const QString &libFolder, const TExport_LibKeyList &keys);
