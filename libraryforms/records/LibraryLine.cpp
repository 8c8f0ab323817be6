#include "libraryforms/records/LibraryLine.h"

#include "components/dataforms/DBControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/core/DosLibRecords.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int LineContext = 8009;
constexpr int ImpedanceColumns = 6; // R, X, B, R0, X0, B0: REALVAL5 to REALVAL10
constexpr int FirstImpedanceColumn = 5;
constexpr int IndicatorCount = 4;

// The label of each impedance edit by conversion indicator (rows 1 to 4).
constexpr int ImpedanceLabels[IndicatorCount][ImpedanceColumns] = {
    {10, 20, 30, 40, 50, 60},
    {10, 21, 30, 40, 51, 60},
    {11, 22, 31, 41, 52, 61},
    {12, 23, 32, 42, 53, 62},
};

// Where the values of a line sit in a 128-byte DOS library record, and in the 144-byte
// element records of DOS networks for lines (type code 2) and cables (3). A DOS cable element
// carries one rating, which becomes all three.
struct TDosValue {
  const char *Column;
  bool Integer;
  int LibOffset;
  int LineOffset;
  int CableOffset;
};
constexpr TDosValue DosValues[] = {
    {"REALVAL1", false, 32, 36, 40}, {"REALVAL2", false, 36, 40, 40}, {"REALVAL3", false, 40, 44, 40},
    {"REALVAL4", false, 44, 48, 44}, {"INTVAL1", true, 48, 52, 48},   {"REALVAL5", false, 52, 56, 52},
    {"REALVAL6", false, 56, 60, 56}, {"REALVAL7", false, 60, 64, 60}, {"REALVAL8", false, 64, 68, 64},
    {"REALVAL9", false, 68, 72, 68}, {"REALVAL10", false, 72, 76, 72},
};

struct TDosElementName {
  int TypeCode;
  const char *FirstName;
};
constexpr TDosElementName DosElementNames[] = {{2, "Line001"}, {3, "Cable001"}};

} // namespace

TLibraryLineForm::TLibraryLineForm(QWidget *owner) : TLibraryForm(owner) {
  setObjectName(QStringLiteral("LibraryLineForm"));
  GroupBox1 = NamedGroupBox(TabSheet1, "GroupBox1");
  auto *grid1 = new QGridLayout(GroupBox1);
  AddRealRow(grid1, GroupBox1, Label_kV, "Label_kV", DBEdit_kV, "DBEdit_kV", 4);
  AddRealRow(grid1, GroupBox1, Label_kA1, "Label_kA1", DBEdit_kA1, "DBEdit_kA1", 1);
  AddRealRow(grid1, GroupBox1, Label_kA2, "Label_kA2", DBEdit_kA2, "DBEdit_kA2", 2);
  AddRealRow(grid1, GroupBox1, Label_kA3, "Label_kA3", DBEdit_kA3, "DBEdit_kA3", 3);
  GroupBox2 = NamedGroupBox(TabSheet1, "GroupBox2");
  auto *grid2 = new QGridLayout(GroupBox2);
  Label_Convind = NamedLabel(GroupBox2, "Label_Convind");
  ComboBox_Convind = new QComboBox(GroupBox2);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  AddLabelledRows(grid2, {{Label_Convind, ComboBox_Convind}});
  AddRealRow(grid2, GroupBox2, Label_R, "Label_R", DBEdit_R, "DBEdit_R", 5);
  AddRealRow(grid2, GroupBox2, Label_X, "Label_X", DBEdit_X, "DBEdit_X", 6);
  AddRealRow(grid2, GroupBox2, Label_B, "Label_B", DBEdit_B, "DBEdit_B", 7);
  auto *page1 = new QVBoxLayout(TabSheet1);
  page1->addWidget(GroupBox1);
  page1->addWidget(GroupBox2);
  page1->addStretch();

  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->insertTab(1, TabSheet2, QString());
  GroupBox3 = NamedGroupBox(TabSheet2, "GroupBox3");
  auto *grid3 = new QGridLayout(GroupBox3);
  AddRealRow(grid3, GroupBox3, Label_Rz, "Label_Rz", DBEdit_Rz, "DBEdit_Rz", 8);
  AddRealRow(grid3, GroupBox3, Label_Xz, "Label_Xz", DBEdit_Xz, "DBEdit_Xz", 9);
  AddRealRow(grid3, GroupBox3, Label_Bz, "Label_Bz", DBEdit_Bz, "DBEdit_Bz", 10);
  auto *page2 = new QVBoxLayout(TabSheet2);
  page2->addWidget(GroupBox3);
  page2->addStretch();

  Tab_GeneralInfo = new QWidget(PageControl1);
  Tab_GeneralInfo->setObjectName(QStringLiteral("Tab_GeneralInfo"));
  PageControl1->insertTab(2, Tab_GeneralInfo, QStringLiteral("General Information"));
  Gb_Manufacturer = NamedGroupBox(Tab_GeneralInfo, "Gb_Manufacturer");
  auto *gridM = new QGridLayout(Gb_Manufacturer);
  Label4 = NamedLabel(Gb_Manufacturer, "Label4");
  Label4->setText(QStringLiteral("Manufacturer:"));
  Cbo_Manufacturer = new QComboBox(Gb_Manufacturer);
  Cbo_Manufacturer->setObjectName(QStringLiteral("Cbo_Manufacturer"));
  AddLabelledRows(gridM, {{Label4, Cbo_Manufacturer}});
  auto *pageM = new QVBoxLayout(Tab_GeneralInfo);
  pageM->addWidget(Gb_Manufacturer);
  connect(ComboBox_Convind, &QComboBox::currentIndexChanged, this, &TLibraryLineForm::ComboBox_ConvindChange);
  // The layouts need more room than the fixed 407 where the fonts are larger.
  setFixedSize(432, std::max(407, sizeHint().height()));
}

