#pragma once

#include "components/reports/KavroReportForm.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolBar;
class TFormStatePersist;
struct TLibKeyCheckEntry;
class TLibKeyCheckList;
class TNetDiagWin;
class TNetworkLibraryPair;
class TQRLabel;
class TTable;

// The printed list: the title on every page, the column captions on the first, one line per
// row of the list's grid.
class TFrm_LibKeyErrorsReport : public TKavroReportForm {
  Q_OBJECT
public:
  explicit TFrm_LibKeyErrorsReport(QWidget *AOwner = nullptr);

  void Setup(const QString &title, const QTableWidget &grid);
  void FillRecord() override;
  void CountRecords() override;

private:
  const QTableWidget *FGrid = nullptr;
  std::array<TQRLabel *, 5> FCaptions{};
  std::array<TQRLabel *, 5> FDetails{};
};

// One kind of key problem that the library check found, listed by element: keys whose version
// was superseded (1), deleted (2), missing (3) or of the wrong kind (4). Only the first offers
// to move the elements to the current versions.
class TLibKeyErrorsForm : public QDialog {
  Q_OBJECT
public:
  explicit TLibKeyErrorsForm(QWidget *parent = nullptr);
  ~TLibKeyErrorsForm() override;

  QToolBar *ToolBar1;
  QAction *actPrint;
  QAction *actPrintPreview;
  QAction *actSelectPrinter;
  QLabel *ErrorLabel;
  QTableWidget *LibGrid;
  QPushButton *UpdateButton;
  QPushButton *FinishButton;
  TFormStatePersist *FormStatePersist1;

  // Lists the entries of the kind; a failure is shown and the rows filled so far stay.
  bool LoadErrors(TTable &elements, const TLibKeyCheckList &entries, TNetDiagWin &window,
                  const TNetworkLibraryPair &libraries, int kind);
  int Kind() const { return FKind; }
  // The report of the list, made on first use, set up with the list's title and rows.
  TFrm_LibKeyErrorsReport &PrepareReport();

  void FormResize();
  void UpdateButtonClick();
  void actPrintExecute();
  void actPrintPreviewExecute();
  void actSelectPrinterExecute();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void AddRow(TTable &elements, const TLibKeyCheckEntry &entry);
  void SetKindTexts(int count);
  void RunReport(const std::function<void(TFrm_LibKeyErrorsReport &)> &run);

  int FKind = 0;
  TTable *FElements = nullptr;
  const TLibKeyCheckList *FEntries = nullptr;
  TNetDiagWin *FWindow = nullptr;
  const TNetworkLibraryPair *FLibraries = nullptr;
  TFrm_LibKeyErrorsReport *FReport = nullptr;
};

// The kind name shown for an element of the list: the element kind's name with the key's
// subclass, or the embedded record's.
QString LibKeyErrorTypeName(int32_t elementTypeCode, int32_t subclass);
// The element whose row names, places and describes an element or embedded record.
int32_t LibKeyErrorOwnerTypeCode(int32_t elementTypeCode);
