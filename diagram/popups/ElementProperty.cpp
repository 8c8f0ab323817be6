#include "diagram/popups/ElementProperty.h"

#include "arcflash/ArcFlashDiagramWindow.h"
#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/ArcFlashGroundingThreshold.h"
#include "diagram/NetDiagWin.h"
#include "diagram/PropertyPopups.h"
#include "elementforms/ShowElementData.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Cable.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/StudyData.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

// An abort of the load: the element row or a library is missing. It beeps and says so once.
KAVRO_EXCEPTION(EElementPropertyAbort, Exception)

// Where a value or a choice of catalogue text is read: the element's row (the transformer's
// for a winding), its library-data record (the winding's record for a winding) or, for a
// winding, the transformer's main library record.
enum class TFrom { None, ED, LD, Main };
struct TFieldRef {
  TFrom From = TFrom::None;
  const char *Field = nullptr;
};
constexpr TFieldRef ED(const char *field) { return {TFrom::ED, field}; }
constexpr TFieldRef LD(const char *field) { return {TFrom::LD, field}; }
constexpr TFieldRef Main(const char *field) { return {TFrom::Main, field}; }

// A catalogue number picked by a field: a fixed number, one of a list by the field's value 1,
// 2, ..., or an offset plus the value. A value outside the list picks nothing, and the row is
// left out; Otherwise, when given, stands in for it.
struct TChoice {
  TFieldRef By;
  std::vector<int> Numbers;
  int Offset = -1;
  const char *Otherwise = nullptr;
};
TChoice Fixed(int number) { return {{}, {number}}; }
TChoice ByValue(TFieldRef by, std::vector<int> numbers, const char *otherwise = nullptr) {
  return {by, std::move(numbers), -1, otherwise};
}
TChoice ByOffset(TFieldRef by, int offset) { return {by, {}, offset}; }

enum class TValueKind { Number, Text, BusName, WindingBus, OpenClosed, ArcFlash };
struct TValueSpec {
  TValueKind Kind = TValueKind::Number;
  TFieldRef Field;
  int Context = 0;
  TChoice Text;
  int Index = 0; // the winding of a winding bus, the text of an arc-flash row
};
TValueSpec Number(TFieldRef field) { return {TValueKind::Number, field}; }
TValueSpec Text(int context, TChoice choice) { return {TValueKind::Text, {}, context, std::move(choice)}; }

enum class TCaptionKind { Catalogue, Joined, LengthUnit };
struct TRowSpec {
  int Row = 0;
  int Context = 0;
  TChoice Caption;
  TValueSpec Value;
  bool AsStored = false;
  TCaptionKind CaptionKind = TCaptionKind::Catalogue;
  int JoinedNumber = 0;
  // Shown only while the field's value is one of these (no field: always).
  TFieldRef ShownBy;
  std::vector<int> ShownFor;
};

enum class TConnected { Unchanged, Hidden, Bus1, Bus1AndBus2, Bus1AndTransformer, WindingBus1 };
enum class TLibraryUse { Never, Always, WhenKeyed };

} // namespace

// The rows of one kind of element.
struct TKindRows {
  TConnected Connected = TConnected::Unchanged;
  TLibraryUse Library = TLibraryUse::Never;
  std::vector<TRowSpec> Rows;
};

