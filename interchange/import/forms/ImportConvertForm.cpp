#include "interchange/import/forms/ImportConvertForm.h"

#include "components/FormStatePersist.h"
#include "components/foundation/qvPanels.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/MemoPrinting.h"
#include "foundation/ToolChannel.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/forms/ImportFormCsvSettings.h"
#include "platform/ipc/LocalChannel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString ErrorLinePrefix = QStringLiteral("Error on line (");
constexpr int RetryPauseMs = 100;

QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setReadOnly(true);
  edit->setBackgroundRole(QPalette::Window);
  return edit;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

} // namespace

TFrm_ImportConvert::TFrm_ImportConvert(QWidget *AParent, const QString &AName) : QDialog(AParent) {
  setObjectName(AName);
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto *panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  FLab_OutFile = new QLabel(QStringLiteral("Input File:"), panel2);
  FLab_OutFile->setObjectName(QStringLiteral("Lab_OutFile"));
  FEd_InFile = ReadOnlyEdit(panel2, "Ed_InFile");
  FBut_Browse = Button(panel2, "But_Browse", QStringLiteral("B&rowse..."));
  FLab_Selection = new QLabel(panel2);
  FLab_Selection->setObjectName(QStringLiteral("Lab_Selection"));
  FEd_Selection = ReadOnlyEdit(panel2, "Ed_Selection");
  FBut_Selection = Button(panel2, "But_Selection", QStringLiteral("&Select..."));
  FLab_PBar = new QLabel(QStringLiteral("Progress:"), panel2);
  FLab_PBar->setObjectName(QStringLiteral("Lab_PBar"));
  FPBar = new QProgressBar(panel2);
  FPBar->setObjectName(QStringLiteral("PBar"));
  FPBar->setRange(0, 100);
  auto *label2 = new QLabel(QStringLiteral("Messages:"), panel2);
  label2->setObjectName(QStringLiteral("Label2"));
  FMemo = new QPlainTextEdit(panel2);
  FMemo->setObjectName(QStringLiteral("Memo"));
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->viewport()->installEventFilter(this);
  auto *grid = new QGridLayout(panel2);
  grid->addWidget(FLab_OutFile, 0, 0, 1, 2);
  grid->addWidget(FEd_InFile, 1, 0);
  grid->addWidget(FBut_Browse, 1, 1);
  grid->addWidget(FLab_Selection, 2, 0, 1, 2);
  grid->addWidget(FEd_Selection, 3, 0);
  grid->addWidget(FBut_Selection, 3, 1);
  grid->addWidget(FLab_PBar, 4, 0, 1, 2);
  grid->addWidget(FPBar, 5, 0, 1, 2);
  grid->addWidget(label2, 6, 0, 1, 2);
  grid->addWidget(FMemo, 7, 0, 1, 2);
  grid->setRowStretch(7, 1);

  FPanel1 = new QWidget(this);
  FPanel1->setObjectName(QStringLiteral("Panel1"));
  FBut_OK = Button(FPanel1, "But_OK", QString());
  FBut_Close = Button(FPanel1, "But_Close", QStringLiteral("&Close"));
  FBut_Print = Button(FPanel1, "But_Print", QStringLiteral("&Print"));
  auto *buttons = new QHBoxLayout(FPanel1);
  buttons->addWidget(FBut_Print);
  buttons->addStretch();
  buttons->addWidget(FBut_OK);
  buttons->addWidget(FBut_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panel2, 1);
  layout->addWidget(FPanel1);
  resize(560, 460);

  auto *persist = new TFormStatePersist(this);
  persist->setObjectName(QStringLiteral("FormStatePersist1"));
  persist->Loaded();

  FFader1 = new TqvFader(this);
  FFader1->setObjectName(QStringLiteral("Fader1"));
  FFader1->SetControl(FEd_InFile);

  connect(FBut_Browse, &QPushButton::clicked, this, [this] { But_BrowseClick(); });
  connect(FBut_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(FBut_Close, &QPushButton::clicked, this, [this] { But_CloseClick(); });
  connect(FBut_Print, &QPushButton::clicked, this, [this] { But_PrintClick(); });
}

TFrm_ImportConvert::~TFrm_ImportConvert() = default;

void TFrm_ImportConvert::showEvent(QShowEvent *AEvent) {
  QDialog::showEvent(AEvent);
  FormShow();
}

void TFrm_ImportConvert::FormShow() {
  FEd_InFile->clear();
  FEd_Selection->clear();
  FMemo->clear();
  FBut_OK->setEnabled(false);
  FFader1->Start();
}

void TFrm_ImportConvert::UpdateOK() {
  FBut_OK->setEnabled(!FEd_InFile->text().isEmpty() && !FEd_Selection->text().isEmpty());
}

void TFrm_ImportConvert::But_BrowseClick() {
  TqvOpenDialog dialog(this);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, true);
  const QFileInfo current(FEd_InFile->text());
  if (!FEd_InFile->text().isEmpty()) {
    dialog.setDirectory(current.absolutePath());
    dialog.SetFileName(current.fileName());
  }
  dialog.SetDefaultExt(GetDefaultExt());
  dialog.SetFilter(GetFileFilter());
  if (!dialog.Execute())
    return;
  FEd_InFile->setText(QFileInfo(dialog.FileName()).absoluteFilePath());
  FileSelected();
  UpdateOK();
}

