/*
 * Edits a mechanical load record whose load model, kept in INTVAL1, decides which controls show
 * and which values are checked. The constructor builds the controls, and LoadWindow then fills the
 * texts, creates the chart and takes a snapshot of the stored curve. Plain values are bound to the
 * row's columns, while the multi-point curve lives in the chart's data and goes back to the row
 * only at the end of a successful ValidateRecord. Until then RecordHasChanged finds curve edits by
 * comparing the chart with the snapshot.
 */
#include "libraryforms/records/LibraryMechanicalLoad.h"

#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/core/MpCurveData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MechanicalLoadContext = 8008;
// The models are numbered 0 to 4, which are also the item positions in the combo box.
constexpr int ModelCount = 5;
const QString CurveField = QStringLiteral("EXTRADATA1");

// The edits of the characteristic: name, column, label and its catalogue number.
struct TValueRow {
  const char *Edit;
  int Column;
  const char *Label;
  int Number;
};
constexpr TValueRow InertiaRow{"DBEdit1", 6, "Label_Inertia", 10};
// Rows are in display order, not column order: columns 1 to 3 hold the T values and 4 and 5 the S
// values. The label and edit arrays in the constructor and in LoadWindow are matched to these rows
// by position, so a change of order here must be made in both.
constexpr TValueRow ThreePointRows[] = {
    {"DBEdit2", 1, "Label_T1", 20}, {"DBEdit3", 4, "Label_S1", 21}, {"DBEdit4", 2, "Label_T2", 22},
    {"DBEdit5", 5, "Label_S2", 23}, {"DBEdit6", 3, "Label_T3", 24},
};

} // namespace

TLibraryMechanicalLoadForm::TLibraryMechanicalLoadForm(QWidget *owner) : TLibraryForm(owner) {
  setObjectName(QStringLiteral("LibraryMechanicalLoadForm"));
  KeepDataVersion = true;
  // Creates a label and its bound edit, stores both in the form's members through the reference
  // parameters, and adds them as a row of the grid.
  const auto edit = [this](QWidget *parent, const TValueRow &row, QLabel *&label, TDBEdit *&control, QGridLayout *grid) {
    label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(row.Label));
    control = BoundRealEdit(parent, row.Edit, row.Column);
    AddLabelledRows(grid, {{label, control}});
  };
  GroupBox_Inertia = new QGroupBox(TabSheet1);
  GroupBox_Inertia->setObjectName(QStringLiteral("GroupBox_Inertia"));
  auto *gridI = new QGridLayout(GroupBox_Inertia);
  Lab_Convind = new QLabel(GroupBox_Inertia);
  Lab_Convind->setObjectName(QStringLiteral("Lab_Convind"));
  Cbo_Convind = new QComboBox(GroupBox_Inertia);
  Cbo_Convind->setObjectName(QStringLiteral("Cbo_Convind"));
  AddLabelledRows(gridI, {{Lab_Convind, Cbo_Convind}});
  edit(GroupBox_Inertia, InertiaRow, Label_Inertia, DBEdit1, gridI);
  GroupBox_TS = new QGroupBox(TabSheet1);
  GroupBox_TS->setObjectName(QStringLiteral("GroupBox_TS"));
  auto *gridTS = new QGridLayout(GroupBox_TS);
  // Addresses of the members, so that the loop below can set the pointers themselves.
  QLabel **labels[] = {&Label_T1, &Label_S1, &Label_T2, &Label_S2, &Label_T3};
  TDBEdit **edits[] = {&DBEdit2, &DBEdit3, &DBEdit4, &DBEdit5, &DBEdit6};
  for (size_t i = 0; i < std::size(ThreePointRows); ++i)
    edit(GroupBox_TS, ThreePointRows[i], *labels[i], *edits[i], gridTS);
  GroupBox_MP = new QGroupBox(TabSheet1);
  GroupBox_MP->setObjectName(QStringLiteral("GroupBox_MP"));
  Panel4 = new QWidget(GroupBox_MP);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setAutoFillBackground(true);
  Panel4->setStyleSheet(QStringLiteral("background: white"));
  Panel4->setMinimumHeight(120);
  // The layout stays empty until LoadWindow puts the chart into it.
  new QVBoxLayout(Panel4);
  Panel4->layout()->setContentsMargins(0, 0, 0, 0);
  MPBtn = new QPushButton(GroupBox_MP);
  MPBtn->setObjectName(QStringLiteral("MPBtn"));
  auto *mp = new QVBoxLayout(GroupBox_MP);
  mp->addWidget(Panel4, 1);
  mp->addWidget(MPBtn, 0, Qt::AlignRight);
  auto *page = new QVBoxLayout(TabSheet1);
  page->addWidget(GroupBox_Inertia);
  page->addWidget(GroupBox_TS);
  page->addWidget(GroupBox_MP, 1);
  page->addStretch();
  connect(Cbo_Convind, &QComboBox::currentIndexChanged, this, &TLibraryMechanicalLoadForm::Cbo_ConvindChange);
  connect(MPBtn, &QPushButton::clicked, this, &TLibraryMechanicalLoadForm::MPBtnClick);
  setFixedSize(432, std::max(480, sizeHint().height()));
}

