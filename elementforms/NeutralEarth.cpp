/*
 * Keeps the neutral earth of one part in memory while its form is open, and puts it into the
 * element table only when Write is called. FState says whether there is one, and FSeqNo and
 * FValues hold its row. Once BuildPage has run, the edits carry the newest numbers: Show fills
 * them from FValues, and TakeEdits brings them back just before writing. Validated reads the edits
 * directly, so it needs BuildPage first.
 */
#include "elementforms/NeutralEarth.h"

#include "elementforms/ElementMain.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TNeutralEarth::TNeutralEarth(TElementMainForm &form, const QString &tag, int parentTypecode)
    : FForm(form), FTag(tag), FParentTypecode(parentTypecode) {}

void TNeutralEarth::BuildPage(QWidget *page) {
  auto *grid = new QGridLayout(page);
  const auto row = [&](const char *part, int caption, int at) {
    auto *label = new QLabel(GetMessageText(5, 8016, caption), page);
    label->setObjectName(QStringLiteral("Label_%1_%2").arg(FTag, QLatin1String(part)));
    auto *edit = new QLineEdit(page);
    edit->setObjectName(QStringLiteral("DBEdit_%1_%2").arg(FTag, QLatin1String(part)));
    label->setBuddy(edit);
    grid->addWidget(label, at, 0);
    grid->addWidget(edit, at, 1);
    QObject::connect(edit, &QLineEdit::textEdited, &FForm, [this] { FForm.MarkChanged(); });
    return edit;
  };
  FRe = row("Re", 2, 0);
  FXe = row("Xe", 3, 1);
  grid->setRowStretch(2, 1);
}

// Before the page is built the stored value answers; afterwards the text does, and text that is no
// number reads as 0.
double TNeutralEarth::Re() const { return FRe ? FRe->text().toDouble() : FValues.RealValue(1); }
double TNeutralEarth::Xe() const { return FXe ? FXe->text().toDouble() : FValues.RealValue(2); }

void TNeutralEarth::Reset() {
  FState = TChildState::Absent;
  FSeqNo = 0;
  FValues = {};
  Show();
}

void TNeutralEarth::Find(int elementTypecode, int elementSeqNo) {
  int seqNo = 0;
  if (!FForm.FindNeutralEarth(elementTypecode, elementSeqNo, FParentTypecode, seqNo))
    return;
  TTable &search = *FForm.SearchTable();
  FSeqNo = seqNo;
  // The four-part key finds the live row only; the shorter key then settles for a retired row of
  // that SEQNO, whose values are kept for a revival.
  const bool live = search.FindKey({tcNeutralEarth, seqNo, 0, 0});
  if (!live)
    search.FindKey({tcNeutralEarth, seqNo});
  FState = live ? TChildState::Live : TChildState::Removed;
  FValues.Read(search);
  Show();
}

bool TNeutralEarth::SetPresent(bool on) {
  const TChildState before = FState;
  FState = ChildStateAfter(FState, on);
  // Only a part that had no neutral earth at all takes a new SEQNO and blank values; a removed one
  // comes back with its own number and figures.
  if (before == TChildState::Absent && FState == TChildState::New) {
    FSeqNo = FForm.NextNeutralEarthSeqNo();
    FValues = {};
    Show();
  }
  return FState != before;
}

void TNeutralEarth::Copy(TDataSet &source) {
  // Starting from Absent forces the branch that takes a new SEQNO. The source is read afterwards,
  // since that branch clears FValues.
  FState = TChildState::Absent;
  SetPresent(true);
  FValues.Read(source);
  Show();
}

bool TNeutralEarth::Validated() {
  int count = 0;
  const struct {
    QLineEdit *Edit;
    int Caption;
  } values[] = {{FRe, 2}, {FXe, 3}};
  for (const auto &v : values) {
    bool readable = false;
    const double value = v.Edit->text().toDouble(&readable);
    // Zero passes, while -1, an empty edit or other unreadable text is refused. The first refusal
    // ends the check, so Re is reported before Xe.
    if (readable && (value > 0 || FloatsEqual(value, 0, 0)))
      continue;
    if (OnShowPage)
      OnShowPage();
    v.Edit->setFocus();
    ShowInfoMessage(FormatMessageText(
        5, 8001, 19, {StripAmpersands(GetMessageText(5, 8016, v.Caption)), QStringLiteral("0")}, count));
    return false;
  }
  return true;
}

void TNeutralEarth::Write(TTable &table, int parentSeqNo, std::vector<std::pair<int, int>> &newRows) {
  if (!ChildHasRow(FState))
    return;
  TakeEdits();
  // The live row first: a retired row of the same SEQNO may stand beside it.
  if (table.FindKey({tcNeutralEarth, FSeqNo, 0, 0}) || table.FindKey({tcNeutralEarth, FSeqNo})) {
    table.Edit();
  } else {
    // Parent fields and the chain entry belong to an added row only; a row found above keeps the
    // parent it has.
    table.Append();
    FForm.InitNewRecord(table, tcNeutralEarth, FSeqNo);
    table.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(FParentTypecode);
    table.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(parentSeqNo);
    newRows.emplace_back(tcNeutralEarth, FSeqNo);
  }
  FValues.Write(table);
  table.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(ChildRecType(FState));
  table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  table.Post();
}

void TNeutralEarth::SetReadOnly(bool readOnly) {
  for (QLineEdit *edit : {FRe, FXe})
    if (edit)
      edit->setReadOnly(readOnly);
}

std::vector<double> TNeutralEarth::Snapshot() const { return {double(FState), Re(), Xe()}; }

void TNeutralEarth::Show() {
  if (FRe)
    FRe->setText(FormValueText(FValues.RealValue(1)));
  if (FXe)
    FXe->setText(FormValueText(FValues.RealValue(2)));
}

void TNeutralEarth::TakeEdits() {
  // Real counts from 0 and RealValue from 1, so Real[0] is the value Show reads as RealValue(1).
  FValues.Real[0] = Re();
  FValues.Real[1] = Xe();
}
