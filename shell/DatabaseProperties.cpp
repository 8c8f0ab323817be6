#include "shell/DatabaseProperties.h"

#include "components/FormStatePersist.h"
#include "foundation/MemoPrinting.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/OpenDBFile.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The tables in the order their sizes are added.
constexpr const char *SizedTables[] = {"_NT", "_ED", "_TX", "_GR", "_SR", "_SS", "_ER", "_VO"};

QString GroupedDigits(qint64 n) {
  QString digits = QString::number(n);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
    digits.insert(at, QLatin1Char(','));
  return digits;
}

// Fixed notation with two decimals of the value rounded to five significant digits.
QString FiveDigitsTwoDecimals(double value) {
  const int magnitude = int(std::floor(std::log10(value))) + 1;
  const double scale = std::pow(10.0, 5 - magnitude);
  return QString::number(std::nearbyint(value * scale) / scale, 'f', 2);
}

} // namespace

QString DatabaseSizeText(qint64 bytes) {
  const float megabytes = float(bytes) / 1048576.0f;
  const QString amount = megabytes > 1.0f ? FiveDigitsTwoDecimals(megabytes) + QStringLiteral(" MB")
                                          : QString::number(bytes / 1024) + QStringLiteral(" kB");
  return amount + QStringLiteral(" (") + GroupedDigits(bytes) + QStringLiteral(" bytes)");
}

qint64 NetworkDatabaseSize(const QString &folder, const QString &name) {
  qint64 total = 0;
  const QDir dir(folder);
  for (const char *table : SizedTables) {
    const QString mask = name + QLatin1String(table) + QStringLiteral(".*");
    for (const QFileInfo &file : dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::CaseSensitive))
      total += file.size();
  }
  return total;
}

TForm_DatabaseProperties::TForm_DatabaseProperties(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_DatabaseProperties"));
  setWindowTitle(QStringLiteral("Database Properties"));
  setMinimumSize(270, 300);
  const auto label = [this](const char *name) {
    auto *l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  Lab_DbName = label("Lab_DbName");
  Lab_DbLocation = label("Lab_DbLocation");
  Lab_DbLocation->setCursor(Qt::PointingHandCursor);
  Lab_DbLocation->installEventFilter(this);
  Lab_DbSize = label("Lab_DbSize");
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  const auto button = [this](const char *name, const char *caption) {
    auto *b = new QPushButton(QLatin1String(caption), this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  But_ViewUsers = button("But_ViewUsers", "&View Users");
  But_Print = button("But_Print", "&Print");
  But_Close = button("But_Close", "&Close");

  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
  grid->addWidget(Lab_DbName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Location:"), this), 1, 0);
  grid->addWidget(Lab_DbLocation, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Size:"), this), 2, 0);
  grid->addWidget(Lab_DbSize, 2, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_ViewUsers);
  buttons->addWidget(But_Print);
  buttons->addStretch();
  buttons->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("Networks and their Libraries:"), this));
  layout->addWidget(Memo, 1);
  layout->addLayout(buttons);

  connect(But_ViewUsers, &QPushButton::clicked, this, [this] { But_ViewUsersClick(); });
  connect(But_Print, &QPushButton::clicked, this, [this] { But_PrintClick(); });
  connect(But_Close, &QPushButton::clicked, this, &QDialog::close);
  auto *persist = TFormStatePersist::CreateAtRunTime(this);
  persist->AutoPosition = false;
}

void TForm_DatabaseProperties::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

bool TForm_DatabaseProperties::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Lab_DbLocation && event->type() == QEvent::MouseButtonRelease)
    Lab_DbLocationClick();
  return QDialog::eventFilter(watched, event);
}

void TForm_DatabaseProperties::FormShow() {
  But_ViewUsers->setEnabled(FTracker != nullptr);
  const QString name = ProgramSettings.NetworkDB.Text();
  FFolder = AddTrailingBackslash(ProgramSettings.NetDBPath.Text());
  // Plain-text labels show an ampersand as it is.
  Lab_DbName->setText(name);
  Lab_DbLocation->setText(FFolder);
  Lab_DbSize->setText(DatabaseSizeText(NetworkDatabaseSize(FFolder, name)));
  Memo->clear();
  try {
    ListNetworks(FFolder, name);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TForm_DatabaseProperties::ListNetworks(const QString &folder, const QString &name) {
  const TDatabase database(folder);
  TQuery query(database);
  query.SetSQL(QStringList{QStringLiteral("SELECT NAME, LIBRARY_1, LIBRARY_2"),
                           QStringLiteral("FROM ") + SqlIdentifier(database, name + QStringLiteral("_NT")),
                           QStringLiteral("WHERE (STATEID=:StateId)"), QStringLiteral("  AND (RECTYPE=:RecType)"),
                           QStringLiteral("ORDER BY NAME")});
  query.ParamByName(QStringLiteral("StateId")).SetAsInteger(0);
  query.ParamByName(QStringLiteral("RecType")).SetAsInteger(1);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    Memo->appendPlainText(query.FieldByName(QStringLiteral("NAME")).AsString());
    const QString library1 = WithoutMarkerFolder(query.FieldByName(QStringLiteral("LIBRARY_1")).AsString(), folder);
    Memo->appendPlainText(QStringLiteral("    Library 1: ") +
                          (LibraryPathPart(library1).isEmpty() ? folder + library1 : library1));
    const QString library2 = query.FieldByName(QStringLiteral("LIBRARY_2")).AsString();
    if (!library2.trimmed().isEmpty())
      Memo->appendPlainText(QStringLiteral("    Library 2:") + library2);
  }
  query.Close();
}

void TForm_DatabaseProperties::But_ViewUsersClick() {
  if (FTracker)
    FTracker->ShowUserList();
}

void TForm_DatabaseProperties::Lab_DbLocationClick() { ShowInExplorer(FFolder, false); }

void TForm_DatabaseProperties::But_PrintClick() { PrintMemoLines(Memo); }
