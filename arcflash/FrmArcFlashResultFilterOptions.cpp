#include "arcflash/FrmArcFlashResultFilterOptions.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashHighlighting.h"
#include "arcflash/FrmArcFlashResult.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/qvPanels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using TOptions = TArcFlashFilterOptions;
constexpr int Count = TOptions::FilterCount;
constexpr const char *ColoursSection = "ArcFlashHighlightingColours";

// A row of the form, criterion by criterion: its controls' names and its caption's message.
struct TCriterionRow {
  const char *Name;
  int Caption;
  bool Distance;
};
constexpr TCriterionRow CriterionRows[Count] = {
    {"FaultCurrent", 17, false},           {"ArcingCurrent", 18, false},
    {"IncidentEnergy", 72, false},         {"HazardRiskCategory", 38, false},
    {"FlashProtectionBoundary", 25, true}, {"LimitedApproachBoundary", 34, true},
    {"RestrictedApproachBoundary", 35, true}, {"ProhibitedApproachBoundary", 36, true},
};
// The rows a study of the later editions shows, top to bottom: no category, no prohibited approach.
constexpr int LaterEditionRows[] = {0, 1, 2, 4, 5, 6};

TFrm_ArcFlashResult &ResultWindowOf(QWidget *AOwner) {
  auto *window = dynamic_cast<TFrm_ArcFlashResult *>(AOwner);
  if (!window)
    throw Exception(QStringLiteral("TFrm_ArcFlashResultFilterOptions.Create: AOwner must be TFrm_ArcFlashResult"));
  return *window;
}

QString ColourValueName(int ACriterion) { return QStringLiteral("AF_Colour%1").arg(ACriterion); }

// The form state's values of the colours, on a form of their own.
class TColourState {
public:
  TColourState() : FState(&FOwner) {
    FState.SectionName = QLatin1String(ColoursSection);
    FState.AutoSaveRestore = false;
    FState.Loaded();
  }
  TFormStatePersist &State() { return FState; }

private:
  QWidget FOwner;
  TFormStatePersist FState;
};

// A colour as the form state file keeps it: "$" and eight hexadecimal digits.
QString StoredColourText(int AColour) { return QStringLiteral("$%1").arg(uint(AColour), 8, 16, QLatin1Char('0')).toUpper(); }

// A threshold as the edit shows it; an unset one as an empty edit.
QString ThresholdText(double AValue) {
  return AValue == double(ArcFlashCriterionOff) ? QString() : QString::number(AValue, 'g', 5);
}

double ThresholdOf(const TqvNumericEdit *AEdit) {
  const QString text = AEdit->text().trimmed();
  if (text.isEmpty())
    return ArcFlashCriterionOff;
  if (const auto *integer = dynamic_cast<const TqvIntegerEdit *>(AEdit))
    return integer->Value();
  return static_cast<const TqvFloatEdit *>(AEdit)->Value();
}

} // namespace

TFrm_ArcFlashResultFilterOptions::TFrm_ArcFlashResultFilterOptions(QWidget *AOwner)
    : QDialog(&ResultWindowOf(AOwner)), FOwner(ResultWindowOf(AOwner)) {
  setObjectName(QStringLiteral("Frm_ArcFlashResultFilterOptions"));
  setWindowTitle(QStringLiteral("Highlighting Faults Where..."));
  if (const TArcFlashFilterOptions *options = FOwner.HighlightingOptions())
    FOptions.Assign(*options);
  FOptions.SetSI(!FOwner.Faults().Imperial());
  FDefaultsInUse = FOptions.DefaultsInUse();
  BuildRows(!FOptions.SI());
  ShowOptions();
  RestoreColours();
  But_Apply->setEnabled(false);
  But_Defaults->setVisible(!FDefaultsInUse);
}

TFrm_ArcFlashResultFilterOptions::~TFrm_ArcFlashResultFilterOptions() = default;

