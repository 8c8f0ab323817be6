#include "shell/ToolLauncher.h"

#include "components/FormStatePersist.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppProperty.h"
#include "foundation/Utils.h"
#include "platform/base/Folders.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <iterator>
#include <map>

namespace {

// Which program each code of the Tools menu runs. The calculators and converters other than
// the unit converter, and the monitor, are programs this suite does not have.
constexpr TSuiteTool SuiteTools[] = {
    {71, 0, ""},         {72, 1, ""},        {73, 4, "ratiomat"}, {74, 5, ""},  {75, 6, "mensor"},
    {76, 10, "notara"},  {77, 12, ""},       {78, 13, "motorfit"}, {82, 16, ""}, {83, 17, ""},
    {BrowserToolCode, 18, ""}, {85, 19, ""},
};

constexpr int SupportDealerNameLength = 40;
constexpr int ToolStartPollMs = 250;
constexpr int ToolStartWatchMs = 30000;

enum TPropertyColumn { pcName, pcDescription, pcIndex, PropertyColumnCount };

// The watches of the tools still starting, by process id.
std::map<qint64, QPointer<QTimer>> &ToolStartWatches() {
  static std::map<qint64, QPointer<QTimer>> watches;
  return watches;
}

void EndToolStartWatch(qint64 APid) {
  const auto found = ToolStartWatches().find(APid);
  if (found == ToolStartWatches().end())
    return;
  if (found->second) {
    found->second->stop();
    found->second->deleteLater();
  }
  ToolStartWatches().erase(found);
}

// A tool has started when its window answers on its channel. One that ends before that, unasked,
// has failed, and says nothing of it itself: the box says so. The watch gives up quietly on a
// tool still starting after the watch's time.
void WatchToolStart(const TProcessSlot &ASlot, const QString &AProgram) {
  auto *watch = new QTimer(QCoreApplication::instance());
  watch->setInterval(ToolStartPollMs);
  ToolStartWatches()[ASlot.Pid] = watch;
  QElapsedTimer started;
  started.start();
  QObject::connect(watch, &QTimer::timeout, watch, [started, slot = ASlot, AProgram] {
    const bool ended = !ProgramStillRunning(slot);
    if (ended || !FindWindowByClassOrTitle(slot.WindowClass, QString()).isEmpty() ||
        started.elapsed() > ToolStartWatchMs)
      EndToolStartWatch(slot.Pid);
    if (ended)
      ShowInfoMessage(QStringLiteral("This tool ended before its window opened:\r\n\r\n") +
                      QDir::toNativeSeparators(AProgram));
  });
  watch->start();
}

} // namespace

const TSuiteTool *FindSuiteTool(int ACode) {
  for (const TSuiteTool &tool : SuiteTools)
    if (tool.Code == ACode)
      return &tool;
  return nullptr;
}

int StartOrActivateProgram(const QString &AProgram, const QStringList &AArguments, const QString &AWindowClass,
                           TProcessSlot &ASlot, const QString &AWindowTitle) {
  if (!ASlot.Empty()) {
    if (ProgramStillRunning(ASlot)) {
      BringOwnerWindowToFront(FindWindowByClassOrTitle(AWindowClass, AWindowTitle));
      return ProgramStartedOK;
    }
    ASlot.Clear();
  }
  const QFileInfo file(AProgram);
  if (!file.isFile() || !file.isExecutable())
    return ProgramFileNotFound;
  if (!StartDetachedProgram(AProgram, AArguments, {}, ASlot))
    return ProgramNotStarted;
  ASlot.WindowClass = AWindowClass;
  return ProgramStartedOK;
}

void LaunchSuiteTool(int ACode, TProcessSlot &ASlot, const QStringList &AArguments, const QString &AProgramFolder) {
  const TSuiteTool *tool = FindSuiteTool(ACode);
  if (tool && ACode == BrowserToolCode) {
    OpenUrlInBrowser(QLatin1String(MakerWebAddress));
    return;
  }
  if (!tool || !*tool->Program) {
    ShowInfoMessage(QStringLiteral("This tool is not part of this installation."));
    return;
  }
  const QString program =
      QDir(AProgramFolder.isEmpty() ? Folders::ProgramFolder() : AProgramFolder).filePath(QLatin1String(tool->Program));
  const bool running = ProgramStillRunning(ASlot);
  switch (StartOrActivateProgram(program, AArguments, QLatin1String(tool->Program), ASlot, QString())) {
  case ProgramFileNotFound:
    ShowInfoMessage(QStringLiteral("This tool is not installed:\r\n\r\n") + QDir::toNativeSeparators(program));
    break;
  case ProgramNotStarted:
    ShowInfoMessage(QStringLiteral("This tool could not be started:\r\n\r\n") + QDir::toNativeSeparators(program));
    break;
  default:
    if (!running)
      WatchToolStart(ASlot, program);
    break;
  }
}

void EndStartedProgram(TProcessSlot &ASlot) {
  // Asked to close, a tool still starting has not failed when it ends.
  EndToolStartWatch(ASlot.Pid);
  if (ProgramStillRunning(ASlot))
    AskWindowToClose(ASlot.WindowClass);
}