namespace {

TRowSpec Row(int row, int context, TChoice caption, TValueSpec value) {
  TRowSpec spec;
  spec.Row = row;
  spec.Context = context;
  spec.Caption = std::move(caption);
  spec.Value = std::move(value);
  return spec;
}
TRowSpec AsStored(TRowSpec spec) {
  spec.AsStored = true;
  return spec;
}
TRowSpec ShownWhen(TRowSpec spec, TFieldRef by, std::vector<int> values) {
  spec.ShownBy = by;
  spec.ShownFor = std::move(values);
  return spec;
}
TRowSpec Joined(int row, int context, int first, int second, TValueSpec value) {
  TRowSpec spec = Row(row, context, Fixed(first), std::move(value));
  spec.CaptionKind = TCaptionKind::Joined;
  spec.JoinedNumber = second;
  return spec;
}

std::vector<TRowSpec> BranchRows(bool cable) {
  TRowSpec length = Row(2, 8009, Fixed(1), Number(ED("REALVAL1")));
  if (cable)
    length.CaptionKind = TCaptionKind::LengthUnit;
  return {Row(1, 8009, Fixed(0), Number(ED("INTVAL1"))), length,
          Row(3, 8009, ByValue(LD("INTVAL1"), {10, 10, 11, 12}), Number(LD("REALVAL5"))),
          Row(4, 8009, ByValue(LD("INTVAL1"), {20, 21, 22, 23}), Number(LD("REALVAL6"))),
          Row(5, 8009, ByValue(LD("INTVAL1"), {30, 30, 31, 32}), Number(LD("REALVAL7"))),
          Row(6, 8009, Fixed(6), Text(8009, ByValue(LD("INTVAL1"), {70, 71, 72, 73})))};
}

TRowSpec WindingBusRow(int winding) {
  TValueSpec value{TValueKind::WindingBus};
  value.Index = winding;
  TRowSpec row = Row(winding, 8012, Fixed(89 + winding), value);
  if (winding == 3)
    return ShownWhen(row, LD("SUBCLASS"), {3, 4});
  if (winding == 4)
    return ShownWhen(row, LD("SUBCLASS"), {4});
  return row;
}

TValueSpec BusName(TFieldRef field) { return {TValueKind::BusName, field}; }

const TKindRows &GridInfeedRows() {
  static const TKindRows rows{TConnected::Bus1, TLibraryUse::Never,
                              {Row(1, 8005, Fixed(1), Number(ED("REALVAL1"))),
                               Joined(2, 8005, 4, 2, Number(ED("REALVAL2"))),
                               Joined(3, 8005, 4, 3, Number(ED("REALVAL3"))),
                               Joined(4, 8005, 5, 2, Number(ED("REALVAL4"))),
                               Joined(5, 8005, 5, 3, Number(ED("REALVAL5")))}};
  return rows;
}

const TKindRows &WindingRows() {
  const std::vector<int> connection{22, 21, 20, 23, 24};
  static const TKindRows rows{
      TConnected::WindingBus1, TLibraryUse::Always,
      {Row(1, 8012, Fixed(14), Text(8012, ByValue(LD("INTVAL1"), connection))),
       Row(2, 8012, Fixed(15), Number(LD("REALVAL3"))),
       Row(3, 8012, ByValue(Main("INTVAL1"), {50, 51, 50, 51, 52}), Number(LD("REALVAL4"))),
       Row(4, 8012, ByValue(Main("INTVAL1"), {60, 61, 60, 61, 62}), Number(LD("REALVAL5"))),
       Row(5, 8012, Fixed(2), Text(8012, ByValue(Main("INTVAL1"), {3, 4, 5, 6, 4})))}};
  return rows;
}

// The rows of every kind but busbars, grid infeeds and windings, by type code.
const std::map<int, TKindRows> &KindRowTable() {
  static const std::map<int, TKindRows> table{
      {tcLine, {TConnected::Bus1AndBus2, TLibraryUse::Always, BranchRows(false)}},
      {tcCable, {TConnected::Bus1AndBus2, TLibraryUse::Always, BranchRows(true)}},
      {tcTransformer,
       {TConnected::Hidden, TLibraryUse::Always, {WindingBusRow(1), WindingBusRow(2), WindingBusRow(3), WindingBusRow(4)}}},
      {tcTapChanger,
       {TConnected::Bus1AndTransformer, TLibraryUse::Always,
        {Row(1, 8013, Fixed(40), BusName(ED("BUSBAR2"))), Row(2, 8013, Fixed(2), Number(ED("REALVAL2"))),
         Row(3, 8013, Fixed(3), Number(ED("REALVAL1"))), Row(4, 8013, Fixed(5), Number(LD("REALVAL1"))),
         Row(5, 8013, Fixed(4), Number(LD("REALVAL2")))}}},
      {tcInductionMachine,
       {TConnected::Bus1, TLibraryUse::Always,
        {Row(1, 8007, Fixed(62), Text(8007, ByValue(LD("SUBCLASS"), {63, 64}, "Error!"))),
         Row(2, 8007, Fixed(0), Number(ED("INTVAL2"))), Row(3, 8007, Fixed(1), Number(ED("REALVAL1"))),
         Row(4, 8007, Fixed(2), Number(LD("REALVAL1"))), Row(5, 8007, Fixed(3), Number(LD("REALVAL2")))}}},
      {tcSynchronousMachine,
       {TConnected::Bus1, TLibraryUse::Always,
        {Row(1, 8006, Fixed(90), Text(8006, {LD("SUBCLASS"), {92}, -1, nullptr})),
         Row(2, 8006, Fixed(10), Number(ED("INTVAL2"))), Row(3, 8006, Fixed(15), Number(LD("REALVAL1"))),
         Row(4, 8006, Fixed(16), Number(LD("REALVAL2"))),
         ShownWhen(Row(5, 8006, Fixed(11), Number(ED("REALVAL1"))), ED("INTVAL4"), {1, 4}),
         ShownWhen(Row(5, 8006, Fixed(12), Number(ED("REALVAL3"))), ED("INTVAL4"), {2, 3}),
         ShownWhen(Row(6, 8006, Fixed(11), Number(ED("REALVAL1"))), ED("INTVAL4"), {2}),
         ShownWhen(Row(6, 8006, Fixed(13), Number(ED("REALVAL4"))), ED("INTVAL4"), {3}),
         ShownWhen(Row(6, 8006, Fixed(14), Number(ED("REALVAL2"))), ED("INTVAL4"), {4})}}},
      {tcShunt,
       {TConnected::Bus1, TLibraryUse::Always,
        {Row(1, 8014, Fixed(2), Text(8014, ByOffset(ED("INTVAL3"), 9))), Row(2, 8014, Fixed(1), Number(ED("INTVAL1"))),
         Row(3, 8014, Fixed(3), Number(LD("REALVAL2")))}}},
      {tcBusSection,
       {TConnected::Bus1, TLibraryUse::Never,
        {Row(1, 8004, Fixed(4), {TValueKind::OpenClosed, ED("INTVAL1")}), Row(2, 8004, Fixed(1), Number(ED("REALVAL1"))),
         Row(3, 8004, Fixed(2), Number(ED("REALVAL2"))), Row(4, 8004, Fixed(3), Number(ED("REALVAL3")))}}},
      {tcSeriesElement,
       {TConnected::Bus1AndBus2, TLibraryUse::Always,
        {Row(1, 8009, Fixed(0), Number(ED("INTVAL2"))), AsStored(Row(2, 8011, Fixed(2), Number(LD("REALVAL1")))),
         AsStored(Row(3, 8011, Fixed(3), Number(LD("REALVAL2")))),
         AsStored(Row(4, 8011, Fixed(4), Text(8011, ByValue(LD("INTVAL1"), {11, 12, 10, 14, 13, 16, 15})))),
         AsStored(Row(5, 8011, ByValue(LD("INTVAL1"), {20, 20, 20, 22, 21, 22, 21}), Number(LD("REALVAL3")))),
         AsStored(Row(6, 8011, ByValue(LD("INTVAL1"), {31, 32, 30, 34, 33, 34, 33}), Number(LD("REALVAL4"))))}}},
      {tcWindTurbineGenerator,
       {TConnected::Bus1, TLibraryUse::WhenKeyed,
        {Row(1, 8019, Fixed(8), Number(ED("INTVAL2"))), Row(2, 8019, ByOffset(LD("INTVAL1"), 20), Number(ED("REALVAL1"))),
         Row(3, 8019, Fixed(14), Number(ED("REALVAL2")))}}},
  };
  return table;
}

TValueSpec ArcFlashText(int index) {
  TValueSpec value{TValueKind::ArcFlash};
  value.Index = index;
  return value;
}

const TKindRows &BusbarRows() {
  static const TKindRows rows{TConnected::Hidden, TLibraryUse::Never,
                              {Row(1, 8003, Fixed(1), Number(ED("REALVAL1"))), Row(2, 8003, Fixed(2), Number(ED("REALVAL2"))),
                               Row(3, 8003, Fixed(3), Number(ED("REALVAL3"))), Row(4, 8003, Fixed(4), Number(ED("REALVAL4"))),
                               Row(5, 8003, Fixed(10), ArcFlashText(0)), Row(6, 8003, Fixed(11), ArcFlashText(1)),
                               Row(7, 8003, Fixed(12), ArcFlashText(2))}};
  return rows;
}

// The values a kind's rows read: the element's row and the library records, taken when the
// rows are filled, and the busbar's arc-flash texts.
struct TRowSources {
  std::map<QString, QVariant> Element;
  std::map<QString, QVariant> Library;
  std::map<QString, QVariant> MainLibrary;
  std::array<QString, 3> ArcFlash;
  std::function<QString(int seqNo)> BusName;
  std::function<QString(int winding)> WindingBus;

