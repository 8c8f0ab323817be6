#include "protection/studies/coordination/PDResultsForm.h"

#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "studies/ProtectionRecords.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int LabelContext = 13005;

QString LabelText(int number) { return GetMessageText(6, LabelContext, number); }

// The group title of each stage bit of a relay, in the order the groups take them.
struct TStageGroup {
  int32_t Bit;
  int Title;
};
constexpr TStageGroup RelayStageGroups[] = {{1, 1112}, {2, 1114}, {4, 1113}, {16, 1115}, {32, 1116}, {64, 1117}, {8, 1118}};
constexpr int FuseGroupTitles[] = {1112, 1114, 1113};

bool IsRelayKind(int kind) { return kind == 4 || kind == 40 || kind == 400 || kind == 4000; }
bool IsTripUnitKind(int kind) { return kind >= 17 && kind <= 19; }

// The caption and the REALVAL offset within the group (k = 8n - 8) of each row.
struct TRowSource {
  const char *Name;
  int Offset; // 0: the group's saturation flag
};
constexpr TRowSource RowSources[] = {{"PSM", 5}, {"I", 2}, {"Ipu", 3}, {"OpTime", 4},
                                     {"RemTime", 7}, {"PerOp", 6}, {"Status", 1}, {"CTFlag", 8}};

QPointer<TPDResultsForm> &SharedWindow() {
  static QPointer<TPDResultsForm> window;
  return window;
}

} // namespace

QString PDDisplayFormat(int decimals) {
  return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('#'));
}

QString FormatPDValue(const QString &format, double value) {
  const int decimals = int(format.count(QLatin1Char('#')));
  QString text = QString::number(value, 'f', decimals);
  if (decimals > 0) {
    while (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
      text.chop(1);
  }
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString SplitLabelText(const QString &text, int style) {
  const qsizetype at = text.indexOf(QLatin1Char('\\'));
  if (at < 0 || (style != 1 && style != 2))
    return text;
  return style == 1 ? text.left(std::max<qsizetype>(at - 1, 0)) : text.mid(at + 2);
}

TPDResultsForm::TPDResultsForm() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("PDResultsForm"));
  setAttribute(Qt::WA_QuitOnClose, false);
  BuildControls();
}

TPDResultsForm::~TPDResultsForm() {
  if (FERTable)
    FERTable->Close();
  if (FEDTable)
    FEDTable->Close();
}

void TPDResultsForm::BuildControls() {
  auto *grid = new QGridLayout;
  for (int n = 0; n < GroupCount; ++n) {
    GroupBoxes[n] = new QGroupBox(this);
    GroupBoxes[n]->setObjectName(QStringLiteral("GroupBox%1").arg(n + 1));
    auto *rows = new QGridLayout(GroupBoxes[n]);
    for (int r = 0; r < RowCount; ++r) {
      Captions[n][r] = new QLabel(GroupBoxes[n]);
      Captions[n][r]->setObjectName(QStringLiteral("Label_%1%2").arg(QLatin1String(RowSources[r].Name)).arg(n + 1));
      Values[n][r] = new QLabel(GroupBoxes[n]);
      Values[n][r]->setObjectName(QStringLiteral("Value_%1%2").arg(QLatin1String(RowSources[r].Name)).arg(n + 1));
      Values[n][r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      rows->addWidget(Captions[n][r], r, 0);
      rows->addWidget(Values[n][r], r, 1);
    }
    grid->addWidget(GroupBoxes[n], n / 2, n % 2);
  }
  CloseButton = new QPushButton(this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

void TPDResultsForm::closeEvent(QCloseEvent *event) {
  hide();
  event->ignore();
}

void TPDResultsForm::Setup(int networkId, int stateId, int studyType, int studySeq, int stage, int typeCode, int seqNo,
                           int kind, int decimals) {
  setWindowTitle(GetMessageText(5, 8028, 40));
  CloseButton->setText(GetMessageText(5, 8028, 39));
  for (int n = 0; n < GroupCount; ++n) {
    GroupBoxes[n]->show();
    for (int r = 0; r < RowCount; ++r)
      Values[n][r]->clear();
  }
  FERTable = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, networkId, stateId));
  FERTable->SetReadOnly(true);
  FERTable->Open();
  FEDTable = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, networkId, stateId));
  FEDTable->SetReadOnly(true);
  FEDTable->SetIndexName(QStringLiteral("TCIndex"));
  if (!FERTable->FindKey({networkId, stateId, studyType, studySeq, stage, typeCode, seqNo})) {
    ShowInfoMessage(QStringLiteral("Error locating results."));
    return;
  }
  int style = 2;
  if (IsRelayKind(kind)) {
    ShowRelayStages(typeCode, seqNo);
    style = 1;
  } else if (IsTripUnitKind(kind)) {
    ShowTripUnitStages(typeCode, seqNo);
    style = 1;
  } else {
    for (int n = 0; n < 3; ++n)
      GroupBoxes[n]->setTitle(LabelText(FuseGroupTitles[n]));
    GroupBoxes[3]->hide();
  }
  ShowValues(*FERTable, decimals, style, IsTripUnitKind(kind));
}

