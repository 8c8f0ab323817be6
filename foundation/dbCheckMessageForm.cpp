#include "foundation/dbCheckMessageForm.h"

#include "foundation/MemoPrinting.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace {

// The program's one report window, made on first use. Closing hides it; it is deleted with
// the application object, while the widgets it stands on still exist.
std::unique_ptr<TdbCheckMessageForm> &ReportWindow() {
  static std::unique_ptr<TdbCheckMessageForm> window;
  return window;
}

void DeleteReportWindow() { ReportWindow().reset(); }
// The bounds the user left the window at, kept until the program ends.
QRect RememberedBounds;

constexpr int MinWidth = 567;
constexpr int MinHeight = 140;
constexpr int DesignWidth = 640;
constexpr int DesignHeight = 400;

TdbCheckMessageForm &EnsureWindow() {
  if (!ReportWindow()) {
    ReportWindow() = std::make_unique<TdbCheckMessageForm>();
    qAddPostRoutine(DeleteReportWindow);
  }
  return *ReportWindow();
}

void AppendLines(const QStringList &lines) {
  TdbCheckMessageForm &form = EnsureWindow();
  form.PrintButton->setEnabled(true);
  form.ClearButton->setEnabled(true);
  for (const QString &line : lines)
    form.Memo1->appendPlainText(line);
  form.show();
}

// The window is the report of every process that loads the widget library.
class TWindowReport final : public TDbCheckReport {
public:
  TWindowReport() { SetDbCheckReport(this); }
  ~TWindowReport() override { SetDbCheckReport(nullptr); }
  void AddLines(const QStringList &lines) override { AppendLines(lines); }
  bool IsOpen() const override { return DbCheckMessageForm() != nullptr; }
};
const TWindowReport WindowReport;

} // namespace

TdbCheckMessageForm::TdbCheckMessageForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dbCheckMessageForm"));
  setWindowTitle(QStringLiteral("Database check report"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  setModal(false);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFont(QFont(QStringLiteral("Courier New")));
  Memo1->setStyleSheet(QStringLiteral("color: black; background: white;"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setMinimumHeight(36);
  const auto button = [this](const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromLatin1(caption), Panel1);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  PrintButton = button("PrintButton", "&Print");
  ClearButton = button("ClearButton", "C&lear");
  CloseButton = button("CloseButton", "&Close");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1, 1);
  layout->addWidget(Panel1);
  connect(PrintButton, &QPushButton::clicked, this, &TdbCheckMessageForm::PrintButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &TdbCheckMessageForm::ClearButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &TdbCheckMessageForm::CloseButtonClick);
  setMinimumSize(MinWidth, MinHeight);
  FButtonSpacing = CloseButton->sizeHint().width() + 8;
  if (RememberedBounds.isNull()) {
    resize(ScaleToScreenDpi(DesignWidth), ScaleToScreenDpi(DesignHeight));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  } else
    setGeometry(RememberedBounds);
  PlaceButtons();
}

void TdbCheckMessageForm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  PlaceButtons();
}

void TdbCheckMessageForm::PlaceButtons() {
  const int y = (Panel1->height() - CloseButton->sizeHint().height()) / 2;
  CloseButton->move(Panel1->width() - FButtonSpacing, y);
  ClearButton->move(CloseButton->x() - FButtonSpacing, y);
  PrintButton->move(ClearButton->x() - FButtonSpacing, y);
}

void TdbCheckMessageForm::PrintButtonClick() {
  try {
    PrintMemoLines(Memo1);
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TdbCheckMessageForm.PrintButtonClick"), QString(), e.Message());
  }
}

void TdbCheckMessageForm::ClearButtonClick() {
  Memo1->clear();
  PrintButton->setEnabled(false);
}

void TdbCheckMessageForm::CloseButtonClick() {
  RememberedBounds = geometry();
  // A later check starts on an empty window, as on a new one.
  Memo1->clear();
  close();
}

TdbCheckMessageForm *DbCheckMessageForm() {
  TdbCheckMessageForm *window = ReportWindow().get();
  return window && window->isVisible() ? window : nullptr;
}

void ShowDbCheckReport() {
  TdbCheckMessageForm &form = EnsureWindow();
  form.Memo1->clear();
  form.CloseButton->setEnabled(true);
  form.PrintButton->setEnabled(false);
  form.ClearButton->setEnabled(false);
  form.show();
}

QStringList DbCheckReportLines() {
  const TdbCheckMessageForm *window = DbCheckMessageForm();
  if (!window)
    return {};
  return window->Memo1->toPlainText().split(QLatin1Char('\n'));
}