  QVariant Read(TFieldRef ref) const {
    const std::map<QString, QVariant> *row = ref.From == TFrom::ED    ? &Element
                                             : ref.From == TFrom::LD   ? &Library
                                             : ref.From == TFrom::Main ? &MainLibrary
                                                                       : nullptr;
    if (!row)
      return {};
    const auto found = row->find(QString::fromLatin1(ref.Field));
    return found == row->end() ? QVariant() : found->second;
  }
  int Int(TFieldRef ref) const { return Read(ref).toInt(); }
};

std::map<QString, QVariant> CurrentRow(TTable &table) {
  std::map<QString, QVariant> row;
  for (int i = 0; i < table.FieldCount(); ++i)
    row[table.Fields(i).FieldName().toUpper()] = table.Fields(i).Value();
  return row;
}

// The catalogue number a choice picks, or none.
std::optional<int> Pick(const TChoice &choice, const TRowSources &sources) {
  if (!choice.By.Field)
    return choice.Numbers.empty() ? std::nullopt : std::optional<int>(choice.Numbers.front());
  const int value = sources.Int(choice.By);
  if (choice.Offset >= 0)
    return choice.Offset + value;
  if (value >= 1 && value <= int(choice.Numbers.size()))
    return choice.Numbers[size_t(value - 1)];
  return std::nullopt;
}

// The text of a choice, or none when the choice is left open.
std::optional<QString> ChoiceText(int context, const TChoice &choice, const TRowSources &sources, bool asStored) {
  if (const std::optional<int> number = Pick(choice, sources))
    return asStored ? GetMessageText(5, context, *number) : TElementProperty::GetCaption(context, *number);
  if (choice.Otherwise)
    return QString::fromLatin1(choice.Otherwise);
  return std::nullopt;
}

std::optional<QString> RowCaption(const TRowSpec &spec, const TRowSources &sources) {
  switch (spec.CaptionKind) {
  case TCaptionKind::Joined:
    return TElementProperty::GetCaption(spec.Context, spec.Caption.Numbers.front()) + QLatin1Char(' ') +
           TElementProperty::GetCaption(spec.Context, spec.JoinedNumber);
  case TCaptionKind::LengthUnit:
    return GetLengthCaption(sources.Int(LD("REALVAL17")));
  case TCaptionKind::Catalogue:
    break;
  }
  return ChoiceText(spec.Context, spec.Caption, sources, spec.AsStored);
}

std::optional<QString> RowValue(const TValueSpec &value, const TRowSources &sources) {
  switch (value.Kind) {
  case TValueKind::Number: {
    const QVariant v = sources.Read(value.Field);
    return v.isNull() ? QString() : TElementProperty::FormatValue(v.toString());
  }
  case TValueKind::Text:
    return ChoiceText(value.Context, value.Text, sources, true);
  case TValueKind::BusName:
    return sources.BusName(sources.Int(value.Field));
  case TValueKind::WindingBus:
    return sources.WindingBus(value.Index);
  case TValueKind::OpenClosed:
    return TElementProperty::OpenClosedText(sources.Int(value.Field));
  case TValueKind::ArcFlash:
    return sources.ArcFlash[size_t(value.Index)];
  }
  return std::nullopt;
}

bool RowShown(const TRowSpec &spec, const TRowSources &sources) {
  if (!spec.ShownBy.Field)
    return true;
  const int value = sources.Int(spec.ShownBy);
  return std::find(spec.ShownFor.begin(), spec.ShownFor.end(), value) != spec.ShownFor.end();
}

TElementResultsOpener &InstalledResultsOpener() {
  static TElementResultsOpener opener;
  return opener;
}

TArcFlashResultsProbe &InstalledArcFlashProbe() {
  static TArcFlashResultsProbe probe;
  return probe;
}

// The busbar's three arc-flash texts from a fault list of its window made for the purpose;
// a busbar that the list does not take (below 0.208 kV, or not valid there) has none.
std::array<QString, 3> BusbarArcFlashTexts(TNetDiagWin &window, int seqNo) {
  TArcFlashDiagramWindow studyWindow(window);
  TArcFlashFaultColl_Main faults(&studyWindow, NewArcFlashThresholds(window));
  faults.AddBusbar(seqNo);
  const TArcFlashFault_Main *fault = faults.FindBySeqNo(seqNo);
  if (!fault)
    return {};
  return {fault->EquipmentTypeShortText(), fault->DisplayWorkingDistance().TextUnit, fault->DisplayGap().TextUnit};
}

std::map<int, TPopupMaker> &PopupMakers() {
  static std::map<int, TPopupMaker> makers{
      {pcElement, [] { return new TElementProperty(); }},
      {pcBusbar, [] { return new TElementProperty_Bus(); }},
  };
  return makers;
}

} // namespace

