#include "blox/BlockDialogWindows.h"

#include "blox/FrmWindSpeedConverter.h"
#include "blox/Load2DLookupForm.h"

#include "blox/AddSignalForm.h"
#include "blox/DiagramWindow.h"
#include "blox/MainForm.h"
#include "blox/core/BloxSignal.h"
#include "blox/model/Diagram.h"
#include "components/ValidatedEdits.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

QLabel *Panel(QWidget *AParent, const QString &AName, const QString &ACaption, TColor AColour, QSize ASize) {
  auto *panel = new QLabel(ACaption, AParent);
  panel->setObjectName(AName);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(13);
  font.setBold(true);
  panel->setFont(font);
  panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, ColourToQColor(AColour));
  panel->setPalette(p);
  panel->resize(ASize);
  return panel;
}

QLabel *Text(const QString &ACaption, bool ABold, TColor AColour = clBlack) {
  auto *label = new QLabel(ACaption);
  QFont font = label->font();
  font.setBold(ABold);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, ColourToQColor(AColour));
  label->setPalette(p);
  return label;
}

} // namespace

// --- Polarity pop-up ---

QPoint PosNegFormPosition(QPoint ACursor, QSize AForm, const QRect &ADesktop) {
  int left = ACursor.x(), top = ACursor.y();
  if (left + AForm.width() > ADesktop.right() + 1)
    left = ADesktop.right() + 1 - AForm.width();
  if (top + AForm.height() > ADesktop.bottom() + 1)
    top = ADesktop.bottom() + 1 - AForm.height();
  return {left, top};
}

TfrmPosNegForm::TfrmPosNegForm(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint), Panel1(new QFrame(this)),
      Pan_Positive(Panel(Panel1, QStringLiteral("Pan_Positive"), QStringLiteral("   +   |  Positive"), clLime, {133, 25})),
      Pan_Negative(Panel(Panel1, QStringLiteral("Pan_Negative"), QStringLiteral("    -   |  Negative"), clRed, {133, 26})) {
  setObjectName(QStringLiteral("frmPosNegForm"));
  setWindowTitle(QStringLiteral("Choose Input Polarity"));
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAutoFillBackground(true);
  QPalette p = Panel1->palette();
  p.setColor(QPalette::Window, Qt::black);
  Panel1->setPalette(p);
  Pan_Positive->installEventFilter(this);
  Pan_Negative->installEventFilter(this);
  resize(223, 53);
}

void TfrmPosNegForm::FormShow(QPoint ACursor, const QRect &ADesktop) {
  Pan_Positive->move(1, 1);
  Pan_Negative->move(1, Pan_Positive->y() + Pan_Positive->height() + 1);
  resize(Pan_Negative->width() + 2, Pan_Positive->height() + Pan_Negative->height() + 3);
  Panel1->setGeometry(rect());
  move(PosNegFormPosition(ACursor, size(), ADesktop));
}

