#include "libraryforms/records/LibraryShunts.h"

#include "components/dataforms/DBControls.h"
#include "foundation/MessageBoxes.h"
#include "library/core/DosLibRecords.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int ShuntLastType = 20;
constexpr int ShuntLastHelpedType = 18;

// The checks a shunt type's values take beyond the rated voltage.
enum : unsigned {
  scFirstAtLeast0 = 1,  // the first value is an apparent power
  scPowerFactor = 2,    // the second value is a power factor
  scRealBelowFirst = 4, // the second value is a real power within the first's apparent power
  scRated = 8,          // the values are given on a rating, with a zero sequence
  scImpedance = 16,     // the values are an impedance, which 0 makes a short circuit
};

// What a shunt type shows: the captions of its two values and of its zero-sequence values (0:
// none), its name, and its checks.
struct TShuntType {
  int First, Second, ZeroFirst, ZeroSecond;
  int Name;
  unsigned Checks;
};
constexpr TShuntType ShuntTypes[ShuntLastType] = {
    {30, 40, 0, 0, 10, 0},
    {30, 41, 0, 0, 11, scPowerFactor},
    {31, 41, 0, 0, 12, scFirstAtLeast0 | scPowerFactor},
    {31, 42, 0, 0, 13, scFirstAtLeast0 | scRealBelowFirst},
    {32, 43, 0, 0, 14, 0},
    {32, 41, 0, 0, 15, scPowerFactor},
    {33, 41, 0, 0, 16, scFirstAtLeast0 | scPowerFactor},
    {33, 44, 0, 0, 17, scFirstAtLeast0 | scRealBelowFirst},
    {34, 45, 60, 70, 18, scRated},
    {35, 46, 61, 71, 19, scRated},
    {34, 45, 60, 70, 20, scRated},
    {35, 46, 61, 71, 21, scRated},
    {36, 47, 62, 72, 22, scRated},
    {37, 48, 63, 73, 23, scRated | scImpedance},
    {38, 49, 64, 74, 24, scRated | scImpedance},
    {37, 48, 63, 73, 25, scRated | scImpedance},
    {38, 49, 64, 74, 26, scRated | scImpedance},
    {39, 50, 65, 75, 27, scRated | scImpedance},
    {90, 91, 0, 0, 86, 0},
    {92, 93, 0, 0, 87, 0},
};

// The layout of a type; types outside 1 to 20 take no checks and show no rating.
const TShuntType *ShuntTypeOf(int type) {
  return type >= 1 && type <= ShuntLastType ? &ShuntTypes[type - 1] : nullptr;
}

bool ShuntTypeChecks(int type, unsigned check) {
  const TShuntType *t = ShuntTypeOf(type);
  return t && (t->Checks & check) != 0;
}

} // namespace

TLibraryShuntForm::TLibraryShuntForm(QWidget *owner) : TLibraryForm(owner) {
  setObjectName(QStringLiteral("LibraryShuntForm"));
  GroupBox1 = NamedGroupBox(TabSheet1, "GroupBox1");
  Label_sType = NamedLabel(GroupBox1, "Label_sType");
  Label_sType_val = NamedLabel(GroupBox1, "Label_sType_val");
  Label_sType_val->setStyleSheet(QStringLiteral("color: blue"));
  auto *type = new QHBoxLayout(GroupBox1);
  type->addWidget(Label_sType);
  type->addWidget(Label_sType_val, 1);
  GroupBox5 = NamedGroupBox(TabSheet1, "GroupBox5");
  auto *values = new QGridLayout(GroupBox5);
  AddRealRow(values, GroupBox5, Label_MVA, "Label_MVA", DBEdit4, "DBEdit4", 1);
  AddRealRow(values, GroupBox5, Label_kV, "Label_kV", DBEdit1, "DBEdit1", 2);
  AddRealRow(values, GroupBox5, Label_ValP1, "Label_ValP1", DBEdit2, "DBEdit2", 3);
  AddRealRow(values, GroupBox5, Label_ValP2, "Label_ValP2", DBEdit3, "DBEdit3", 4);
  auto *page1 = new QVBoxLayout(TabSheet1);
  page1->addWidget(GroupBox1);
  page1->addWidget(GroupBox5);
  page1->addStretch();
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, TabSheet2, QString());
  GroupBox6 = NamedGroupBox(TabSheet2, "GroupBox6");
  auto *zero = new QGridLayout(GroupBox6);
  AddRealRow(zero, GroupBox6, Label_ValZ1, "Label_ValZ1", DBEdit5, "DBEdit5", 5);
  AddRealRow(zero, GroupBox6, Label_ValZ2, "Label_ValZ2", DBEdit6, "DBEdit6", 6);
  auto *page2 = new QVBoxLayout(TabSheet2);
  page2->addWidget(GroupBox6);
  page2->addStretch();
  setFixedSize(432, std::max(400, sizeHint().height()));
}

TLibraryShuntForm::~TLibraryShuntForm() = default;