void RegisterPopupMaker(int popupClass, TPopupMaker maker) {
  if (maker)
    PopupMakers()[popupClass] = std::move(maker);
  else if (popupClass != pcElement && popupClass != pcBusbar)
    PopupMakers().erase(popupClass);
}

// ---- TElementProperty ----

TElementProperty::TElementProperty(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ElementProperty"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Element properties"));
  BuildForm();
}

TElementProperty::~TElementProperty() = default;

void TElementProperty::BuildForm() {
  const auto label = [this](const QString &name, int tag) {
    auto *l = new QLabel(this);
    l->setObjectName(name);
    l->setProperty("Tag", tag);
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  FSummary = new QGroupBox(this);
  FSummary->setObjectName(QStringLiteral("Summary"));
  FSummaryGrid = new QGridLayout(FSummary);
  FSummaryGrid->setVerticalSpacing(2);
  FNameLabel = label(QStringLiteral("ElementNameLabel"), 1);
  FNameText = label(QStringLiteral("Name_txt"), 2);
  FDescriptionCaption = label(QStringLiteral("ElementDescLabel"), 1);
  FDescriptionText = label(QStringLiteral("Description_txt"), 2);
  FConnectedCaption = label(QStringLiteral("Connectedto"), 1);
  FConnectedLabel = label(QStringLiteral("ConnectedLabel"), 2);
  const std::array<std::pair<QLabel *, QLabel *>, 3> summary{
      {{FNameLabel, FNameText}, {FDescriptionCaption, FDescriptionText}, {FConnectedCaption, FConnectedLabel}}};
  for (int row = 0; row < 3; ++row) {
    FSummaryGrid->addWidget(summary[size_t(row)].first, row, 0);
    FSummaryGrid->addWidget(summary[size_t(row)].second, row, 1);
  }
  FDataValues = new QGroupBox(this);
  FDataValues->setObjectName(QStringLiteral("DataValues"));
  FDataGrid = new QGridLayout(FDataValues);
  FDataGrid->setVerticalSpacing(2);
  for (int row = 1; row <= MaxDataRows; ++row) {
    FDescLabels[size_t(row - 1)] = label(QStringLiteral("Label_desc%1").arg(row), 1);
    FValueLabels[size_t(row - 1)] = label(QStringLiteral("Label_val%1").arg(row), 2);
    FDataGrid->addWidget(FDescLabels[size_t(row - 1)], row - 1, 0);
    FDataGrid->addWidget(FValueLabels[size_t(row - 1)], row - 1, 1);
    if (row > DataRowCount)
      FDescLabels[size_t(row - 1)]->hide(), FValueLabels[size_t(row - 1)]->hide();
  }
  for (QGridLayout *grid : {FSummaryGrid, FDataGrid})
    grid->setColumnMinimumWidth(0, 0), grid->setHorizontalSpacing(16);
  const auto button = [this](const QString &name, const QString &caption) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    return b;
  };
  FViewButton = button(QStringLiteral("ViewButton"), QStringLiteral("&View data..."));
  FViewResultsButton = button(QStringLiteral("ViewResultsButton"), QStringLiteral("View &results..."));
  FEditButton = button(QStringLiteral("EditButton"), QStringLiteral("&Edit data..."));
  FCloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("Close"));
  FCloseButton->setDefault(true);
  connect(FViewButton, &QPushButton::clicked, this, [this] { ViewButtonClick(); });
  connect(FViewResultsButton, &QPushButton::clicked, this, [this] { ViewResultsButtonClick(); });
  connect(FEditButton, &QPushButton::clicked, this, [this] { EditButtonClick(); });
  connect(FCloseButton, &QPushButton::clicked, this, &QWidget::close);

  auto *groups = new QVBoxLayout;
  groups->addWidget(FSummary);
  groups->addWidget(FDataValues);
  groups->addStretch();
  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {FViewButton, FViewResultsButton, FEditButton, FCloseButton})
    buttons->addWidget(b);
  buttons->addStretch();
  FButtonLayout = buttons;
  auto *top = new QHBoxLayout(this);
  top->addLayout(groups, 1);
  top->addLayout(buttons);
  top->setSizeConstraint(QLayout::SetFixedSize);
  FTopLayout = top;
}

