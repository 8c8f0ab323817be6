#pragma once

#include "interchange/export/forms/ExportFormParts.h"

#include <QDialog>

#include <memory>

class TExport_LibKeyList;
class TLibExport;

// The "Export Library Data" dialog: the file the chosen library keys are written to (its
// extension chooses text, XML, JSON or a web table), what each key's record includes, and the
// progress of the export.
class TForm_LibExport : public QDialog, public TExportFormParts {
  Q_OBJECT
public:
  explicit TForm_LibExport(QWidget *owner = nullptr);
  ~TForm_LibExport() override;

  void Setup(const QString &libName, const QString &libFolder, const TExport_LibKeyList &keys);
  // The output file and the mode its extension chooses; the options show except for a web table.
  void SetOutputFile(const QString &fileName);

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
