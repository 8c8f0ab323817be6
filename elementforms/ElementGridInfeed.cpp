/*
 * Edits a grid infeed's voltage and its three-phase and single-phase levels with their X/R ratios,
 * and shows the resulting impedances as the user types. Each change of text runs
 * UpdateImpedanceValues, which parses all five edits and converts them through
 * GridInfeedImpedances. SpecificDataOkay checks the ranges on the table's row and then the sign of
 * the zero-sequence values on the typed texts. The order voltage, three-phase level and ratio,
 * single-phase level and ratio runs through REALVAL1 to REALVAL5 and the list of edits alike.
 */
#include "elementforms/ElementGridInfeed.h"

#include "components/dataforms/FrmToolbar.h"
#include "engines/common/UnitDictionary.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int GridInfeedContext = 8005;

QString GridInfeedText(int number) { return GetMessageText(5, GridInfeedContext, number); }
// Captions mark their shortcut letter with an ampersand, which has to go when the text is used
// inside a message.
QString GridInfeedPlain(int number) { return GridInfeedText(number).remove(QLatin1Char('&')); }
QString GridInfeedNumber(double value) { return QString::number(value, 'g', 5); }

QLabel *GridInfeedLabel(const QString &name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

} // namespace

TGridInfeedImpedances GridInfeedImpedances(double v, double s3, double k3, double s1, double k1, double baseMVA) {
  // The source's impedances come on its three-phase level; the form shows them on the study's.
  const TSourceImpedances z = GridInfeedSourceImpedances(v, s3, k3, s1, k1);
  // Per-unit impedance grows in proportion to the base. With a base of 100 and a level of 500 the
  // factor is 0.2, so 0.1 on the source's level shows as 0.02. A level of 0 gives values that are
  // not finite, which UpdateImpedanceValues does not show.
  const double toBase = baseMVA / s3;
  return {z.R1 * toBase, z.X1 * toBase, z.R0 * toBase, z.X0 * toBase};
}

TElementGridInfeedForm::TElementGridInfeedForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  setObjectName(QStringLiteral("ElementGridInfeedForm"));
  PageControl1->setTabText(0, GridInfeedText(0));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->addWidget(GridInfeedLabel(QStringLiteral("Lab_Info"), GridInfeedText(11), page));
  const auto edit = [this, page](const char *name, const char *field) {
    auto *e = new TDBEdit(page);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    return e;
  };
  auto *voltage = new QHBoxLayout;
  voltage->addWidget(GridInfeedLabel(QStringLiteral("Label_Vpu"), GridInfeedText(1), page));
  DBEdit_Vpu = edit("DBEdit_Vpu", "REALVAL1");
  DBEdit_Vpu->SetCaption(GridInfeedPlain(1));
  voltage->addWidget(DBEdit_Vpu);
  KindLayout()->addLayout(voltage);
  // The edits come in as references to the form's pointers, so the call fills the members. Both
  // groups share the same two labels, so each edit's caption starts with the group's title to tell
  // them apart.
  const auto levelGroup = [&](const char *name, int caption, const char *suffix, TDBEdit *&mva, TDBEdit *&x2r,
                              const char *mvaName, const char *mvaField, const char *x2rName, const char *x2rField) {
    auto *group = new QGroupBox(GridInfeedText(caption), page);
    group->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(group);
    grid->addWidget(GridInfeedLabel(QStringLiteral("Label_MVA_%1").arg(QLatin1String(suffix)), GridInfeedText(2), group), 0, 0);
    mva = edit(mvaName, mvaField);
    mva->SetCaption(GridInfeedPlain(caption) + QLatin1Char(' ') + GridInfeedPlain(2));
    grid->addWidget(mva, 0, 1);
    grid->addWidget(GridInfeedLabel(QStringLiteral("Label_X2R_%1").arg(QLatin1String(suffix)), GridInfeedText(3), group), 1, 0);
    x2r = edit(x2rName, x2rField);
    x2r->SetCaption(GridInfeedPlain(caption) + QLatin1Char(' ') + GridInfeedPlain(3));
    grid->addWidget(x2r, 1, 1);
    KindLayout()->addWidget(group);
  };
  levelGroup("Grp_3ph", 4, "3ph", DBEdit_TphMVA, DBEdit_TphX2R, "DBEdit_TphMVA", "REALVAL2", "DBEdit_TphX2R", "REALVAL3");
  levelGroup("Grp_1ph", 5, "1ph", DBEdit_SphMVA, DBEdit_SphX2R, "DBEdit_SphMVA", "REALVAL4", "DBEdit_SphX2R", "REALVAL5");
  const auto resultGroup = [&](const char *name, int caption, const char *r, const char *x, QLabel *&rValue,
                               QLabel *&xValue) {
    auto *group = new QGroupBox(GridInfeedText(caption), page);
    group->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(group);
    grid->addWidget(GridInfeedLabel(QStringLiteral("Lab_") + QLatin1String(r), GridInfeedText(9), group), 0, 0);
    rValue = GridInfeedLabel(QStringLiteral("Lab_Val_") + QLatin1String(r), QString(), group);
    grid->addWidget(rValue, 0, 1);
    grid->addWidget(GridInfeedLabel(QStringLiteral("Lab_") + QLatin1String(x), GridInfeedText(10), group), 1, 0);
    xValue = GridInfeedLabel(QStringLiteral("Lab_Val_") + QLatin1String(x), QString(), group);
    grid->addWidget(xValue, 1, 1);
    KindLayout()->addWidget(group);
  };
  resultGroup("Grp_Z1", 7, "R1", "X1", Lab_Val_R1, Lab_Val_X1);
  resultGroup("Grp_Z0", 8, "R0", "X0", Lab_Val_R0, Lab_Val_X0);
  // Connected only once the result labels exist, because the slot writes to them.
  for (TDBEdit *e : {DBEdit_Vpu, DBEdit_TphMVA, DBEdit_TphX2R, DBEdit_SphMVA, DBEdit_SphX2R})
    connect(e, &QLineEdit::textChanged, this, &TElementGridInfeedForm::UpdateImpedanceValues);
}

