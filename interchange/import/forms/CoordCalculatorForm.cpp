#include "interchange/import/forms/CoordCalculatorForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/MemoPrinting.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/forms/ImportConvertForm.h"
#include "interchange/import/forms/ImportForm.h"
#include "interchange/import/forms/NetImportForm.h"
#include "interchange/import/network/CoordCalculatorInterface.h"
#include "interchange/import/network/NetImpBranches.h"
#include "interchange/import/network/NetImport.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"
#include "office/foundation/DelimitedString.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_CoordCalculatorInterface::TFrm_CoordCalculatorInterface(TCoordCalculatorInterface &ACalculator, QWidget *AParent)
    : QDialog(AParent), FCalculator(ACalculator) {
  setObjectName(QStringLiteral("Frm_CoordCalculatorInterface"));
  setWindowTitle(QStringLiteral("Coordinate Calculator Interface"));
  setMinimumSize(400, 250);
  const auto label = [this](const char *name, const QString &text) {
    auto *l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  const auto button = [this](const char *name, const QString &text) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  Lab_DataFile = label("Lab_DataFile", QString());
  Lab_Library = label("Lab_Library", QString());
  Lab_Progress = label("Lab_Progress", QStringLiteral("Progress:"));
  ProgBar = new QProgressBar(this);
  ProgBar->setObjectName(QStringLiteral("ProgBar"));
  ProgBar->setRange(0, 100);
  ProgBar->setValue(0);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  But_Print = button("But_Print", QStringLiteral("&Print"));
  But_OK = button("But_OK", QStringLiteral("&Finalise Layout"));
  But_Cancel = button("But_Cancel", QStringLiteral("&Cancel"));

  auto *grid = new QGridLayout;
  grid->addWidget(label("Label1", QStringLiteral("Data File:")), 0, 0);
  grid->addWidget(Lab_DataFile, 0, 1);
  grid->addWidget(label("Label2", QStringLiteral("Library:")), 1, 0);
  grid->addWidget(Lab_Library, 1, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_Print);
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(Lab_Progress);
  layout->addWidget(ProgBar);
  layout->addWidget(Memo, 1);
  layout->addLayout(buttons);
  resize(560, 400);

  connect(But_Print, &QPushButton::clicked, this, [this] { But_PrintClick(); });
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, [this] { But_CancelClick(); });
}

void TFrm_CoordCalculatorInterface::Setup(const TDrawRecordCollection &AElements) {
  FElements = &AElements;
  Lab_DataFile->setText(FCalculator.InputFile());
  Lab_Library->setText(AddTrailingBackslash(FCalculator.LibFolder()) + FCalculator.LibName());
  Memo->clear();
}

void TFrm_CoordCalculatorInterface::ApplyBusbarLayout(TNetImport &AImport) const {
  if (!FElements)
    return;
  for (int i = 0; i < FElements->Count(); ++i) {
    const TDrawElementRec &element = *FElements->GetItem(i);
    if (element.Typecode != tcBusbar)
      break;
    auto *busbar = dynamic_cast<TNetImpElm_Busbar *>(AImport.FindBusbar(element.Name));
    if (!busbar)
      continue;
    busbar->X = element.SymbolX;
    busbar->Y = element.SymbolY;
    busbar->Width = element.Width;
    busbar->Height = element.Height;
    busbar->IDX = -1;
    busbar->IDY = element.SymbolY;
  }
}

void TFrm_CoordCalculatorInterface::But_OKClick() {
  const TLibImportOutput output = WidgetImportOutput(Memo, Lab_Progress, ProgBar);
  auto import = std::make_unique<TNetImport>();
  bool finished = false;
  for (QPushButton *b : {But_Print, But_OK, But_Cancel})
    b->setEnabled(false);
  const auto fail = [this](const QString &message) {
    Memo->appendPlainText(message);
    ShowErrorMessage(QStringLiteral("Error importing network: ") + message);
  };
  try {
    // The file is read again with the separators the first pass read it with.
    TImportSeparatorsScope separators;
    SetListSeparator(FCalculator.ListSeparator());
    SetDecimalSeparator(FCalculator.DecimalSeparator());
    import->Load(FCalculator.InputFile(), ProgramSettings.NetworkDB.Text(), &output, FCalculator.LibFolder(),
                 FCalculator.LibName(), ProgramSettings.NetDBPath.Text());
    import->ValidateData();
    ApplyBusbarLayout(*import);
    FCalculator.CompleteLayout(*import, output);
    import->ValidateGraphics();
    CreateImportedNetwork(*import);
    Finished = {import->NetworkId(), TNetImport::DataStateId, import->GetNetworkName(), import->GetStateName()};
    finished = true;
  } catch (const Exception &e) {
    fail(e.Message());
  } catch (const std::exception &e) {
    fail(QString::fromLocal8Bit(e.what()));
  }
  for (QPushButton *b : {But_Print, But_OK, But_Cancel})
    b->setEnabled(true);
  Lab_Progress->setText(QStringLiteral("Progress:"));
  ProgBar->setValue(0);
  import.reset();
  if (finished)
    accept();
}

void TFrm_CoordCalculatorInterface::But_PrintClick() { PrintMemoLines(Memo); }

void TFrm_CoordCalculatorInterface::But_CancelClick() { reject(); }

bool FinishCoordCalculation(TNetwork &ANetwork, TMainAppWin::TNetworkStateNames &AFinished) {
  TCoordCalculatorInterface *calculator = TCoordCalculatorInterface::Current().get();
  if (!calculator || !ANetwork.DrawRecords)
    return false;
  TFrm_CoordCalculatorInterface form(*calculator, MainAppWindow());
  form.Setup(*ANetwork.DrawRecords);
  if (form.exec() != QDialog::Accepted)
    return false;
  AFinished = form.Finished;
  return true;
}

void InstallCoordCalculation(TMainAppWin &AMain) {
  AMain.HandOvers.CoordCalculatorExists = [] { return TCoordCalculatorInterface::Current() != nullptr; };
  AMain.HandOvers.FinishCoordCalculation = &FinishCoordCalculation;
  AMain.HandOvers.FreeCoordCalculator = [] { TCoordCalculatorInterface::Current().reset(); };
}
