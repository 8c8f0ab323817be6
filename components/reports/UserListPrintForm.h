#pragma once

#include "components/reports/KavroReportForm.h"

#include <QPointer>

class QTreeWidget;
class TOpenDatabasesForm;
class TQRLabel;

// The report of the computers that have a database open, one line per row of the open
// database window's list.
class TUserListPrintForm : public TKavroReportForm {
  Q_OBJECT
public:
  explicit TUserListPrintForm(QWidget *AOwner = nullptr);

  // The list whose rows are printed, and the title of the page header.
  void SetUserListSource(QTreeWidget *AList, const QString &ATitle);

  void FillRecord() override;
  void ResetRecords() override;
  QString GetReportTitle() const override;
  void CountRecords() override;

private:
  QPointer<QTreeWidget> FList;
  std::vector<TQRLabel *> FDetailLabels;
  TQRLabel *FPageNumber = nullptr;
};

// Connects a list of open databases to the user details and to the user list report.
void ConnectUserListReports(TOpenDatabasesForm &AForm);
// Makes every list of open databases the program shows connect so.
void InstallUserListReports();