void TElementProperty::SetElement(int entry, int typecode, int seqNo, int subtype, const QString &networkName) {
  FEntry = entry;
  FTypecode = typecode;
  FSeqNo = seqNo;
  FSubtype = subtype;
  FNetworkName = networkName;
}

TNetDiagWin *TElementProperty::GetWindow() const {
  if (FEntry < 1 || FEntry > PropertyPopupSlots)
    return nullptr;
  return PropertyPopupTable()[size_t(FEntry - 1)].Owner;
}

int TElementProperty::GetNetworkId() const { return GetWindow() ? GetWindow()->NetworkID() : 0; }
int TElementProperty::GetStateId() const { return GetWindow() ? GetWindow()->DataStateID() : 0; }
int TElementProperty::GetStudyType() const { return GetWindow() ? GetWindow()->ShownStudyType() : 0; }
int TElementProperty::GetStudySeq() const { return GetWindow() ? GetWindow()->ShownStudySeq() : 0; }
int TElementProperty::GetStudyStage() const { return GetWindow() ? GetWindow()->ShownStudyStage() : 0; }

QString TElementProperty::GetCaption(int context, int number) { return StripAmpersands(GetMessageText(5, context, number)); }

QString TElementProperty::FormatValue(const QString &fieldText) {
  if (fieldText.isEmpty())
    return {};
  bool ok = false;
  const double value = fieldText.toDouble(&ok);
  return ok ? FloatToGeneral5(value) : fieldText;
}

QString TElementProperty::OpenClosedText(int value) {
  return value == 1 ? QStringLiteral("Closed") : QStringLiteral("Open");
}

void TElementProperty::OpenLibraries() {
  FLibraries = std::make_unique<TNetLibrary>(GetNetworkId());
  try {
    FLibraries->Open();
  } catch (const std::exception &) {
    throw EElementPropertyAbort(QString());
  }
}

void TElementProperty::CloseLibraries() { FLibraries.reset(); }

void TElementProperty::LocateLibraryData(int library, int keyCode, int recNumber) {
  try {
    if (!FLibraries)
      throw Exception(QString());
    FLibraries->LocateKey(library, keyCode, recNumber);
  } catch (const std::exception &) {
    throw Exception(QStringLiteral("Failed to locate LD record."));
  }
}

TTable &TElementProperty::LibraryData() const { return *FLibraries->CurrentDataTable; }

QString TElementProperty::GetBusName(int busbarSeqNo) {
  try {
    if (!LocateLiveRow(tcBusbar, busbarSeqNo))
      return {};
    return FElementDetailTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TElementProperty.GetBusName"), QString(), MessageOf(e));
    return {};
  }
}