TLibraryLineForm::~TLibraryLineForm() = default;

double TLibraryLineForm::Real(int n) const { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); }

void TLibraryLineForm::SetPageVisible(QWidget *page, bool visible) {
  PageControl1->setTabVisible(PageControl1->indexOf(page), visible);
}

void TLibraryLineForm::SetRatingLabels(int context) {
  int help = 0;
  QLabel *labels[] = {Label_kV, Label_kA1, Label_kA2, Label_kA3};
  TDBEdit *edits[] = {DBEdit_kV, DBEdit_kA1, DBEdit_kA2, DBEdit_kA3};
  for (int i = 0; i < 4; ++i) {
    labels[i]->setText(GetMessageTextAndHelp(5, context, 2 + i, help));
    edits[i]->setWhatsThis(QString::number(help));
  }
}

void TLibraryLineForm::SetImpedanceLabels(int context, int indicator) {
  if (indicator < 1 || indicator > IndicatorCount)
    return;
  QLabel *labels[ImpedanceColumns] = {Label_R, Label_X, Label_B, Label_Rz, Label_Xz, Label_Bz};
  TDBEdit *edits[ImpedanceColumns] = {DBEdit_R, DBEdit_X, DBEdit_B, DBEdit_Rz, DBEdit_Xz, DBEdit_Bz};
  int help = 0;
  for (int i = 0; i < ImpedanceColumns; ++i) {
    labels[i]->setText(GetMessageTextAndHelp(5, context, ImpedanceLabels[indicator - 1][i], help));
    edits[i]->setWhatsThis(QString::number(help));
  }
}

bool TLibraryLineForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    FLoading = true;
    SetHelp(QStringLiteral("Library_Data_Line"), 2);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, 2));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), GetMessageText(5, 8001, 9));
    SetPageVisible(Tab_GeneralInfo, false);
    PageControl1->setCurrentWidget(TabSheet1);
    SetRatingLabels(LineContext);
    Label_Convind->setText(GetMessageText(5, LineContext, 6));
    ComboBox_Convind->clear();
    for (int i = 0; i < IndicatorCount; ++i)
      ComboBox_Convind->addItem(GetMessageText(5, LineContext, 70 + i));
    const int indicator = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    ComboBox_Convind->setCurrentIndex(indicator >= 1 && indicator <= IndicatorCount ? indicator - 1 : -1);
    SetImpedanceLabels(LineContext, indicator);
    FLoading = false;
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, 8010, 85, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryLineForm::ComboBox_ConvindChange(int index) {
  if (FLoading || index < 0 || EditMode == emView)
    return;
  SetImpedanceLabels(LineContext, index + 1);
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(index + 1);
}

std::vector<TLibraryCheck> TLibraryLineForm::Checks() {
  const auto above0 = [this](int n) { return [this, n] { return Real(n) > 0; }; };
  const auto message = [](int number, std::function<QStringList()> values) {
    return [number, values] { return LibraryCheckMessage(number, values()); };
  };
  std::vector<TLibraryCheck> checks{
      {above0(4), message(17, [this] { return QStringList{LabelCaption(Label_kV), QStringLiteral("0")}; }), DBEdit_kV, TabSheet1},
      {above0(1), message(17, [this] { return QStringList{LabelCaption(Label_kA1), QStringLiteral("0")}; }), DBEdit_kA1, TabSheet1},
      {above0(2),
       message(42, [this] { return QStringList{LabelCaption(Label_kA2), QStringLiteral("0"), LabelCaption(Label_kA1)}; }),
       DBEdit_kA2, TabSheet1},
      {above0(3),
       message(42, [this] { return QStringList{LabelCaption(Label_kA3), QStringLiteral("0"), LabelCaption(Label_kA2)}; }),
       DBEdit_kA3, TabSheet1},
      {[this] {
         const int indicator = DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger();
         return indicator >= 1 && indicator <= IndicatorCount;
       },
       [this] { return LabelCaption(Label_Convind) + QStringLiteral(" not set to a valid option"); }, ComboBox_Convind,
       TabSheet1},
  };
  // A conductor's resistance is never below 0, in either sequence; a blank value is no value
  // and passes. (A negative reactance stands for a compensated line and stays allowed.)
  const struct {
    int Column;
    QLabel *Label;
    TDBEdit *Edit;
    QWidget *Page;
  } resistances[] = {{5, Label_R, DBEdit_R, TabSheet1}, {8, Label_Rz, DBEdit_Rz, TabSheet2}};
  for (const auto &value : resistances)
    checks.push_back({[this, n = value.Column] { return !(Real(n) < 0); },
                      message(19, [label = value.Label] { return QStringList{LabelCaption(label), QStringLiteral("0")}; }),
                      value.Edit, value.Page});
  return checks;
}

