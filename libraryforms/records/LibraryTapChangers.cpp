#include "libraryforms/records/LibraryTapChangers.h"

#include "components/dataforms/DBControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/core/DosLibRecords.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/base/Exception.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int TapChangerContext = 8013;
constexpr int TapChangerTypeCode = 5;
constexpr int MostTaps = 101;
constexpr int TapKeyNameLength = 12;

// Where the DOS element record keeps the tapping range.
struct TDosTapValue {
  int Column; // REALVALn
  int Offset;
};
constexpr TDosTapValue DosTapValues[] = {{2, 32}, {1, 36}, {3, 40}};

// (maximum - minimum) / increment is whole when it equals the integral part of itself + 0.5.
bool Whole(double n) { return TLibraryForm::ValuesEqual(n, std::trunc(n + 0.5)); }

} // namespace

TLibraryTapChangerForm::TLibraryTapChangerForm(QWidget *owner) : TLibraryForm(owner) {
  setObjectName(QStringLiteral("LibraryTapChangerForm"));
  GroupBox1 = new QGroupBox(TabSheet1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *grid = new QGridLayout(GroupBox1);
  DBEdit1 = BoundRealEdit(GroupBox1, "DBEdit1", 2);
  DBEdit2 = BoundRealEdit(GroupBox1, "DBEdit2", 1);
  DBEdit3 = BoundRealEdit(GroupBox1, "DBEdit3", 3);
  ComboBox_AddTaps = new QComboBox(GroupBox1);
  ComboBox_AddTaps->setObjectName(QStringLiteral("ComboBox_AddTaps"));
  Label_MaxTap = NamedLabel(GroupBox1, "Label_MaxTap");
  Label_MinTap = NamedLabel(GroupBox1, "Label_MinTap");
  Label_TapInc = NamedLabel(GroupBox1, "Label_TapInc");
  Label_AddTaps = NamedLabel(GroupBox1, "Label_AddTaps");
  AddLabelledRows(grid, {{Label_MaxTap, DBEdit1}, {Label_MinTap, DBEdit2}, {Label_TapInc, DBEdit3}, {Label_AddTaps, ComboBox_AddTaps}});
  auto *page = new QVBoxLayout(TabSheet1);
  page->addWidget(GroupBox1);
  page->addStretch();
  connect(ComboBox_AddTaps, &QComboBox::currentIndexChanged, this, &TLibraryTapChangerForm::ComboBox_AddTapsChange);
}

TLibraryTapChangerForm::~TLibraryTapChangerForm() = default;

double TLibraryTapChangerForm::Real(int n) const { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); }

void TLibraryTapChangerForm::ShowStoredAddTaps() {
  FLoading = true;
  ComboBox_AddTaps->setCurrentIndex(int(Real(4)) / 2);
  FLoading = false;
}

bool TLibraryTapChangerForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    SetHelp(QStringLiteral("Library_Data_TapChanger"), 5);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, 2));
    int help = 0;
    QLabel *labels[] = {Label_MaxTap, Label_MinTap, Label_TapInc};
    TDBEdit *edits[] = {DBEdit1, DBEdit2, DBEdit3};
    for (int i = 0; i < 3; ++i) {
      labels[i]->setText(GetMessageTextAndHelp(5, TapChangerContext, 4 + i, help));
      edits[i]->setWhatsThis(QString::number(help));
    }
    Label_AddTaps->setText(GetMessageText(5, TapChangerContext, 7));
    FLoading = true;
    ComboBox_AddTaps->clear();
    for (int number : {10, 11, 12})
      ComboBox_AddTaps->addItem(GetMessageText(5, TapChangerContext, number));
    FLoading = false;
    ShowStoredAddTaps();
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, TapChangerContext, 45, QString(), QString(), MessageOf(e));
    return false;
  }
}

// An increment not above 0 is refused: a negative one would otherwise pass or fail by the
// accident of the division, and zero cannot divide.
TLibraryCheck TLibraryTapChangerForm::IncrementCheck() {
  return {[this] { return Real(3) > 0; },
          [this] {
            return Real(3) == 0 ? QStringLiteral("The tapping increment must not equal zero.")
                                : LibraryCheckMessage(17, {LabelCaption(Label_TapInc), QStringLiteral("0")});
          },
          DBEdit3};
}