void TFrm_ArcFlashResultFilterOptions::BuildRows(bool AImperial) {
  auto *layout = new QVBoxLayout(this);
  FRows = new QGridLayout;
  layout->addLayout(FRows);
  const QString distanceUnit = GetArcFlashCommonMessage(1, AImperial ? 100 : 99);
  const bool later = FOwner.Faults().Edition() >= 2;
  for (int k = 0; k < Count; ++k) {
    const TCriterionRow &row = CriterionRows[k];
    const QString name = QLatin1String(row.Name);
    Pan[k] = new TzrSelectColourPanel(this);
    Pan[k]->setObjectName(QStringLiteral("Pan_") + name);
    QString caption = GetArcFlashCommonMessage(1, k == TOptions::crIncidentEnergy && AImperial ? 73 : row.Caption);
    if (row.Distance)
      caption += QStringLiteral(" (%1)").arg(distanceUnit);
    Lab[k] = new QLabel(caption + QStringLiteral(" exceeds:"), this);
    Lab[k]->setObjectName(QStringLiteral("Lab_") + name);
    if (k == TOptions::crHazardRiskCategory) {
      auto *edit = new TqvIntegerEdit(this);
      edit->setMaxLength(1);
      edit->SetMinValue(0);
      edit->SetMaxValue(4);
      Ed[k] = edit;
      connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= 0 && value <= 4) {
          But_Apply->setEnabled(true);
          FDefaultsInUse = false;
        }
      });
    } else {
      Ed[k] = new TqvFloatEdit(this);
      connect(Ed[k], &QLineEdit::textEdited, this, &TFrm_ArcFlashResultFilterOptions::Changed);
    }
    Ed[k]->setObjectName(QStringLiteral("Ed_") + name);
    connect(Pan[k], &TzrSelectColourPanel::NewColourConfirm, this, &TFrm_ArcFlashResultFilterOptions::Changed);
    const bool shown = !later || (k != TOptions::crHazardRiskCategory && k != TOptions::crProhibitedBoundary);
    for (QWidget *w : {static_cast<QWidget *>(Pan[k]), static_cast<QWidget *>(Lab[k]), static_cast<QWidget *>(Ed[k])})
      w->setVisible(shown);
  }
  // The later editions' six rows close up, the category's place taken by the boundaries.
  if (later) {
    int r = 0;
    for (int k : LaterEditionRows) {
      FRows->addWidget(Pan[k], r, 0);
      FRows->addWidget(Lab[k], r, 1);
      FRows->addWidget(Ed[k], r, 2);
      ++r;
    }
  } else {
    for (int k = 0; k < Count; ++k) {
      FRows->addWidget(Pan[k], k, 0);
      FRows->addWidget(Lab[k], k, 1);
      FRows->addWidget(Ed[k], k, 2);
    }
  }
  auto *buttons = new QHBoxLayout;
  const auto button = [this, buttons](QPushButton *&AButton, const char *AName, const QString &ACaption) {
    AButton = new QPushButton(ACaption, this);
    AButton->setObjectName(QLatin1String(AName));
    AButton->setAutoDefault(false);
    buttons->addWidget(AButton);
  };
  button(But_Defaults, "But_Defaults", QStringLiteral("Defaults"));
  buttons->addStretch();
  button(But_OK, "But_OK", QStringLiteral("OK"));
  button(But_Cancel, "But_Cancel", QStringLiteral("Cancel"));
  button(But_Apply, "But_Apply", QStringLiteral("Apply"));
  But_OK->setDefault(true);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_ArcFlashResultFilterOptions::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(But_Apply, &QPushButton::clicked, this, &TFrm_ArcFlashResultFilterOptions::Apply);
  connect(But_Defaults, &QPushButton::clicked, this, &TFrm_ArcFlashResultFilterOptions::Defaults);
}

void TFrm_ArcFlashResultFilterOptions::ShowOptions() {
  const double values[Count] = {FOptions.FaultCurrent(),
                                FOptions.ArcingCurrent(),
                                FOptions.DisplayIncidentEnergy(),
                                double(FOptions.HazardRiskCategory()),
                                FOptions.DisplayDistance(TOptions::crArcFlashBoundary),
                                FOptions.DisplayDistance(TOptions::crLimitedBoundary),
                                FOptions.DisplayDistance(TOptions::crRestrictedBoundary),
                                FOptions.DisplayDistance(TOptions::crProhibitedBoundary)};
  // A threshold switched off reads as off in either unit (its stored value is the mark).
  const bool off[Count] = {FOptions.FaultCurrent() == ArcFlashCriterionOff,
                           FOptions.ArcingCurrent() == ArcFlashCriterionOff,
                           FOptions.IncidentEnergyJoules() == ArcFlashCriterionOff ||
                               FOptions.IncidentEnergyCal() == ArcFlashCriterionOff,
                           FOptions.HazardRiskCategory() == int(ArcFlashCriterionOff),
                           FOptions.DistanceMm(TOptions::crArcFlashBoundary) == ArcFlashCriterionOff ||
                               FOptions.DistanceInches(TOptions::crArcFlashBoundary) == ArcFlashCriterionOff,
                           FOptions.DistanceMm(TOptions::crLimitedBoundary) == ArcFlashCriterionOff ||
                               FOptions.DistanceInches(TOptions::crLimitedBoundary) == ArcFlashCriterionOff,
                           FOptions.DistanceMm(TOptions::crRestrictedBoundary) == ArcFlashCriterionOff ||
                               FOptions.DistanceInches(TOptions::crRestrictedBoundary) == ArcFlashCriterionOff,
                           FOptions.DistanceMm(TOptions::crProhibitedBoundary) == ArcFlashCriterionOff ||
                               FOptions.DistanceInches(TOptions::crProhibitedBoundary) == ArcFlashCriterionOff};
  for (int k = 0; k < Count; ++k) {
    const QSignalBlocker blocker(Ed[k]);
    FShownTexts[size_t(k)] = off[k] ? QString() : ThresholdText(values[k]);
    Ed[k]->QLineEdit::setText(FShownTexts[size_t(k)]);
  }
}