bool TLibraryLineForm::ValidateRecord() {
  if (!RunLibraryChecks(Checks()))
    return false;
  if (EditMode != emView)
    SetIntVal2();
  return true;
}

// Which impedance data the key holds, each step overwriting the one before: none, zero
// sequence, positive sequence, both. A key with a susceptance alone keeps what it had.
void TLibraryLineForm::SetIntVal2() {
  if (!LibDataSource->Edit())
    return;
  TField &intVal2 = DataTable().FieldByName(QStringLiteral("INTVAL2"));
  bool allZero = true;
  for (int n = FirstImpedanceColumn; n < FirstImpedanceColumn + ImpedanceColumns; ++n)
    allZero = allZero && ValuesEqual(Real(n), 0);
  const bool zeroSequence = std::fabs(Real(9)) + Real(8) > 0;
  const bool positiveSequence = std::fabs(Real(6)) + Real(5) > 0;
  if (allZero)
    intVal2.SetAsInteger(0);
  if (zeroSequence)
    intVal2.SetAsInteger(1);
  if (positiveSequence)
    intVal2.SetAsInteger(2);
  if (zeroSequence && positiveSequence)
    intVal2.SetAsInteger(3);
}

namespace {

// The DOS programs knew no "none": a record without positive-sequence data has its zero
// sequence at least.
int DosIntVal2(TTable &data) {
  const auto real = [&data](int n) { return data.FieldByName(RealValColumn(n)).AsFloat(); };
  const bool positive = std::fabs(real(6)) + real(5) > 0;
  const bool zero = std::fabs(real(9)) + real(8) > 0;
  return positive && zero ? 3 : positive ? 2 : 1;
}

} // namespace

bool TLibraryLineForm::FillLibRecords(const TDosBytes &record) {
  TTable &data = DataTable();
  try {
    CancelPendingRow(data);
    data.Append();
    for (const TDosValue &v : DosValues) {
      TField &field = data.FieldByName(QString::fromLatin1(v.Column));
      if (v.Integer)
        field.SetAsInteger(record.Int32(v.LibOffset));
      else
        field.SetAsFloat(record.Single(v.LibOffset));
    }
    data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(DosIntVal2(data));
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    ShowAdviseIssueError(QStringLiteral("TLibraryLineForm.FillLibRecords"), QStringLiteral("Error filling line/cable data record"),
                         MessageOf(e));
    return false;
  }
}

bool TLibraryLineForm::FillDatRecords(const TDosBytes &record) {
  TTable &data = DataTable();
  try {
    const int typeCode = record.Int16(DosElementTypeOffset);
    if (typeCode != 2 && typeCode != 3)
      throw EDosLibRecord(QStringLiteral("The element record is of type %1, not a line or cable.").arg(typeCode));
    CancelPendingRow(data);
    data.Append();
    for (const TDosValue &v : DosValues) {
      TField &field = data.FieldByName(QString::fromLatin1(v.Column));
      const int offset = typeCode == 2 ? v.LineOffset : v.CableOffset;
      if (v.Integer)
        field.SetAsInteger(record.Int32(offset));
      else
        field.SetAsFloat(record.Single(offset));
    }
    data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(DosIntVal2(data));
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    ShowAdviseIssueError(QStringLiteral("TLibraryLineForm.FillDatRecords"),
                         QStringLiteral("Error filling line/cable data record from element data"), MessageOf(e));
    return false;
  }
}

bool TLibraryLineForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &,
                                           const QString &dosLibName) {
  if (!FillLibRecords(record))
    return false;
  return ConvertGuarded("TLibraryLineForm.ConvertDosLibRecord", "Error filling line/cable data record from element data",
                        [&] { return DosKeyUnchanged(dosLibName, key, 10, 2, false, false) || AddDosKey(dosLibName, key, 0); });
}

bool TLibraryLineForm::ConvertDosDataRecord(const TDosBytes &record) {
  if (!FillDatRecords(record))
    return false;
  return ConvertGuarded("TLibraryLineForm.ConvertDosDataRecord", "Error filling data record from element data", [&] {
    TDosKeyDescriptor key = DosElementKey(QString(), record);
    for (const TDosElementName &name : DosElementNames)
      if (name.TypeCode == key.TypeCode)
        key.Name = QString::fromLatin1(name.FirstName);
    return AddDosKey(QString(), key, 0);
  });
}

std::unique_ptr<TLibraryForm> MakeLibraryLineForm(int, QWidget *owner) { return std::make_unique<TLibraryLineForm>(owner); }