// Defined here, where TMPCurveData is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
TLibraryMechanicalLoadForm::~TLibraryMechanicalLoadForm() = default;

int TLibraryMechanicalLoadForm::Model() const { return DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger(); }

bool TLibraryMechanicalLoadForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    // Filling the combo box emits currentIndexChanged, and the flag keeps Cbo_ConvindChange from
    // writing to the row meanwhile. Both ways out of the block clear it.
    FLoading = true;
    SetHelp(QStringLiteral("Library_Data_MechanicalLoad"), 16);
    Toolbar->AddInertiaCalculator();
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, 10));
    GroupBox_TS->setTitle(GetMessageText(5, MechanicalLoadContext, 1));
    GroupBox_MP->setTitle(GetMessageText(5, 8001, 14));
    Lab_Convind->setText(GetMessageText(5, MechanicalLoadContext, 11));
    MPBtn->setText(GetMessageText(5, MechanicalLoadContext, 17));
    // Receives the help number that comes with a caption; it is overwritten for each label and
    // copied to the edit beside it.
    int help = 0;
    Label_Inertia->setText(GetMessageTextAndHelp(5, MechanicalLoadContext, InertiaRow.Number, help));
    DBEdit1->setWhatsThis(QString::number(help));
    QLabel *labels[] = {Label_T1, Label_S1, Label_T2, Label_S2, Label_T3};
    TDBEdit *edits[] = {DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6};
    for (size_t i = 0; i < std::size(ThreePointRows); ++i) {
      labels[i]->setText(GetMessageTextAndHelp(5, MechanicalLoadContext, ThreePointRows[i].Number, help));
      edits[i]->setWhatsThis(QString::number(help));
    }
    Cbo_Convind->clear();
    for (int model = 0; model < ModelCount; ++model)
      Cbo_Convind->addItem(GetMessageText(5, MechanicalLoadContext, 12 + model));
    const int model = Model();
    // A stored model outside 0 to 4 leaves the combo box without a selection instead of showing a
    // wrong one.
    Cbo_Convind->setCurrentIndex(model >= 0 && model < ModelCount ? model : -1);
    FSnapshotCurve = std::make_unique<TMPCurveData>();
    FChart = new TMpChart(Panel4, std::make_unique<TMpChartData_ML>());
    FChart->setObjectName(QStringLiteral("MPChart"));
    Panel4->layout()->addWidget(FChart);
    // A curve kept by another model is shown too, so that choosing the multi-point model again
    // starts from it.
    if (model == mlMultiPoint || !DataTable().FieldByName(CurveField).AsBytes().isEmpty()) {
      FSnapshotCurve->LoadFromField(DataTable(), CurveField);
      FChart->LoadFromDataSet(DataTable(), CurveField);
    }
    SetVisibility();
    MPBtn->setEnabled(EditMode != emView);
    FLoading = false;
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, MechanicalLoadContext, 33, QString(), QString(), MessageOf(e));
    return false;
  }
}