void TfrmPosNegForm::showEvent(QShowEvent *AEvent) {
  const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  FormShow(QCursor::pos(), screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
  QDialog::showEvent(AEvent);
}

void TfrmPosNegForm::Pan_PositiveClick() {
  positive = true;
  accept();
}

void TfrmPosNegForm::Pan_NegativeClick() {
  positive = false;
  accept();
}

void TfrmPosNegForm::keyPressEvent(QKeyEvent *AEvent) {
  if (AEvent->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}

bool TfrmPosNegForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::MouseButtonRelease) {
    if (AWatched == Pan_Positive)
      Pan_PositiveClick();
    else if (AWatched == Pan_Negative)
      Pan_NegativeClick();
    return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

// --- Selector dialog ---

TfrmAddSelector::TfrmAddSelector(QWidget *AOwner)
    : TfrmAddBlockMain(AOwner), GroupBox1(new QGroupBox(QStringLiteral("Selection Method"), this)),
      Cbo_SelectionMethod(new QComboBox(GroupBox1)), Ed_Threshold(new TqvFloatEdit(this)) {
  setObjectName(QStringLiteral("frmAddSelector"));
  setWindowTitle(QStringLiteral("Selector Switch"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  Cbo_SelectionMethod->setObjectName(QStringLiteral("Cbo_SelectionMethod"));
  Cbo_SelectionMethod->addItems({QStringLiteral("Control Variable < Threshold"), QStringLiteral("Control Variable > Threshold")});
  Cbo_SelectionMethod->setCurrentIndex(1);
  Ed_Threshold->setObjectName(QStringLiteral("Ed_Threshold"));
  Ed_Threshold->SetAllowNegative(true);
  Ed_Threshold->SetHasBlankValue(true);
  Ed_Threshold->SetBlankValue(BlankThreshold);

  auto *rule = new QHBoxLayout;
  rule->addWidget(Text(QStringLiteral("If ("), true));
  rule->addWidget(Cbo_SelectionMethod, 1);
  rule->addWidget(Text(QStringLiteral(") Then"), true));
  auto *outcome = new QHBoxLayout;
  outcome->addWidget(Text(QStringLiteral("Vout = V1"), false, clBlue));
  outcome->addWidget(Text(QStringLiteral("Else"), true));
  outcome->addWidget(Text(QStringLiteral("Vout = V2"), false, clBlue));
  outcome->addStretch();
  auto *group = new QVBoxLayout(GroupBox1);
  group->addLayout(rule);
  group->addLayout(outcome);
  AboveLabel()->addWidget(GroupBox1);
  auto *threshold = new QHBoxLayout;
  auto *thresholdLabel = new QLabel(QStringLiteral("Threshold:"), this);
  thresholdLabel->setBuddy(Ed_Threshold);
  threshold->addWidget(thresholdLabel);
  threshold->addWidget(Ed_Threshold);
  threshold->addStretch();
  BelowLabel()->addLayout(threshold);
  resize(257, 230);
}

void TfrmAddSelector::SetUp(int AMethod, const QString &ALabel, float AThreshold) {
  Cbo_SelectionMethod->setCurrentIndex(AMethod - 1);
  Ed_Threshold->SetValue(AThreshold);
  SetLabelText(ALabel);
}

float TfrmAddSelector::GetThreshold() const { return float(Ed_Threshold->Value()); }

int TfrmAddSelector::GetSelectionMethod() const { return Cbo_SelectionMethod->currentIndex() + 1; }

// --- The program's block dialogs ---

TBloxBlockDialogs::TBloxBlockDialogs(TfrmMainForm &AMain) : FMain(AMain), FPrevious(SetBlockDialogs(this)) {}

TBloxBlockDialogs::~TBloxBlockDialogs() { SetBlockDialogs(FPrevious); }

int TBloxBlockDialogs::ChooseInputSign() {
  TfrmPosNegForm form;
  if (form.exec() != QDialog::Accepted)
    return 0;
  return form.Positive() ? 1 : -1;
}

bool TBloxBlockDialogs::ChooseSignal(TSignalChoice &ASignal) {
  const TBloxSignal *table = &InputSignals();
  if (ASignal.Category == scOutputSignal)
    table = &OutputSignals();
  else if (ASignal.Category == scTarget)
    table = &TargetSignals();
  else if (ASignal.Category == scControlInput)
    table = &ControlInputSignals();
  const TfrmDiagramWindow *window = FMain.ActiveWindow();
  const uint8_t simType = window && window->Diagram() ? window->Diagram()->SimType : 0;
  TfrmAddSignal dialog(&FMain);
  dialog.SetUp(*table, simType, ASignal.SignalNo, ASignal.Code, ASignal.Label, ASignal.Title);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  ASignal.SignalNo = dialog.GetSignalNo();
  dialog.GetLabelText(ASignal.Label);
  return true;
}

bool TBloxBlockDialogs::ChooseSelector(int &AMethod, float &AThreshold, QString &ALabel) {
  TfrmAddSelector dialog(&FMain);
  dialog.SetUp(AMethod, ALabel, AThreshold);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  AMethod = dialog.GetSelectionMethod();
  AThreshold = dialog.GetThreshold();
  dialog.GetLabelText(ALabel);
  return true;
}

bool TBloxBlockDialogs::ChooseLookupTable(TLookupTableChoice &AChoice) {
  TfrmLoad2DLookUp dialog(&FMain);
  dialog.SetLabelText(AChoice.Label);
  dialog.SetCaptionText(AChoice.Caption);
  if (AChoice.BlockTable && AChoice.BlockTable->CellCount() > 0)
    dialog.SetTableName(AChoice.TableName);
  dialog.SetBlockTable(AChoice.BlockTable);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  AChoice.NewTable = dialog.Loaded() ? dialog.NewTable() : T2DTable();
  if (!dialog.Loaded())
    AChoice.NewTable.Clear();
  AChoice.Caption = dialog.GetCaptionText();
  dialog.GetLabelText(AChoice.Label);
  return true;
}

bool TBloxBlockDialogs::ChooseConversionMethod(int &ASelector, QString &ALabel) {
  TfrmWindSpeedConverter dialog(&FMain);
  ShowConversionMethod(dialog, ALabel, ASelector);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  ASelector = GetConversionMethod(dialog);
  dialog.GetLabelText(ALabel);
  return true;
}

bool TBloxBlockDialogs::OtherBlockLabelled(const TbMain &ABlock, const QString &ALabel) {
  const TfrmDiagramWindow *window = FMain.ActiveWindow();
  if (!window || !window->Diagram())
    return false;
  for (const auto &b : window->Diagram()->Blocks)
    if (b.get() != &ABlock && b->SeqNo != ABlock.SeqNo &&
        b->LabelEdit().Text().compare(ALabel, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void TBloxBlockDialogs::EditDialogClosed(TbMain &ABlock, bool AKeep) {
  QPointer<TfrmDiagramWindow> window = FMain.ActiveWindow();
  if (!window)
    return;
  TbMain *block = &ABlock;
  QTimer::singleShot(0, window, [window, block, AKeep] {
    if (!window || window->CurrentBlock() != block)
      return;
    if (AKeep)
      window->FormClick();
    else
      window->RemoveCurrentBlock();
  });
}