QString TElementProperty::GetBusbar1Name() {
  return GetBusName(ElementTable().FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
}

QString TElementProperty::GetBusbar2Name() {
  return GetBusName(ElementTable().FieldByName(QStringLiteral("BUSBAR2")).AsInteger());
}

bool TElementProperty::LocateLiveRow(int typecode, int seqNo) {
  return FElementDetailTable->FindKey({typecode, seqNo, 0, 0});
}

QString TElementProperty::GetParentName(int typecode, int seqNo) {
  TTable &detail = *FElementDetailTable;
  if (typecode == tcTapChanger) {
    if (!LocateLiveRow(typecode, seqNo))
      return {};
    const int transformer = detail.FieldByName(QStringLiteral("PARENTSEQ")).AsInteger();
    return LocateLiveRow(tcTransformer, transformer) ? detail.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString()
                                                     : QString();
  }
  if (!LocateLiveRow(typecode, seqNo))
    return {};
  QString name = detail.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  // A damaged row naming itself, or a chain that comes back, would climb for ever: the climb
  // ends at the first row met twice.
  std::set<std::pair<int, int>> met{{typecode, seqNo}};
  for (;;) {
    const std::pair<int, int> parent{detail.FieldByName(QStringLiteral("PARENTTC")).AsInteger(),
                                     detail.FieldByName(QStringLiteral("PARENTSEQ")).AsInteger()};
    if (!met.insert(parent).second || !LocateLiveRow(parent.first, parent.second))
      return name;
    name = detail.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  }
}

QString TElementProperty::GetOwnerName() { return GetParentName(FTypecode, FSeqNo); }

bool TElementProperty::HasResults(int typecode, int seqNo) {
  const int studyType = GetStudyType();
  if (studyType == 0)
    return false;
  if (studyType == stArcFlash)
    return HasArcFlashResults();
  const QString table = WorkingTableName(TNetworkTableKind::ER, GetNetworkId(), GetStateId());
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(SqlIdentifier(table)),
                           QStringLiteral("WHERE NETID=:NetId AND STATEID=:StateId AND STUDYTYPE=:StudyType"),
                           QStringLiteral("AND STUDYSEQ=:StudySeq AND STUDYSTAGE=:StudyStage AND TYPECODE=:Typecode"),
                           QStringLiteral("AND SEQNO=:SeqNo AND PHASE=0 AND RECTYPE=0")});
  query.ParamByName(QStringLiteral("NetId")).SetAsInteger(GetNetworkId());
  query.ParamByName(QStringLiteral("StateId")).SetAsInteger(GetStateId());
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(studyType);
  query.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(GetStudySeq());
  query.ParamByName(QStringLiteral("StudyStage")).SetAsInteger(GetStudyStage());
  // A transformer's results stand on its first winding.
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(typecode == tcTransformer ? tcWinding1 : typecode);
  query.ParamByName(QStringLiteral("SeqNo")).SetAsInteger(seqNo);
  query.Open();
  return query.FieldByName(QStringLiteral("N")).AsInteger() > 0;
}

bool TElementProperty::HasArcFlashResults() { return false; }

bool TElementProperty::LoadElementData(bool firstLoad) {
  struct TCleanUp {
    TElementProperty &Form;
    ~TCleanUp() {
      Form.CloseLibraries();
      Form.FElementTable.reset();
      Form.FElementDetailTable.reset();
    }
  } cleanUp{*this};
  try {
    const int net = GetNetworkId();
    const int state = GetStateId();
    const QString ed = WorkingTableName(TNetworkTableKind::ED, net, state);
    FElementTable = std::make_unique<TTable>(WorkingDBAlias, ed);
    FElementDetailTable = std::make_unique<TTable>(WorkingDBAlias, ed);
    for (TTable *table : {FElementTable.get(), FElementDetailTable.get()}) {
      table->SetReadOnly(true);
      table->SetIndexName(QStringLiteral("TCIndex"));
      table->Open();
    }
    if (!FElementTable->FindKey({FTypecode, FSeqNo, 0, 0}))
      throw EElementPropertyAbort(QString());
    TQuery_ED query(net, state, true);
    query.SetPrefixAmpersandInElementName(false);
    query.LocateElement(FTypecode, FSeqNo);
    const QString kind = query.TypecodeAsString();
    FNameText->setText(query.ElementName());
    FDescriptionText->setText(query.Description());
    int count = 0;
    setWindowTitle(FormatMessageText(5, 8020, 127, {kind}, count));
    FLayoutDone = !firstLoad;
    OpenLibraries();
    FEditButton->setEnabled(GetStudyType() != stProtectionCoordination);
    FViewResultsButton->setEnabled(HasResults(FTypecode, FSeqNo));
    const std::array<std::pair<QWidget *, int>, 8> captions{{{FViewButton, 138},
                                                              {FViewResultsButton, 140},
                                                              {FEditButton, 139},
                                                              {FCloseButton, 141},
                                                              {FSummary, 131},
                                                              {FNameLabel, 133},
                                                              {FDescriptionCaption, 134},
                                                              {FConnectedCaption, 136}}};
    for (const auto &[widget, number] : captions) {
      const QString text = GetMessageText(5, 8020, number);
      if (auto *b = qobject_cast<QPushButton *>(widget))
        b->setText(text);
      else if (auto *g = qobject_cast<QGroupBox *>(widget))
        g->setTitle(text);
      else if (auto *l = qobject_cast<QLabel *>(widget))
        l->setText(StripAmpersands(text));
    }
    ShowTypeSpecificData();
    return true;
  } catch (const EElementPropertyAbort &) {
    BeepAndShowMessage(5, 8020, 145);
  } catch (const std::exception &e) {
    int count = 0;
    ShowErrorMessage(FormatMessageText(5, 8020, 146, {MessageOf(e)}, count));
  }
  return false;
}