// Takes the model from the row, not from the combo box. Models 1 to 3 hide both groups and leave
// the inertia group alone on the page.
void TLibraryMechanicalLoadForm::SetVisibility() {
  const int model = Model();
  GroupBox_TS->setVisible(model == mlThreePoint);
  GroupBox_MP->setVisible(model == mlMultiPoint);
  MPBtn->setVisible(model == mlMultiPoint);
}

// An index of -1 means that nothing is selected, as after clearing the items, and must not be
// stored as a model.
void TLibraryMechanicalLoadForm::Cbo_ConvindChange(int index) {
  if (FLoading || EditMode == emView || index < 0)
    return;
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(index);
  // Runs even if the row could not be put into edit mode; the groups then still follow the model
  // the row holds.
  SetVisibility();
}

void TLibraryMechanicalLoadForm::MPBtnClick() {
  if (FChart)
    FChart->ChartData().Edit();
}

// The curve is compared first because its edits stay in the chart until ValidateRecord saves them,
// so the row alone would not show them.
bool TLibraryMechanicalLoadForm::RecordHasChanged() {
  return (FChart && FSnapshotCurve && FChart->ChartData().Differs(*FSnapshotCurve)) || TLibraryForm::RecordHasChanged();
}

// Checks the inertia for every model, the five characteristic values for the three-point model and
// the curve for the multi-point model. A curve that passes is written to the row here, so this has
// to run before the row is saved.
bool TLibraryMechanicalLoadForm::ValidateRecord() {
  const auto real = [this](int n) { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); };
  const auto atLeast0 = [](double v) { return v >= 0 || FloatsEqual(v, 0, 0); };
  const auto caption = [](const QLabel *label) { return LabelCaption(label); };
  const bool threePoint = Model() == mlThreePoint;
  // Wraps a test so that it passes at once for the other models, whose hidden edits may hold
  // values that would fail.
  const auto whenThreePoint = [threePoint](std::function<bool()> test) {
    return [threePoint, test] { return !threePoint || test(); };
  };
  // T values must rise strictly from at least 0, and S values must rise strictly from at least 0
  // to below 100. For example T 20, 50, 100 with S 30, 80 passes; S 30, 100 fails because the
  // upper limit is excluded, and S 30, 30 fails because the two are equal.
  const std::vector<TLibraryCheck> checks = {
      {[=] { return atLeast0(real(6)); },
       [=, this] { return LibraryCheckMessage(17, {caption(Label_Inertia), QStringLiteral("0")}); }, DBEdit1},
      {whenThreePoint([=] { return atLeast0(real(1)); }),
       [=, this] { return LibraryCheckMessage(19, {caption(Label_T1), QStringLiteral("0")}); }, DBEdit2},
      {whenThreePoint([=] { return atLeast0(real(4)) && real(4) < real(5); }),
       [] { return QStringLiteral("Please ensure that Speed 2 is greater than Speed 1."); }, DBEdit3},
      {whenThreePoint([=] { return real(2) > real(1); }),
       [=, this] { return LibraryCheckMessage(17, {caption(Label_T2), caption(Label_T1)}); }, DBEdit4},
      {whenThreePoint([=] { return real(5) < 100; }),
       [=, this] { return LibraryCheckMessage(18, {caption(Label_S2), caption(Label_S1), QStringLiteral("100")}); }, DBEdit5},
      {whenThreePoint([=] { return real(3) > real(2); }),
       [=, this] { return LibraryCheckMessage(17, {caption(Label_T3), caption(Label_T2)}); }, DBEdit6},
  };
  if (!RunLibraryChecks(checks))
    return false;
  // The other models leave the curve column as it is, so a stored curve survives a change of
  // model.
  if (Model() != mlMultiPoint)
    return true;
  try {
    // Validate reports a bad curve by throwing; the message is shown and the row keeps its earlier
    // curve.
    FChart->ChartData().Validate();
  } catch (const std::exception &e) {
    ShowInfoMessage(MessageOf(e));
    return false;
  }
  FChart->ChartData().SaveToField(DataTable(), CurveField);
  return true;
}

std::unique_ptr<TLibraryForm> MakeLibraryMechanicalLoadForm(int, QWidget *owner) {
  return std::make_unique<TLibraryMechanicalLoadForm>(owner);
}
