#include "elementforms/ElementSwitch1.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultsInvalidation.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One rating: its column, edit, label and caption number of context 8015.
struct TSwitchRatingRow {
  const char *Field;
  const char *Edit;
  const char *Label;
  int Caption;
};

// The rating group boxes, top to bottom, each with its rows.
struct TSwitchRatingBox {
  const char *Name;
  std::vector<TSwitchRatingRow> Rows;
};

const std::vector<TSwitchRatingBox> &SwitchRatingBoxes() {
  static const std::vector<TSwitchRatingBox> boxes{
      {"GroupBox5", {{"REALVAL4", "DBEdit_kVRat", "Label_kVRat", 6}}},
      {"GroupBox2",
       {{"REALVAL1", "DBEdit_TphMVA", "Label_TphMVA", 1}, {"REALVAL2", "DBEdit_SphMVA", "Label_SphMVA", 2}}},
      {"GroupBox6",
       {{"REALVAL5", "DBEdit_SymRat", "Label_SymRat", 7},
        {"REALVAL6", "DBEdit_SymMVARat", "Label_SymMVARat", 8},
        {"REALVAL7", "DBEdit_AsymRat", "Label_AsymRat", 9},
        {"REALVAL8", "DBEdit_AsymMVARat", "Label_AsymMVARat", 10}}},
      {"GroupBox4", {{"REALVAL3", "DBEdit_Time100", "Label_Time100", 3}}},
  };
  return boxes;
}

constexpr int SwitchRowHeight = 26;
constexpr int SwitchLabelLeft = 8;
constexpr int SwitchEditLeft = 220;
constexpr int SwitchEditWidth = 90;
constexpr int SwitchGap = 12;

// A rating's caption as a label shows it: the catalogue keeps the lower-case form that the
// messages quoting it need.
QString SwitchLabelCaption(int caption) {
  QString text = GetMessageText(5, 8015, caption);
  if (!text.isEmpty())
    text[0] = text[0].toUpper();
  return text;
}

} // namespace

TElementSwitch1Form::TElementSwitch1Form(TNetDiagWin *owner) : TElementSwitchForm(owner) {
  PageControl1->setTabText(0, GetMessageText(5, 8015, 0));
  // The edits line up to the right of the widest caption.
  const QFontMetrics metrics(font());
  int editLeft = SwitchEditLeft;
  for (const TSwitchRatingBox &box : SwitchRatingBoxes())
    for (const TSwitchRatingRow &row : box.Rows)
      editLeft = std::max(editLeft, SwitchLabelLeft + metrics.horizontalAdvance(SwitchLabelCaption(row.Caption)) + SwitchGap);
  int position = 0;
  for (const TSwitchRatingBox &box : SwitchRatingBoxes()) {
    auto *group = new QGroupBox;
    group->setObjectName(QLatin1String(box.Name));
    group->setMinimumSize(editLeft + SwitchEditWidth + SwitchGap, 16 + int(box.Rows.size()) * SwitchRowHeight);
    int top = 18;
    for (const TSwitchRatingRow &row : box.Rows) {
      auto *label = new QLabel(SwitchLabelCaption(row.Caption), group);
      label->setObjectName(QLatin1String(row.Label));
      label->move(SwitchLabelLeft, top + 4);
      auto *edit = new TDBEdit(group);
      edit->setObjectName(QLatin1String(row.Edit));
      edit->setGeometry(editLeft, top, SwitchEditWidth, 22);
      edit->SetDataSource(&DataSource1);
      edit->SetDataField(QLatin1String(row.Field));
      label->setBuddy(edit);
      top += SwitchRowHeight;
    }
    KindLayout()->insertWidget(position++, group);
  }
  const auto edit = [this](const char *name) { return findChild<TDBEdit *>(QLatin1String(name)); };
  DBEdit_TphMVA = edit("DBEdit_TphMVA");
  DBEdit_SphMVA = edit("DBEdit_SphMVA");
  DBEdit_Time100 = edit("DBEdit_Time100");
  DBEdit_kVRat = edit("DBEdit_kVRat");
  DBEdit_SymRat = edit("DBEdit_SymRat");
  DBEdit_SymMVARat = edit("DBEdit_SymMVARat");
  DBEdit_AsymRat = edit("DBEdit_AsymRat");
  DBEdit_AsymMVARat = edit("DBEdit_AsymMVARat");
  // The switch group's box takes the operating time's place in its own group.
  FGroupPlace = {DBEdit_Time100->x(), DBEdit_Time100->y(), DBEdit_Time100->width()};
}

