#include "libraryforms/records/LibrarySeriesElement.h"

#include "components/dataforms/DBControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int SeriesContext = 8011;

// Each units code: the list item's text and the labels of the resistance and reactance.
struct TUnitsRow {
  int Code;
  int Item;
  int RLabel;
  int XLabel;
};
constexpr TUnitsRow UnitsRows[] = {
    {3, 10, 20, 30}, {1, 11, 20, 31}, {2, 12, 20, 32}, {5, 13, 21, 33}, {4, 14, 22, 34}, {7, 15, 21, 33}, {6, 16, 22, 34},
};

// The list of each subclass: inductor, capacitor, resistor.
const std::vector<int> SubclassCodes[] = {{3, 1, 5, 4, 7, 6}, {3, 2, 5, 4, 7, 6}, {3, 5, 4, 7, 6}};

// The least R + |X| of the codes on the study base, whose values may be tiny but not nil,
// and the number the refusal shows.
struct TSmallestImpedance {
  int Code;
  double Limit;
};
constexpr TSmallestImpedance SmallestImpedances[] = {{7, 0.00001}, {6, 0.001}};

const TUnitsRow *UnitsRowOf(int code) {
  for (const TUnitsRow &row : UnitsRows)
    if (row.Code == code)
      return &row;
  return nullptr;
}

} // namespace

TLibrarySeriesElementForm::TLibrarySeriesElementForm(QWidget *owner) : TLibraryForm(owner) {
  setObjectName(QStringLiteral("LibrarySeriesElementForm"));
  GroupBox3 = new QGroupBox(TabSheet1);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  auto *grid3 = new QGridLayout(GroupBox3);
  AddRealRow(grid3, GroupBox3, Label_MVA, "Label_MVA", DBEdit1, "DBEdit1", 1);
  AddRealRow(grid3, GroupBox3, Label_kV, "Label_kV", DBEdit2, "DBEdit2", 2);
  GroupBox1 = new QGroupBox(TabSheet1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *grid1 = new QGridLayout(GroupBox1);
  Label_Convind = new QLabel(GroupBox1);
  Label_Convind->setObjectName(QStringLiteral("Label_Convind"));
  ComboBox_Convind = new QComboBox(GroupBox1);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  AddLabelledRows(grid1, {{Label_Convind, ComboBox_Convind}});
  AddRealRow(grid1, GroupBox1, Label_R, "Label_R", DBEdit3, "DBEdit3", 3);
  AddRealRow(grid1, GroupBox1, Label_X, "Label_X", DBEdit4, "DBEdit4", 4);
  Label_R->setText(QStringLiteral("R"));
  Label_X->setText(QStringLiteral("X"));
  auto *page = new QVBoxLayout(TabSheet1);
  page->addWidget(GroupBox3);
  page->addWidget(GroupBox1);
  page->addStretch();
  connect(ComboBox_Convind, &QComboBox::currentIndexChanged, this, &TLibrarySeriesElementForm::ComboBox_ConvindChange);
}

TLibrarySeriesElementForm::~TLibrarySeriesElementForm() = default;

std::vector<int> TLibrarySeriesElementForm::UnitCodes(int subClass) {
  return subClass >= 0 && subClass < int(std::size(SubclassCodes)) ? SubclassCodes[subClass] : std::vector<int>{};
}

void TLibrarySeriesElementForm::SetValueLabels(int code) {
  const TUnitsRow *row = UnitsRowOf(code);
  if (!row)
    return;
  int help = 0;
  Label_R->setText(GetMessageTextAndHelp(5, SeriesContext, row->RLabel, help));
  DBEdit3->setWhatsThis(QString::number(help));
  Label_X->setText(GetMessageTextAndHelp(5, SeriesContext, row->XLabel, help));
  DBEdit4->setWhatsThis(QString::number(help));
}

bool TLibrarySeriesElementForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    FLoading = true;
    SetHelp(QStringLiteral("Library_Data_SeriesElement"), 12);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, 2));
    int help = 0;
    Label_MVA->setText(GetMessageTextAndHelp(5, SeriesContext, 2, help));
    DBEdit1->setWhatsThis(QString::number(help));
    Label_kV->setText(GetMessageTextAndHelp(5, SeriesContext, 3, help));
    DBEdit2->setWhatsThis(QString::number(help));
    Label_Convind->setText(GetMessageText(5, SeriesContext, 4));
    FCodes = UnitCodes(SubClass);
    ComboBox_Convind->clear();
    for (int code : FCodes)
      ComboBox_Convind->addItem(GetMessageText(5, SeriesContext, UnitsRowOf(code)->Item));
    const int code = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    const auto at = std::find(FCodes.begin(), FCodes.end(), code);
    ComboBox_Convind->setCurrentIndex(at == FCodes.end() ? -1 : int(at - FCodes.begin()));
    if (at != FCodes.end())
      SetValueLabels(code);
    FLoading = false;
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, SeriesContext, 41, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibrarySeriesElementForm::ComboBox_ConvindChange(int index) {
  if (FLoading || EditMode == emView || index < 0 || index >= int(FCodes.size()))
    return;
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(FCodes[size_t(index)]);
  SetValueLabels(FCodes[size_t(index)]);
}

bool TLibrarySeriesElementForm::ValidateRecord() {
  const auto real = [this](int n) { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); };
  const auto atLeast0 = [](double v) { return v >= 0 || FloatsEqual(v, 0, 0); };
  const int code = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  std::vector<TLibraryCheck> checks = {
      {[=] { return real(1) > 0; }, [this] { return LibraryCheckMessage(17, {LabelCaption(Label_MVA), QStringLiteral("0")}); },
       DBEdit1},
      {[=] { return real(2) > 0; }, [this] { return LibraryCheckMessage(17, {LabelCaption(Label_kV), QStringLiteral("0")}); },
       DBEdit2},
      {[=] { return atLeast0(real(3)); },
       [this] { return LibraryCheckMessage(19, {LabelCaption(Label_R), QStringLiteral("0")}); }, DBEdit3},
      {[=] { return atLeast0(real(4)); },
       [this] { return LibraryCheckMessage(19, {LabelCaption(Label_X), QStringLiteral("0")}); }, DBEdit4},
  };
  for (const TSmallestImpedance &smallest : SmallestImpedances)
    if (smallest.Code == code)
      checks.push_back({[=] {
                          const double sum = real(3) + std::fabs(real(4));
                          return sum > smallest.Limit || FloatsEqual(sum, smallest.Limit, 0);
                        },
                        [this, limit = smallest.Limit] {
                          return LibraryCheckMessage(47, {LabelCaption(Label_R), LabelCaption(Label_X),
                                                          FloatToGeneral(limit, 15)});
                        },
                        DBEdit3});
  return RunLibraryChecks(checks);
}

std::unique_ptr<TLibraryForm> MakeLibrarySeriesElementForm(int subClass, QWidget *owner) {
  return std::make_unique<TLibrarySeriesElementForm>(owner);
}