bool TLibraryShuntForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    if (SubClass <= ShuntLastType)
      SetHelp(SubClass <= ShuntLastHelpedType ? QStringLiteral("Library_Data_Shunt") : QString(), 9);
    PageControl1->setCurrentWidget(TabSheet1);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, 2));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), GetMessageText(5, 8001, 9));
    Label_sType->setText(StripAmpersands(GetMessageText(5, ShuntContext, 2)));
    const TShuntType *type = ShuntTypeOf(SubClass);
    Label_sType_val->setText(type ? GetMessageText(5, ShuntContext, type->Name) : QString());
    int help = 0;
    for (const auto &[label, number] : {std::pair{Label_kV, 3}, std::pair{Label_MVA, 31}}) {
      label->setText(GetMessageTextAndHelp(5, ShuntContext, number, help));
      label->buddy()->setWhatsThis(QString::number(help));
    }
    SetTypeLayout();
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, ShuntContext, 81, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryShuntForm::SetTypeLayout() {
  const TShuntType *type = ShuntTypeOf(SubClass);
  const std::pair<QLabel *, int> captions[] = {{Label_ValP1, type ? type->First : 0},
                                               {Label_ValP2, type ? type->Second : 0},
                                               {Label_ValZ1, type ? type->ZeroFirst : 0},
                                               {Label_ValZ2, type ? type->ZeroSecond : 0}};
  int help = 0;
  for (const auto &[label, number] : captions) {
    label->setText(number ? GetMessageTextAndHelp(5, ShuntContext, number, help) : QString());
    label->buddy()->setWhatsThis(number ? QString::number(help) : QString());
  }
  const bool rated = ShuntTypeChecks(SubClass, scRated);
  Label_MVA->setVisible(rated);
  DBEdit4->setVisible(rated);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), rated);
}

bool TLibraryShuntForm::ValidateRecord() {
  const auto real = [this](int n) { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); };
  const auto caption = [](const QLabel *label) { return LabelCaption(label); };
  const auto when = [this](unsigned check, std::function<bool()> test) {
    return [this, check, test] { return !ShuntTypeChecks(SubClass, check) || test(); };
  };
  const std::vector<TLibraryCheck> checks = {
      {[=] { return real(2) > 0; }, [=, this] { return LibraryCheckMessage(17, {caption(Label_kV), QStringLiteral("0")}); },
       DBEdit1, TabSheet1},
      {when(scFirstAtLeast0, [=] { return real(3) >= 0 || FloatsEqual(real(3), 0, 0); }),
       [=, this] { return LibraryCheckMessage(19, {caption(Label_ValP1), QStringLiteral("0")}); }, DBEdit2, TabSheet1},
      {when(scPowerFactor,
            [=] {
              const double pf = real(4);
              return (pf >= 0 || FloatsEqual(pf, 0, 0)) && (pf <= 1 || FloatsEqual(pf, 1, 0));
            }),
       [=, this] {
         return LibraryCheckMessage(46, {caption(Label_ValP2), QStringLiteral("0"), QStringLiteral("1")});
       },
       DBEdit3, TabSheet1},
      {when(scRealBelowFirst,
            [=] { return std::fabs(real(4)) <= real(3) || FloatsEqual(std::fabs(real(4)), real(3), 0); }),
       [=, this] { return LibraryCheckMessage(43, {caption(Label_ValP2), caption(Label_ValP1)}); }, DBEdit3, TabSheet1},
      {when(scRated, [=] { return real(1) > 0; }),
       [=, this] { return LibraryCheckMessage(17, {caption(Label_MVA), QStringLiteral("0")}); }, DBEdit4, TabSheet1},
  };
  return RunLibraryChecks(checks);
}

bool TLibraryShuntForm::CheckWarnings() {
  if (!ShuntTypeChecks(SubClass, scImpedance))
    return true;
  const auto real = [this](int n) { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); };
  const auto ask = [](int number, const QLabel *first, const QLabel *second) {
    int count = 0;
    return ConfirmYesNo(FormatMessageText(5, 8001, number, {LabelCaption(first), LabelCaption(second)}, count));
  };
  if (real(3) == 0 && real(4) == 0)
    return ask(278, Label_ValP1, Label_ValP2);
  if (real(5) == 0 && real(6) == 0)
    return ask(277, Label_ValZ1, Label_ValZ2);
  return true;
}

bool TLibraryShuntForm::FillDosRow(const TDosBytes &record, int firstValue, int typeOffset, const char *routine,
                                   const char *what) {
  TTable &data = DataTable();
  try {
    CancelPendingRow(data);
    FDosShuntType = record.Int32(typeOffset);
    // A type no shunt form reads (or a special one, whose data the record lacks) makes no key.
    if (!ShuntTypeOf(FDosShuntType))
      throw Exception(QStringLiteral("The shunt type %1 is not one of 1 to %2.").arg(FDosShuntType).arg(ShuntLastType));
    data.Append();
    for (int n = 1; n <= 6; ++n)
      data.FieldByName(RealValColumn(n)).SetAsFloat(record.Single(firstValue + 4 * (n - 1)));
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    ShowAdviseIssueError(QString::fromLatin1(routine), QString::fromLatin1(what), MessageOf(e));
    return false;
  }
}

bool TLibraryShuntForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                            const TDosLibFile &, const QString &dosLibName) {
  if (!FillDosRow(record, 36, 32, "TLibraryShuntForm.FillLibRecords", "Error filling shunt data record"))
    return false;
  return ConvertGuarded("TLibraryShuntForm.ConvertDosLibRecord", "Error converting shunt library record", [&] {
    return DosKeyUnchanged(dosLibName, key, 6, 0, false, false) || AddDosKey(dosLibName, key, FDosShuntType);
  });
}

bool TLibraryShuntForm::ConvertDosDataRecord(const TDosBytes &record) {
  if (!FillDosRow(record, 32, 24, "TLibraryShuntForm.FillDatRecords", "Error filling shunt data record from element data"))
    return false;
  return ConvertGuarded("TLibraryShuntForm.ConvertDosDataRecord", "Error adding shunt data to library", [&] {
    return AddDosKey(QString(), DosElementKey(QStringLiteral("Shunt001"), record), FDosShuntType);
  });
}

std::unique_ptr<TLibraryForm> MakeLibraryShuntForm(int, QWidget *owner) {
  return std::make_unique<TLibraryShuntForm>(owner);
}