void TElementProperty::ShowRows(const TKindRows &kind) {
  TRowSources sources;
  sources.Element = CurrentRow(ElementTable());
  sources.BusName = [this](int seqNo) { return GetBusName(seqNo); };
  const int keyLibrary = sources.Int(ED("KEY1LIB"));
  const int keyCode = sources.Int(ED("KEY1CODE"));
  const bool keyed = keyCode > 0;
  if (kind.Library == TLibraryUse::Always || (kind.Library == TLibraryUse::WhenKeyed && keyed)) {
    if (IsWinding(FTypecode)) {
      LocateLibraryData(keyLibrary, keyCode, 0);
      sources.MainLibrary = CurrentRow(LibraryData());
      LocateLibraryData(keyLibrary, keyCode, FTypecode - 40);
    } else {
      LocateLibraryData(keyLibrary, keyCode, 0);
    }
    sources.Library = CurrentRow(LibraryData());
  }
  sources.WindingBus = [this](int winding) {
    if (!LocateLiveRow(tcWinding1 - 1 + winding, FSeqNo))
      throw Exception(QStringLiteral("Unable to locate winding busbar."));
    return GetBusName(FElementDetailTable->FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
  };
  if (kind.Rows.size() >= 5 && kind.Rows[4].Value.Kind == TValueKind::ArcFlash)
    if (TNetDiagWin *window = GetWindow())
      sources.ArcFlash = BusbarArcFlashTexts(*window, FSeqNo);

  const QString bus1 = GetBusName(sources.Int(ED("BUSBAR1")));
  switch (kind.Connected) {
  case TConnected::Bus1:
    FConnectedLabel->setText(bus1);
    break;
  case TConnected::Bus1AndBus2:
    FConnectedLabel->setText(bus1 + QStringLiteral(", ") + GetBusName(sources.Int(ED("BUSBAR2"))));
    break;
  case TConnected::Bus1AndTransformer:
    FConnectedLabel->setText(bus1 + QStringLiteral(", ") + GetParentName(tcTapChanger, FSeqNo));
    break;
  case TConnected::WindingBus1: {
    if (LocateLiveRow(FTypecode, FSeqNo))
      FConnectedLabel->setText(GetBusName(FElementDetailTable->FieldByName(QStringLiteral("BUSBAR1")).AsInteger()));
    break;
  }
  case TConnected::Hidden:
  case TConnected::Unchanged:
    break;
  }

  std::array<bool, DataRowCount> shown{};
  for (const TRowSpec &spec : kind.Rows) {
    if (!RowShown(spec, sources))
      continue;
    const std::optional<QString> caption = RowCaption(spec, sources);
    const std::optional<QString> value = RowValue(spec.Value, sources);
    if (!caption || !value)
      continue;
    DescriptionLabel(spec.Row)->setText(*caption);
    ValueLabel(spec.Row)->setText(*value);
    shown[size_t(spec.Row - 1)] = true;
  }
  int last = 0;
  for (int row = 1; row <= DataRowCount; ++row) {
    if (shown[size_t(row - 1)])
      last = row;
    DescriptionLabel(row)->setVisible(shown[size_t(row - 1)]);
    ValueLabel(row)->setVisible(shown[size_t(row - 1)]);
  }
  FitLayout(kind.Connected == TConnected::Hidden ? 1 : 0, DataRowCount - last);
}

void TElementProperty::ShowTypeSpecificData() {
  if (IsWinding(FTypecode)) {
    // A winding shows its transformer's row and names.
    if (!FElementTable->FindKey({tcTransformer, FSeqNo, 0, 0}))
      throw EElementPropertyAbort(QString());
    FNameText->setText(FElementTable->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString());
    FDescriptionText->setText(FElementTable->FieldByName(QStringLiteral("DESCRIPTION")).AsString());
    ShowRows(WindingRows());
    return;
  }
  if (FTypecode == tcSynchronousMachine && FSubtype == GridInfeedVariant) {
    ShowRows(GridInfeedRows());
    return;
  }
  const auto found = KindRowTable().find(FTypecode);
  if (found != KindRowTable().end())
    ShowRows(found->second);
  else
    FitLayout(0, 0);
}

void TElementProperty::ShowDataRows(int count) {
  for (int row = 1; row <= MaxDataRows; ++row) {
    DescriptionLabel(row)->setVisible(row <= count);
    ValueLabel(row)->setVisible(row <= count);
  }
  adjustSize();
}

void TElementProperty::AddSidePanel(QWidget *panel) { FTopLayout->insertWidget(0, panel); }

void TElementProperty::AddButton(QPushButton *button) { FButtonLayout->insertWidget(FButtonLayout->indexOf(FCloseButton), button); }

TTable *TElementProperty::LibraryKeyTable() const { return FLibraries ? FLibraries->CurrentKeyTable : nullptr; }

void TElementProperty::FitLayout(int summaryRowsToDrop, int dataRowsToHide) {
  if (!FLayoutDone) {
    if (summaryRowsToDrop >= 1)
      FConnectedCaption->hide(), FConnectedLabel->hide();
    if (summaryRowsToDrop >= 2) {
      for (QLabel *l : {FNameLabel, FNameText, FDescriptionCaption, FDescriptionText})
        l->hide();
      FConnectedCaption->show(), FConnectedLabel->show();
    }
    for (int row = DataRowCount + 1 - dataRowsToHide; row <= DataRowCount; ++row) {
      DescriptionLabel(row)->hide();
      ValueLabel(row)->hide();
    }
    FLayoutDone = true;
  }
  // The layout sizes the groups to their widest label pair; the form follows its size hint.
  adjustSize();
}

void TElementProperty::ViewButtonClick() {
  TPropertyPopupEntry &entry = PropertyPopupTable()[size_t(FEntry - 1)];
  if (entry.DataForm) {
    entry.DataForm->raise();
    entry.DataForm->activateWindow();
    return;
  }
  QString name;
  ShowElementDataForm(FEntry, GetNetworkId(), GetStateId(), FTypecode, FSubtype, FSeqNo, 0, GetWindow(), {}, name,
                      nullptr, {});
}

void TElementProperty::EditButtonClick() {
  QString name;
  const QPointer<TElementProperty> self(this);
  ShowElementDataForm(FEntry, GetNetworkId(), GetStateId(), FTypecode, FSubtype, FSeqNo, 3, GetWindow(), {}, name,
                      nullptr, [self](void *, bool changed, const QString &elementName) {
                        if (self)
                          self->AfterEdit(changed, elementName);
                      });
}

void TElementProperty::AfterEdit(bool changed, const QString &name) {
  if (TNetDiagWin *window = GetWindow())
    window->ElementEdited({FTypecode, FSeqNo, FSubtype, 0}, changed, name);
}

void TElementProperty::ViewResultsButtonClick() {
  if (GetStudyType() == 0) {
    ShowInfoMessage(GetMessageText(5, 8020, 144));
    return;
  }
  TPropertyPopupEntry &entry = PropertyPopupTable()[size_t(FEntry - 1)];
  if (entry.ResultsView) {
    entry.ResultsView->raise();
    entry.ResultsView->activateWindow();
    return;
  }
  if (!ShowElementResults(FTypecode, FSeqNo, FEntry, FNameText->text()))
    ShowInfoMessage(QStringLiteral("Failed to create View Results Window"));
}

void TElementProperty::closeEvent(QCloseEvent *event) {
  if (FEntry >= 1 && FEntry <= PropertyPopupSlots) {
    TPropertyPopupEntry &entry = PropertyPopupTable()[size_t(FEntry - 1)];
    for (QWidget *form : {entry.DataForm.data(), entry.ResultsView.data()})
      if (form)
        form->close();
    if (entry.Owner && entry.Owner->isEnabled())
      entry.Owner->activateWindow();
    if (entry.Popup == this) {
      entry.Popup = nullptr;
      entry.Owner = nullptr;
    }
  }
  event->accept();
}

// ---- TElementProperty_Bus ----

void TElementProperty_Bus::ShowTypeSpecificData() { ShowRows(BusbarRows()); }

bool TElementProperty_Bus::HasArcFlashResults() {
  TNetDiagWin *window = GetWindow();
  const TArcFlashResultsProbe &probe = InstalledArcFlashProbe();
  return window && probe && probe(*window, SeqNo());
}

// ---- Opening ----

bool ShowElementProperties(int entry, int typecode, int seqNo, int popupClass, TNetDiagWin *window, int subtype) {
  QCoreApplication::processEvents();
  try {
    if (!window)
      throw Exception(QStringLiteral("ShowElementProperties: ANetWin must be a assigned"));
    auto &table = PropertyPopupTable();
    for (TPropertyPopupEntry &open : table) {
      auto *popup = qobject_cast<TElementProperty *>(open.Popup.data());
      if (popup && open.Owner == window && popup->Typecode() == typecode && popup->SeqNo() == seqNo) {
        popup->raise();
        popup->activateWindow();
        return true;
      }
    }
    const auto maker = PopupMakers().find(popupClass);
    TElementProperty *form = (maker == PopupMakers().end() ? PopupMakers().at(pcElement) : maker->second)();
    TPropertyPopupEntry &slot = table[size_t(entry - 1)];
    slot.Popup = form;
    slot.Owner = window;
    slot.ResultsView = nullptr;
    slot.Typecode = typecode;
    slot.SeqNo = seqNo;
    form->SetElement(entry, typecode, seqNo, subtype, window->NetworkName());
    if (!form->LoadElementData(true)) {
      slot.Popup = nullptr;
      slot.Owner = nullptr;
      delete form;
      return false;
    }
    form->show();
    return true;
  } catch (const std::exception &e) {
    int count = 0;
    ShowErrorMessage(FormatMessageText(5, 8020, 146, {MessageOf(e)}, count));
    return false;
  }
}

void SetElementResultsOpener(TElementResultsOpener opener) { InstalledResultsOpener() = std::move(opener); }

bool ShowElementResults(int typecode, int seqNo, int entry, const QString &name) {
  const TElementResultsOpener &opener = InstalledResultsOpener();
  return opener && opener(typecode, seqNo, entry, name);
}

void SetArcFlashResultsProbe(TArcFlashResultsProbe probe) { InstalledArcFlashProbe() = std::move(probe); }

void InstallPropertyPopups() {
  SetPropertyPopupOpener([](TNetDiagWin &window, int entry, int typecode, int seqNo, int popupClass, int subtype) {
    return ShowElementProperties(entry, typecode, seqNo, popupClass, &window, subtype);
  });
  DiagramWindowHooks().ElementProperties = [](TNetDiagWin &window, const TDiagramItemRef &item) {
    OpenInFreeWindowSlot(window, item.Typecode, item.SeqNo, PropertyPopupClassOf(item.Typecode), item.Subtype);
  };
}