void TFrm_ArcFlashResultFilterOptions::Changed() {
  But_Apply->setEnabled(true);
  FDefaultsInUse = false;
  But_Defaults->setVisible(true);
}

void TFrm_ArcFlashResultFilterOptions::RestoreColours() {
  RestoreArcFlashHighlightingColours(FOptions);
  for (int k = 0; k < Count; ++k)
    Pan[k]->SetColour(FOptions.Colour(k));
}

void TFrm_ArcFlashResultFilterOptions::SaveColours() {
  TColourState state;
  for (int k = 0; k < Count; ++k) {
    FOptions.SetColour(k, Pan[k]->Colour());
    state.State().WriteValue(ColourValueName(k), StoredColourText(FOptions.Colour(k)));
  }
}

void TFrm_ArcFlashResultFilterOptions::Apply() {
  // A threshold whose text the user left as shown keeps its stored value, so that showing
  // it rounded to five digits, or in metres, never moves it.
  const auto entered = [this](int k, double &AValue) {
    if (Ed[size_t(k)]->text().trimmed() == FShownTexts[size_t(k)])
      return false;
    AValue = ThresholdOf(Ed[size_t(k)]);
    return true;
  };
  double v = 0;
  if (entered(TOptions::crFaultCurrent, v))
    FOptions.SetFaultCurrent(float(v));
  if (entered(TOptions::crArcingCurrent, v))
    FOptions.SetArcingCurrent(float(v));
  if (entered(TOptions::crHazardRiskCategory, v))
    FOptions.SetHazardRiskCategory(int(v));
  for (int k = TOptions::crArcFlashBoundary; k <= TOptions::crProhibitedBoundary; ++k) {
    if (!entered(k, v))
      continue;
    const auto criterion = TOptions::TCriterion(k);
    const bool cleared = v == double(ArcFlashCriterionOff);
    if (FOptions.SI())
      FOptions.SetDistanceMm(criterion, cleared ? v : v * 1000);
    else
      FOptions.SetDistanceInches(criterion, cleared ? v : v * 12);
  }
  if (entered(TOptions::crIncidentEnergy, v)) {
    if (FOptions.SI())
      FOptions.SetIncidentEnergyJoules(v);
    else
      FOptions.SetIncidentEnergyCal(v);
  }
  FDefaultsInUse = FOptions.CheckDefaults();
  SaveColours();
  ApplyArcFlashHighlightingOptions(FOwner, FOptions);
  ShowOptions();
  But_Apply->setEnabled(false);
}

void TFrm_ArcFlashResultFilterOptions::But_OKClick() {
  Apply();
  accept();
}

void TFrm_ArcFlashResultFilterOptions::Defaults() {
  FOptions.RestoreDefaults();
  ShowOptions();
  FDefaultsInUse = true;
  for (int k = 0; k < Count; ++k)
    Pan[k]->SetColour(ArcFlashDefaultHighlightingColour(k));
  But_Apply->setEnabled(true);
}

void ApplyArcFlashHighlightingOptions(TFrm_ArcFlashResult &AWindow, const TArcFlashFilterOptions &AOptions) {
  AWindow.ApplyHighlightingOptions(AOptions);
}

void ShowArcFlashHighlightingOptions(TFrm_ArcFlashResult &AWindow) {
  TFrm_ArcFlashResultFilterOptions form(&AWindow);
  form.exec();
}