TElementGridInfeedForm::~TElementGridInfeedForm() = default;

bool TElementGridInfeedForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  return LoadKindData([this] {
    Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_GridInfeed"));
    Toolbar()->SetManualPage(3);
    for (TDBEdit *e : {DBEdit_Vpu, DBEdit_TphMVA, DBEdit_TphX2R, DBEdit_SphMVA, DBEdit_SphX2R})
      e->setReadOnly(EditMode() == ModeView);
    // A new infeed takes its busbar from the placement; a saved one keeps its own.
    if (IsNewRecord())
      TableElementData->FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
    DataSource1.DataChanged();
    FillLibraryFields(2, 5, 0);
    // Called outright because textChanged is not emitted when an edit's text stays the same.
    UpdateImpedanceValues();
  });
}

// Reports two things separately. allFilled says only that no edit is blank, while an entry that is
// not a finite number makes the result a default one, even with allFilled true.
TGridInfeedImpedances TElementGridInfeedForm::TypedImpedances(bool &allFilled) const {
  double values[5] = {};
  bool numbers = true;
  allFilled = true;
  // The order must match the parameters of GridInfeedImpedances, since the values are passed on by
  // position.
  const TDBEdit *edits[] = {DBEdit_Vpu, DBEdit_TphMVA, DBEdit_TphX2R, DBEdit_SphMVA, DBEdit_SphX2R};
  for (int i = 0; i < 5; ++i) {
    const QString text = edits[i]->text().trimmed();
    allFilled = allFilled && !text.isEmpty();
    bool ok = false;
    values[i] = text.toDouble(&ok);
    numbers = numbers && ok && std::isfinite(values[i]);
  }
  if (!numbers)
    return {};
  return GridInfeedImpedances(values[0], values[1], values[2], values[3], values[4], BaseMVA());
}

