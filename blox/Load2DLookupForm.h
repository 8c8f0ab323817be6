#pragma once

#include "blox/AddMainBlockForm.h"
#include "blox/model/bLookup2D.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TqvTableGrid;

// The table written as a workbook into the user's private work folder and opened: the table
// as the viewer shows it and a line chart of each y row over the x values. The workbook's path,
// or empty after the error box.
QString WriteLookupTableWorkbook(const T2DTable &ATable);

// The two-dimensional table's viewer: the y values down column 0, the x values across the
// headings, the table values in between.
class TFrm_2DLookupDataViewer : public QDialog {
public:
  TFrm_2DLookupDataViewer(QWidget *AOwner, const T2DTable &ATable);
  TqvTableGrid *Grid() const { return FGrid; }

private:
  TqvTableGrid *FGrid;
};

// Shows the table modally.
void ShowLookupTableViewer(QWidget *AOwner, const T2DTable &ATable);

// The two-dimensional table block's dialog: its caption, label and table, loaded from or
// saved to a file, viewed, or handed to the spreadsheet program.
class TfrmLoad2DLookUp : public TfrmAddBlockMain {
public:
  explicit TfrmLoad2DLookUp(QWidget *AOwner);
  ~TfrmLoad2DLookUp() override;

  void SetCaptionText(const QString &AText);
  QString GetCaptionText() const;
  void SetTableName(const QString &AText);
  // The block's table, read only; shown until one is loaded.
  void SetBlockTable(const T2DTable *ATable);
  const T2DTable &NewTable() const { return FNewTable; }
  bool Loaded() const { return FLoaded; }

  void But_LoadClick();
  void But_SaveClick();
  void But_ViewClick();
  void But_ToExcelClick();
  // Loads the file into the new table as Load does once a file is chosen.
  bool LoadFile(const QString &AFileName);

  QLabel *FileNameLabel;
  QLineEdit *edCaption;
  QPushButton *But_Load, *But_Save, *But_View, *But_ToExcel;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  // The loaded table, else the block's.
  const T2DTable *Shown() const;
  void EnableTableButtons(bool AEnabled);

  const T2DTable *FBlockTable = nullptr;
  T2DTable FNewTable;
  bool FLoaded = false;
  QString FLastDir;
};
