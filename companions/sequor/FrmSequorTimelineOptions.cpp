#include "companions/sequor/FrmSequorTimelineOptions.h"

#include "companions/sequor/SequorTimelineComponents.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "protection/models/LineWidthComboBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrm_TimelineOptions::TFrm_TimelineOptions(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_TimelineOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *layout = new QVBoxLayout(this);
  auto *colours = new QGroupBox(QStringLiteral("Colours"), this);
  auto *colourRows = new QFormLayout(colours);
  const auto colourPanel = [&](const char *AName, const char *ACaption) {
    auto *panel = new TzrSelectColourPanel(colours);
    panel->setObjectName(QString::fromLatin1(AName));
    panel->setMinimumSize(60, 20);
    colourRows->addRow(QString::fromLatin1(ACaption), panel);
    return panel;
  };
  ColPan_Applied = colourPanel("ColPan_Applied", "Fault Applied:");
  ColPan_Active = colourPanel("ColPan_Active", "Selected Stage:");
  ColPan_Stage = colourPanel("ColPan_Stage", "Stage:");
  ColPan_Cleared = colourPanel("ColPan_Cleared", "Fault Cleared:");
  layout->addWidget(colours);

  auto *lines = new QGroupBox(this);
  auto *lineRows = new QFormLayout(lines);
  auto *lengthRow = new QHBoxLayout;
  Ed_StageLineLength = new TqvIntegerEdit(lines);
  Ed_StageLineLength->setObjectName(QStringLiteral("Ed_StageLineLength"));
  Ed_StageLineLength->SetMinValue(1);
  Ed_StageLineLength->SetMaxValue(1000);
  Ed_StageLineLength->SetValidation(nvBetweenOrEquMinMax);
  Ud_StageLineLength = new QSpinBox(lines);
  Ud_StageLineLength->setObjectName(QStringLiteral("Ud_StageLineLength"));
  Ud_StageLineLength->setRange(1, 1000);
  Ud_StageLineLength->setFixedWidth(18);
  Ud_StageLineLength->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  lengthRow->addWidget(Ed_StageLineLength);
  lengthRow->addWidget(Ud_StageLineLength);
  lineRows->addRow(QStringLiteral("Stage Line Length:"), lengthRow);
  // The up-down control and the edit show one value.
  connect(Ud_StageLineLength, &QSpinBox::valueChanged, this, [this](int AValue) {
    if (Ed_StageLineLength->Value() != AValue)
      Ed_StageLineLength->SetValue(AValue);
  });
  connect(Ed_StageLineLength, &QLineEdit::editingFinished, this,
          [this] { Ud_StageLineLength->setValue(Ed_StageLineLength->Value()); });
  Cbo_StageLineWidth = new TqvLineWidthComboBox(lines);
  Cbo_StageLineWidth->setObjectName(QStringLiteral("Cbo_StageLineWidth"));
  Cbo_StageLineWidth->SetMaxWidth(5);
  Cbo_StageLineWidth->SetMinWidth(1);
  lineRows->addRow(QStringLiteral("Stage Line Width:"), Cbo_StageLineWidth);
  Cbo_TimeLineWidth = new TqvLineWidthComboBox(lines);
  Cbo_TimeLineWidth->setObjectName(QStringLiteral("Cbo_TimeLineWidth"));
  Cbo_TimeLineWidth->SetMaxWidth(10);
  Cbo_TimeLineWidth->SetMinWidth(1);
  lineRows->addRow(QStringLiteral("Time Line Width:"), Cbo_TimeLineWidth);
  layout->addWidget(lines);

  auto *buttons = new QHBoxLayout;
  But_OK = new QPushButton(QStringLiteral("OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  Ed_StageLineLength->SetCancelButton(But_Cancel);
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, [this] {
    Ud_StageLineLength->setValue(Ed_StageLineLength->Value());
    accept();
  });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(186, 271);
}

void TFrm_TimelineOptions::Configure(const TTimelineStageColl &ATimelineStageColl, const TTimelineKey &ATimelineKey,
                                     int ATimelineWidth) {
  ColPan_Applied->SetColour(ATimelineKey.fFaultAppliedColour);
  ColPan_Active->SetColour(ATimelineKey.fActiveColour);
  ColPan_Stage->SetColour(ATimelineKey.fStageColour);
  ColPan_Cleared->SetColour(ATimelineKey.fFaultClearedColour);
  Ud_StageLineLength->setValue(ATimelineStageColl.fStageLineLength);
  Ed_StageLineLength->SetValue(ATimelineStageColl.fStageLineLength);
  Cbo_StageLineWidth->SetWidth(ATimelineStageColl.fStageLineWidth);
  Cbo_TimeLineWidth->SetWidth(ATimelineWidth);
}