void TFrm_ImportConvert::But_OKClick() { FErrorFile.clear(); }

void TFrm_ImportConvert::But_PrintClick() { PrintMemoLines(FMemo); }

void TFrm_ImportConvert::But_CloseClick() { close(); }

bool TFrm_ImportConvert::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == FMemo->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
    // The memo's own handling places the caret first.
    const bool handled = QDialog::eventFilter(AWatched, AEvent);
    QMetaObject::invokeMethod(this, [this] { MemoDblClick(); }, Qt::QueuedConnection);
    return handled;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

std::function<void()> &TFrm_ImportConvert::StartTextEditor() {
  static std::function<void()> start;
  return start;
}

void TFrm_ImportConvert::MemoDblClick() {
  if (FErrorFile.isEmpty() || !QFileInfo(FErrorFile).isFile())
    return;
  QTextCursor cursor = FMemo->textCursor();
  const QTextBlock line = FMemo->document()->findBlock(cursor.position());
  const QString text = line.text();
  if (text.isEmpty() || !text.startsWith(ErrorLinePrefix)) {
    cursor.clearSelection();
    FMemo->setTextCursor(cursor);
    return;
  }
  cursor.setPosition(line.position());
  cursor.setPosition(line.position() + line.length() - 1, QTextCursor::KeepAnchor);
  FMemo->setTextCursor(cursor);
  const QString rest = text.mid(ErrorLinePrefix.size());
  const QString lineNumber = rest.left(rest.indexOf(QLatin1Char(')')));
  if (StartTextEditor())
    StartTextEditor()();
  SendOpenFileRequest(QStringLiteral("True,False,\"%1\",%2").arg(FErrorFile, lineNumber), OpenRequestDeadlineMs);
}

bool SendOpenFileRequest(const QString &AText, int ADeadlineMs) {
  const QString channel = ToolChannelTitle(QStringLiteral("notara"));
  QElapsedTimer waited;
  waited.start();
  do {
    const std::optional<QByteArray> answer =
        LocalChannel::Request(channel, trOpenFile, AText.toUtf8(), ToolChannelAnswerMs);
    if (answer && *answer == "handled")
      return true;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(RetryPauseMs);
  } while (waited.elapsed() < ADeadlineMs);
  return false;
}

bool TFrm_ImportConvert::EditCsvSettings(QChar &AListSeparator, QChar &ADecimalSeparator, QWidget *AParent) {
  TFrm_ImportCsvSettings dialog(AParent);
  dialog.SelectComboChar(dialog.ListSeparatorBox(), AListSeparator);
  dialog.SelectComboChar(dialog.DecimalSymbolBox(), ADecimalSeparator);
  dialog.UpdateOK();
  if (dialog.exec() != QDialog::Accepted)
    return false;
  AListSeparator = dialog.ListSeparator();
  ADecimalSeparator = dialog.DecimalSymbol();
  return true;
}

TLibImportOutput TFrm_ImportConvert::ImportOutput() const { return WidgetImportOutput(FMemo, FLab_PBar, FPBar); }

TLibImportOutput WidgetImportOutput(QPlainTextEdit *AMemo, QLabel *ALabel, QProgressBar *ABar) {
  TLibImportOutput output;
  output.AddLine = [AMemo](const QString &line) { AMemo->appendPlainText(line); };
  output.ClearLines = [AMemo] { AMemo->clear(); };
  output.SetCaption = [ALabel](const QString &caption) { ALabel->setText(caption); };
  output.SetMax = [ABar](int maximum) { ABar->setRange(0, std::max(maximum, 1)); };
  output.SetPosition = [ABar](int position) { ABar->setValue(position); };
  output.ProcessMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  return output;
}