TElementSwitch1Form::~TElementSwitch1Form() = default;

bool TElementSwitch1Form::LoadWindow() {
  if (!TElementSwitchForm::LoadWindow())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    TTable &search = *TableElementDataSearch;
    const bool busbarFound = search.FindKey({tcBusbar, row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger()});
    if (EditMode() == ModeNew && busbarFound) {
      row.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(search.FieldByName(QStringLiteral("REALVAL3")).AsFloat());
      row.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(search.FieldByName(QStringLiteral("REALVAL4")).AsFloat());
      row.FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(search.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
    }
    FTimeAtLoad = row.FieldByName(QStringLiteral("REALVAL3")).AsFloat();
    FBusbarKV = busbarFound ? search.FieldByName(QStringLiteral("REALVAL1")).AsFloat() : 0;
    DataSource1.DataChanged();
  });
}

void TElementSwitch1Form::CheckRatings() {
  const std::pair<const char *, TDBEdit *> positive[] = {
      {"REALVAL1", DBEdit_TphMVA}, {"REALVAL2", DBEdit_SphMVA}, {"REALVAL3", DBEdit_Time100}};
  const int captions[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i)
    if (TableElementData->FieldByName(QLatin1String(positive[i].first)).AsFloat() <= 0) {
      int count = 0;
      throw EValidationError(
          FormatMessageText(5, 8001, 17, {GetMessageText(5, 8015, captions[i]), QStringLiteral("0")}, count),
          positive[i].second, TabSheet1);
    }
}

bool TElementSwitch1Form::SpecificDataOkay() {
  if (!TElementSwitchForm::SpecificDataOkay())
    return false;
  try {
    CheckRatings();
  } catch (const EValidationError &e) {
    ShowInfoMessage(MessageOf(e));
    return false;
  }
  const double rating = TableElementData->FieldByName(QStringLiteral("REALVAL4")).AsFloat();
  if (rating < FBusbarKV && !FloatsEqual(rating, FBusbarKV, 0)) {
    int count = 0;
    const QString question = FormatMessageText(
        5, 8001, 97,
        {GetMessageText(5, 8020, 6), QString::number(rating, 'g', 5), QString::number(FBusbarKV, 'g', 5)}, count);
    if (MessageDialog(TMessageKind::Confirmation, question, mbYes | mbNo) != mbYes) {
      PageControl1->setCurrentWidget(TabSheet1);
      DBEdit_kVRat->setFocus();
      return false;
    }
  }
  return true;
}

bool TElementSwitch1Form::NoteChanges() {
  MarkOnceWritten([this] { OwnerWindow()->SetChangeFlag(OwnerWindow()->ChangeFlags() | 4); });
  const double time = TableElementData->FieldByName(QStringLiteral("REALVAL3")).AsFloat();
  if (!FloatsEqual(time, FTimeAtLoad, 0)) {
    const TProtLinkColl &links = OwnerWindow()->ProtLinks();
    bool linked = false;
    for (int i = 0; i < links.Count() && !linked; ++i)
      linked = links.GetItem(i).ElementType == GetTypeCode() && links.GetItem(i).Element == SeqNo();
    if (linked) {
      MarkOnceWritten([this, time] {
        InvalidateProtectionResults(*OwnerWindow());
        FTimeAtLoad = time;
      });
    }
  }
  return TElementSwitchForm::NoteChanges();
}