void TElementGridInfeedForm::UpdateImpedanceValues() {
  bool allFilled = false;
  const TGridInfeedImpedances z = TypedImpedances(allFilled);
  // Turns R0 and X0 back to blue before the early return below, so that the red of an earlier
  // negative value does not stay on a cleared label.
  ShowText(Lab_Val_R0, Lab_Val_R0->text(), Qt::blue);
  ShowText(Lab_Val_X0, Lab_Val_X0->text(), Qt::blue);
  // Levels of zero give no impedance to show while they are being typed.
  const bool finite = std::isfinite(z.R1) && std::isfinite(z.X1) && std::isfinite(z.R0) && std::isfinite(z.X0);
  if (!allFilled || !finite) {
    for (QLabel *label : {Lab_Val_R1, Lab_Val_X1, Lab_Val_R0, Lab_Val_X0})
      label->clear();
    return;
  }
  Lab_Val_R1->setText(FormatRealTrimmed(3, z.R1));
  Lab_Val_X1->setText(FormatRealTrimmed(3, z.X1));
  // Red warns while typing of the negative zero-sequence values that SpecificDataOkay will refuse.
  ShowText(Lab_Val_R0, FormatRealTrimmed(3, z.R0), z.R0 < 0 ? Qt::red : Qt::blue);
  ShowText(Lab_Val_X0, FormatRealTrimmed(3, z.X0), z.X0 < 0 ? Qt::red : Qt::blue);
}

// Brings the data page forward before giving the edit the focus, so the user can see the edit the
// message is about.
void TElementGridInfeedForm::Refuse(TDBEdit *edit, const QString &message) {
  PageControl1->setCurrentWidget(TabSheet1);
  edit->setFocus();
  ShowInfoMessage(message);
}

// Stops at the first value out of range. The order matters: the voltage sets the limit of the
// three-phase level, which in turn sets that of the single-phase level.
bool TElementGridInfeedForm::SpecificDataOkay() {
  const auto real = [this](int n) { return TableElementData->FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat(); };
  const auto message = [](int number, const QStringList &values) {
    int count = 0;
    return FormatMessageText(5, 8001, number, values, count);
  };
  const QString threePhase = GridInfeedPlain(4) + QLatin1Char(' ');
  const QString singlePhase = GridInfeedPlain(5) + QLatin1Char(' ');
  const QString zero = GridInfeedNumber(0);
  // Written as a negated range so that a NaN, which fails every comparison, is refused too. The
  // ends are excluded: 0 and 2 are both refused.
  if (!(real(1) > 0 && real(1) < 2)) {
    Refuse(DBEdit_Vpu, message(18, {GridInfeedPlain(1), zero, GridInfeedNumber(2)}));
    return false;
  }
  // A level above this leaves the infeed a negligible impedance, which the network's equations
  // cannot take.
  const double maxMVA = real(1) * BaseMVA() / NegligibleImpedance;
  // The limit moves with the voltage and the study's base. If NegligibleImpedance were 0.001, a
  // voltage of 1 on a base of 100 would allow levels below 100000.
  if (!(real(2) > 0 && real(2) < maxMVA)) {
    Refuse(DBEdit_TphMVA, message(18, {threePhase + GridInfeedPlain(2), zero, GridInfeedNumber(maxMVA)}));
    return false;
  }
  if (!(real(3) > 0 && real(3) < GridInfeedMaxX2R)) {
    Refuse(DBEdit_TphX2R, message(18, {threePhase + GridInfeedPlain(3), zero, GridInfeedNumber(GridInfeedMaxX2R)}));
    return false;
  }
  // A three-phase level of 100 allows a single-phase level below 150. In symmetrical components
  // 1.5 is the ratio reached when the zero-sequence impedance falls to nothing.
  if (!(real(4) > 0 && real(4) < 1.5 * real(2))) {
    Refuse(DBEdit_SphMVA, message(18, {singlePhase + GridInfeedPlain(2), zero, GridInfeedNumber(1.5 * real(2))}));
    return false;
  }
  if (!(real(5) > 0 && real(5) < GridInfeedMaxX2R)) {
    Refuse(DBEdit_SphX2R, message(18, {singlePhase + GridInfeedPlain(3), zero, GridInfeedNumber(GridInfeedMaxX2R)}));
    return false;
  }
  bool allFilled = false;
  // Values that are each within range can still combine into a negative zero-sequence resistance
  // or reactance, so the result is tested as well.
  const TGridInfeedImpedances z = TypedImpedances(allFilled);
  if (z.R0 < 0 || z.X0 < 0) {
    Refuse(DBEdit_SphMVA, GridInfeedText(12));
    return false;
  }
  return true;
}

bool TElementGridInfeedForm::NoteChanges() {
  // The arguments are the ones LoadWindow gives to FillLibraryFields. If the snapshot differs and
  // the change is not confirmed, the method ends before the base form notes anything.
  if (!SnapshotUnchanged(2, 5, 0) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}