bool TLibraryTapChangerForm::ValidateRecord() {
  const auto n = [this] { return (Real(2) - Real(1)) / Real(3); };
  const std::vector<TLibraryCheck> checks = {
      {[this] { return Real(2) > -100 && Real(2) < 100; },
       [this] { return LibraryCheckMessage(18, {LabelCaption(Label_MaxTap), QStringLiteral("-100"), QStringLiteral("100")}); },
       DBEdit1},
      {[this] { return Real(1) > -100 && Real(1) < Real(2); },
       [this] {
         return LibraryCheckMessage(18, {LabelCaption(Label_MinTap), QStringLiteral("-100"), LabelCaption(Label_MaxTap)});
       },
       DBEdit2},
      IncrementCheck(),
      {[n] { return Whole(n()); },
       [] { return QStringLiteral("The equation, (MaxTap- MinTap)/TapInc, must be an integer."); }, DBEdit1},
      {[this, n] { return ComboBox_AddTaps->currentIndex() <= 0 || int(std::lround(n() + 1)) % 2 == 1; },
       [] {
         return QStringLiteral("The equation, (MaxTap-MinTap)/TapInc + 1, must be an odd number to have 2 or 4 "
                               "additional taps.");
       },
       ComboBox_AddTaps},
      {[this, n] { return n() + 1 + Real(4) <= MostTaps; },
       [this] {
         return QStringLiteral("Then value of ") + LabelCaption(Label_TapInc) + QStringLiteral(" is invalid. ") +
                QStringLiteral("The equation, ((MaxTap - MinTap) / TapInc) + 1 + AddTaps, ") +
                QStringLiteral("must be less than ") + QString::number(MostTaps);
       },
       DBEdit3},
  };
  return RunLibraryChecks(checks);
}

// A choice the range cannot take stores nothing, and the box shows again what is stored.
void TLibraryTapChangerForm::ComboBox_AddTapsChange(int index) {
  if (FLoading || index < 0 || EditMode == emView)
    return;
  LibDataSource->UpdateRecord();
  if (!RunLibraryChecks({IncrementCheck()})) {
    ShowStoredAddTaps();
    return;
  }
  const double n = (Real(2) - Real(1)) / Real(3);
  if (!Whole(n)) {
    ShowInfoMessage(QStringLiteral("The equation '(Max Tapping Range - Min Tapping Range)/ Tapping Increment' must be an "
                                   "integer."));
    ShowStoredAddTaps();
    return;
  }
  if (int(std::lround(n + 1)) % 2 == 0 && index > 0) {
    FLoading = true;
    ComboBox_AddTaps->setCurrentIndex(0);
    FLoading = false;
    ShowInfoMessage(QStringLiteral("The equation '(Max Tapping Range - Min Tapping Range)/ Tapping Increment + 1' must "
                                   "be an odd number to have 2 or 4 additional taps."));
    return;
  }
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(index * 2);
}

bool TLibraryTapChangerForm::FillDatRecords(const TDosBytes &record) {
  TTable &data = DataTable();
  try {
    if (data.State() == TDataSetState::dsEdit || data.State() == TDataSetState::dsInsert)
      data.Cancel();
    data.Append();
    for (const TDosTapValue &v : DosTapValues)
      data.FieldByName(RealValColumn(v.Column)).SetAsFloat(record.Single(v.Offset));
    data.FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(0);
    return true;
  } catch (const std::exception &e) {
    if (data.State() == TDataSetState::dsInsert)
      data.Cancel();
    ShowAdviseIssueError(QStringLiteral("TLibraryTapChangerForm.FillDatRecords"),
                         QStringLiteral("Error filling library tap changer data record"), MessageOf(e));
    return false;
  }
}

bool TLibraryTapChangerForm::TapRecordExists() {
  try {
    // Cursors of their own: the row being added stands appended in the form's data table.
    TTable keys(KeyTable().Database(), KeyTable().TableName());
    keys.SetReadOnly(true);
    keys.Open();
    TTable data(DataTable().Database(), DataTable().TableName());
    data.SetReadOnly(true);
    data.Open();
    for (keys.First(); !keys.Eof(); keys.Next()) {
      if (keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger() != TapChangerTypeCode ||
          keys.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() != KeyStatusLive)
        continue;
      const int keyId = keys.FieldByName(QStringLiteral("KEYID")).AsInteger();
      if (!data.FindKey({keyId, 1, 0}) || !CompareKeys(4, 0, data, false, false))
        continue;
      LibCode = TqvLibCode::Make(keyId, data.FieldByName(QStringLiteral("KEYVERSION")).AsInteger());
      KeyName = keys.FieldByName(QStringLiteral("KEYNAME")).AsString().left(TapKeyNameLength);
      return true;
    }
    return false;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryTapChangerForm.TapRecordExists"),
                         QStringLiteral("Error locating existing tap changer record"), MessageOf(e));
    return false;
  }
}

bool TLibraryTapChangerForm::ConvertDosDataRecord(const TDosBytes &record) {
  if (!FillDatRecords(record))
    return false;
  return ConvertGuarded("TLibraryTapChangerForm.ConvertDosDataRecord", "Error filling library tap changer data record", [&] {
    if (TapRecordExists()) {
      DataTable().Cancel();
      return true;
    }
    return AddDosKey(QString(), DosElementKey(QStringLiteral("TapChange001"), record),
                     DataTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger());
  });
}

std::unique_ptr<TLibraryForm> MakeLibraryTapChangerForm(int, QWidget *owner) {
  return std::make_unique<TLibraryTapChangerForm>(owner);
}
