#include "components/reports/UserListPrintForm.h"

#include "components/reports/qvQRPreviewForm.h"
#include "foundation/Frm_User.h"
#include "foundation/OpenDatabasesForm.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"

#include <QDate>
#include <QLocale>
#include <QTreeWidget>

#include <array>

namespace {

// The columns: heading, left edge and width in points on the printable width of an A4 page.
struct TUserListColumn {
  const char *Heading;
  double Left, Width;
};
constexpr std::array<TUserListColumn, 5> UserListColumns{{
    {"Computer Name", 0, 110},
    {"Windows User", 110, 100},
    {"KAVRO User", 210, 90},
    {"Date & Time Opened", 300, 140},
    {"Uses Count", 440, 83},
}};

TQRLabel *UserListLabel(TQRBand *band, const QRectF &geometry, const QString &caption, const char *name = nullptr) {
  auto *label = new TQRLabel(band);
  label->Geometry = geometry;
  label->Caption = caption;
  if (name)
    label->setObjectName(QLatin1String(name));
  return label;
}

} // namespace

TUserListPrintForm::TUserListPrintForm(QWidget *AOwner) : TKavroReportForm(AOwner) {
  setObjectName(QStringLiteral("UserListPrintForm"));
  auto *report = new TQuickRep(this);
  auto *header = new TQRBand(rbPageHeader, 30, report);
  UserListLabel(header, QRectF(0, 0, 523, 24), QString(), "QRLab_RepTitle")->Font.setPointSize(14);
  auto *columns = new TQRBand(rbColumnHeader, 20, report);
  auto *detail = new TQRBand(rbDetail, 16, report);
  for (const TUserListColumn &c : UserListColumns) {
    UserListLabel(columns, QRectF(c.Left, 0, c.Width, 18), QString::fromLatin1(c.Heading))->Font.setBold(true);
    FDetailLabels.push_back(UserListLabel(detail, QRectF(c.Left, 0, c.Width, 16), QString()));
  }
  auto *footer = new TQRBand(rbPageFooter, 20, report);
  UserListLabel(footer, QRectF(0, 2, 150, 16),
                QStringLiteral("Printed on ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  FPageNumber = UserListLabel(footer, QRectF(150, 2, 90, 16), QString());
  UserListLabel(footer, QRectF(240, 2, 200, 16), QStringLiteral("Produced on KAVRO Software from"))->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  UserListLabel(footer, QRectF(443, 2, 80, 16), QString(), "QRLab_CompanyName");
  for (TQRLabel *label : footer->findChildren<TQRLabel *>())
    label->Font.setPointSize(8);
  footer->BeforePrint = [this](TQRBand &, bool &) {
    FPageNumber->Caption = QStringLiteral("Page number ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
  FormCreate();
  SetCurrentReportForm(this, GetReportTitle());
}

void TUserListPrintForm::SetUserListSource(QTreeWidget *AList, const QString &ATitle) {
  FList = AList;
  RepTitle->Caption = ATitle;
}

void TUserListPrintForm::FillRecord() {
  const QTreeWidgetItem *item = FList->topLevelItem(CurrentRecord);
  for (size_t i = 0; i < FDetailLabels.size(); ++i)
    FDetailLabels[i]->Caption = item->text(static_cast<int>(i));
}

void TUserListPrintForm::ResetRecords() {
  CountRecords();
  TKavroReportForm::ResetRecords();
}

QString TUserListPrintForm::GetReportTitle() const { return QStringLiteral("UserList"); }

void TUserListPrintForm::CountRecords() { RecordCount = FList ? FList->topLevelItemCount() : 0; }

void ConnectUserListReports(TOpenDatabasesForm &AForm) {
  QObject::connect(&AForm, &TOpenDatabasesForm::UserDetailsRequested, &AForm,
                   [](const QString &user) { ShowUserDetails(user); });
  QObject::connect(&AForm, &TOpenDatabasesForm::PrintRequested, &AForm, [](QTreeWidget *list, const QString &title) {
    auto *form = new TUserListPrintForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->SetUserListSource(list, title);
    form->Preview();
  });
}

void InstallUserListReports() { SetOpenDatabasesFormHook(ConnectUserListReports); }