void TPDResultsForm::ShowValues(TTable &row, int decimals, int labelStyle, bool tripUnit) {
  const QString format = PDDisplayFormat(decimals);
  const auto real = [&](int column) { return row.FieldByName(QStringLiteral("REALVAL%1").arg(column)).AsFloat(); };
  for (int n = 0; n < GroupCount; ++n) {
    const int k = 8 * n;
    const bool saturated = labelStyle == 1 && real(k + 8) == 1;
    const QString captions[RowCount] = {SplitLabelText(LabelText(1105), labelStyle),
                                        LabelText(1102),
                                        tripUnit ? QStringLiteral("Current / Sensor Rating:")
                                                 : SplitLabelText(LabelText(1103), labelStyle),
                                        LabelText(1104),
                                        LabelText(1107),
                                        LabelText(1106),
                                        LabelText(1101),
                                        LabelText(1110)};
    for (int r = 0; r < RowCount; ++r) {
      Captions[n][r]->setText(captions[r]);
      const int offset = RowSources[r].Offset;
      // The status and the saturation flag are whole numbers; the stage's values take the format.
      const bool counted = offset == 1 || offset == 8;
      Values[n][r]->setText(counted ? QString::number(qRound(real(k + offset))) : FormatPDValue(format, real(k + offset)));
    }
    Captions[n][rIpu]->setStyleSheet(saturated ? QStringLiteral("color: red") : QStringLiteral("color: black"));
  }
}

void TPDResultsForm::ShowRelayStages(int typeCode, int seqNo) {
  FEDTable->Open();
  if (!FEDTable->FindKey({typeCode, seqNo, 0, 0})) {
    ShowInfoMessage(QStringLiteral("Error finding data record"));
    FEDTable->Close();
    return;
  }
  setWindowTitle(windowTitle() + QStringLiteral(": ") + FEDTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString());
  for (QGroupBox *group : GroupBoxes)
    group->hide();
  const int32_t bits = ReadStageBits(*FEDTable);
  int shown = 0;
  for (const TStageGroup &stage : RelayStageGroups) {
    if (!(bits & stage.Bit))
      continue;
    if (shown == GroupCount) {
      ShowInfoMessage(QStringLiteral("Relay has more than 4 elements"));
      break;
    }
    GroupBoxes[shown]->setTitle(LabelText(stage.Title));
    GroupBoxes[shown]->show();
    ++shown;
  }
  FEDTable->Close();
}

void TPDResultsForm::ShowTripUnitStages(int typeCode, int seqNo) {
  FEDTable->Open();
  if (FEDTable->FindKey({typeCode, seqNo, 0, 0})) {
    setWindowTitle(windowTitle() + QStringLiteral(": ") + FEDTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString());
    if (ReadTripUnitSingleElement(*FEDTable)) {
      GroupBoxes[0]->setTitle(LabelText(1118));
      GroupBoxes[1]->hide();
      GroupBoxes[2]->hide();
    } else {
      for (int n = 0; n < 3; ++n)
        GroupBoxes[n]->setTitle(LabelText(FuseGroupTitles[n]));
    }
  } else {
    for (int n = 0; n < 3; ++n)
      GroupBoxes[n]->hide();
  }
  GroupBoxes[3]->hide();
  FEDTable->Close();
}

QWidget *ShowPDResultsForm(int networkId, int stateId, int studyType, int studySeq, int stage, int typeCode, int seqNo,
                           int kind, int decimals) {
  QPointer<TPDResultsForm> &window = SharedWindow();
  if (!window)
    window = new TPDResultsForm;
  window->Setup(networkId, stateId, studyType, studySeq, stage, typeCode, seqNo, kind, decimals);
  window->show();
  return window;
}

void InstallPDResultsForm() {
  SetPDResultsForm([](const TPDResultsRequest &r) {
    return ShowPDResultsForm(r.NetworkId, r.StateId, r.StudyType, r.StudySeq, r.Stage, r.TypeCode, r.SeqNo, r.Subclass,
                             r.Decimals);
  });
}