// --- The support-provider box ---

bool SupportProviderDetails(int AProvider, QString &AName, QStringList &ADetailLines) {
  ADetailLines.clear();
  if (!EnsureMessageTable().GetMemoText(AProvider, ADetailLines))
    return false;
  AName = GetMessageText(9, 1, AProvider);
  // The catalogue's memo starts with the provider's name, which is shown on its own.
  if (!ADetailLines.isEmpty() && ADetailLines.first() == AName)
    ADetailLines.removeFirst();
  return true;
}

void ShowSupportProviderDetails(const QString &AProviderName, const QStringList &ADetailLines) {
  QDialog form(QApplication::activeWindow());
  form.setObjectName(QStringLiteral("TCustomerSupportForm"));
  form.setWindowTitle(QStringLiteral("Support Provider Details"));
  form.setWindowFlag(Qt::Tool);
  auto *name = new QLineEdit(&form);
  name->setObjectName(QStringLiteral("DealerNameEdit"));
  name->setMaxLength(SupportDealerNameLength);
  name->setText(AProviderName);
  name->setReadOnly(true);
  auto *lines = new QListWidget(&form);
  lines->setObjectName(QStringLiteral("DealerListBox"));
  lines->addItems(ADetailLines);
  auto *ok = new QPushButton(QStringLiteral("OK"), &form);
  ok->setObjectName(QStringLiteral("OKButton"));
  QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
  auto *layout = new QVBoxLayout(&form);
  layout->addWidget(name);
  layout->addWidget(lines);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  auto *persist = new TFormStatePersist(&form);
  persist->Resize = false;
  persist->Loaded();
  lines->setMinimumWidth(lines->sizeHintForColumn(0) + 2 * lines->frameWidth());
  form.setFixedSize(form.sizeHint());
  form.exec();
}

// --- The application-property chooser ---

QString AddPropertyPlaceholder(const QString &AText, const QString &APropertyName) {
  const QString placeholder = QLatin1Char('[') + APropertyName + QLatin1Char(']');
  return AText.trimmed().isEmpty() ? placeholder : AText + QLatin1Char(' ') + placeholder;
}

QRect PropertyChooserPlacement(const QPoint &AButtonTopLeft, const QSize &AFormSize, const QRect &ADesktop) {
  QRect r(QPoint(AButtonTopLeft.x(), AButtonTopLeft.y() - AFormSize.height() / 2), AFormSize);
  if (r.left() + r.width() > ADesktop.left() + ADesktop.width())
    r.moveLeft(ADesktop.left() + ADesktop.width() - r.width());
  else if (r.left() < ADesktop.left())
    r.moveLeft(ADesktop.left());
  if (r.top() + r.height() > ADesktop.top() + ADesktop.height())
    r.moveTop(ADesktop.top() + ADesktop.height() - r.height());
  else if (r.top() < ADesktop.top())
    r.moveTop(ADesktop.top());
  return r;
}

QString InsertAppPropertyIntoText(const QString &AText, QWidget *AButton, const TQelAppProperty &AProperties) {
  QDialog form(AButton ? AButton->window() : nullptr);
  form.setObjectName(QStringLiteral("TFrm_SelectQelAppProperty"));
  form.setWindowTitle(QStringLiteral("Select a Property"));
  auto *panel = new QWidget(&form);
  panel->setObjectName(QStringLiteral("Panel2"));
  auto *grid = new QTableWidget(0, PropertyColumnCount, panel);
  grid->setObjectName(QStringLiteral("Grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Description"), QStringLiteral("No.")});
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  for (int i = 0; i < AProperties.GetCount(); ++i) {
    const TAppPropertyRec &property = AProperties.GetItem(i);
    if (!property.Listed)
      continue;
    const int row = grid->rowCount();
    grid->insertRow(row);
    const QString hint = property.Name + QStringLiteral(" = ") + property.Value;
    const QString cells[] = {property.Name, property.Description, QString::number(i)};
    for (int c = 0; c < PropertyColumnCount; ++c) {
      auto *cell = new QTableWidgetItem(cells[c]);
      if (c != pcIndex)
        cell->setToolTip(hint);
      grid->setItem(row, c, cell);
    }
  }
  grid->resizeColumnsToContents();
  if (grid->rowCount() > 0)
    grid->selectRow(0);
  auto *panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(grid);
  auto *buttons = new QDialogButtonBox(&form);
  buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("But_OK"));
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("But_Cancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, &form, &QDialog::accept);
  auto *layout = new QVBoxLayout(&form);
  layout->addWidget(panel);
  layout->addWidget(buttons);
  form.adjustSize();
  if (AButton) {
    const QScreen *screen = AButton->screen() ? AButton->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    form.setGeometry(PropertyChooserPlacement(AButton->mapToGlobal(QPoint(0, 0)), form.size(), desktop));
  }
  if (form.exec() != QDialog::Accepted || grid->currentRow() < 0)
    return AText;
  const int index = grid->item(grid->currentRow(), pcIndex)->text().toInt();
  return AddPropertyPlaceholder(AText, AProperties.GetItem(index).Name);
}
