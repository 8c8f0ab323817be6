#include "interchange/import/network/NetImpParts.h"

#include "components/foundation/FontStyles.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ProgramSettings.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDate>

#include <algorithm>

namespace {

const QString SymbolSectionVersion = QStringLiteral("3.9.1");

bool SameOrder(const TNetImp *a, const TNetImp *b) {
  return std::pair(a->Typecode, a->SeqNo) < std::pair(b->Typecode, b->SeqNo);
}

} // namespace

// ---- TNetImpLinePoints

TNetImpLinePoints::TNetImpLinePoints(const TNetImpContext &context, int maxSections, const QString &symbolColumn)
    : FContext(context), FSymbolColumn(symbolColumn), FMaxSections(maxSections) {}

void TNetImpLinePoints::Read(const TDelimitedString &line, int lineIndex, TImpObj &owner, int a) {
  Errors.clear();
  FieldError = false;
  LineNumber = lineIndex;
  FPoints.clear();
  FNumSections = 0;
  FSymbolSection = 0;
  if (line.Count() <= a) {
    AddError(QStringLiteral("Not enough fields for line-point record."), FieldError);
    CopyTo(owner, owner.FieldError);
    return;
  }
  FNumSections = ReadIntField(line, a, QStringLiteral("NumSection"));
  // A count no element can have is kept for validation to refuse; its points are not read,
  // so the fields it would need are never counted.
  const bool readable = FNumSections >= 0 && FNumSections < MaxPoints;
  FNeededFields = readable ? 2 * FNumSections + a + 3 : a + 1;
  const bool symbolField = HasSymbolColumn() && FContext.VersionAtLeast(SymbolSectionVersion);
  if (readable && symbolField)
    ++FNeededFields;
  if (line.Count() < FNeededFields) {
    AddError(QStringLiteral("Not enough line-point fields."), FieldError);
    CopyTo(owner, owner.FieldError);
    return;
  }
  if (readable && FNumSections > 0)
    for (int i = 0; i <= FNumSections; ++i)
      FPoints.emplace_back(ReadIntField(line, a + 1 + 2 * i, QStringLiteral("X")),
                           ReadIntField(line, a + 2 + 2 * i, QStringLiteral("Y")));
  if (FMaxSections == 1 && FNumSections > 1 && int(FPoints.size()) == FNumSections + 1) {
    FPoints[1] = FPoints.back();
    FPoints.resize(2);
    FNumSections = 1;
  }
  // An empty symbol section (an element that never had its symbol moved) is the middle one,
  // as in files older than the field.
  if (!HasSymbolColumn())
    FSymbolSection = 0;
  else if (symbolField && readable && !line.FieldIsEmpty(FNeededFields - 1))
    FSymbolSection = ReadIntField(line, FNeededFields - 1, QStringLiteral("SymbolSection"));
  else
    FSymbolSection = FNumSections / 2 + 1;
  if (FieldError)
    CopyTo(owner, owner.FieldError);
}

void TNetImpLinePoints::CopyTo(TImpObj &owner, bool &ownerFlag) const {
  owner.Errors << Errors;
  ownerFlag = true;
}

void TNetImpLinePoints::Validate(TImpObj &owner) {
  Errors.clear();
  CheckError = false;
  if (FNumSections == 0) {
    AddError(QStringLiteral("Line-point data has not been specified"), CheckError);
  } else {
    CheckIntInRange(FNumSections, 1, FMaxSections, QStringLiteral("Number of sections"), QString(), QString());
    for (int i = 0; i < int(FPoints.size()); ++i) {
      CheckIntGreater(FPoints[size_t(i)].x(), 0, QStringLiteral("X co-ordinate of point no.%1").arg(i), QString());
      CheckIntGreater(FPoints[size_t(i)].y(), 0, QStringLiteral("Y co-ordinate of point no.%1").arg(i), QString());
    }
    if (HasSymbolColumn()) {
      CheckIntGreater(FSymbolSection, 0, QStringLiteral("SymbolSection"), QString());
      CheckIntAtMost(FSymbolSection, FNumSections, QStringLiteral("SymbolSection"), QStringLiteral("Number of sections"));
    }
  }
  if (CheckError)
    CopyTo(owner, owner.CheckError);
}

void TNetImpLinePoints::WriteData(TTable &graphics) const {
  if (graphics.State() != TDataSetState::dsInsert)
    throw ENetImpLinePoints(QStringLiteral("WriteData: Table is not in insert mode."));
  graphics.FieldByName(QStringLiteral("LINESECTIONS")).SetAsInteger(FNumSections);
  QByteArray blob;
  int offset = 0;
  for (const QPoint &p : FPoints) {
    offset += WriteIntegerToBlob(blob, p.x(), offset);
    offset += WriteIntegerToBlob(blob, p.y(), offset);
  }
  graphics.FieldByName(QStringLiteral("LINEARRAY")).SetAsBytes(blob);
  if (HasSymbolColumn())
    graphics.FieldByName(FSymbolColumn).SetAsInteger(FSymbolSection);
}

void TNetImpLinePoints::AddPoint(QPoint point) {
  if (int(FPoints.size()) >= MaxPoints)
    throw ENetImpLinePoints(QStringLiteral("AddPoint: Maximum number of points exceeded."));
  FNumSections = int(FPoints.size());
  FPoints.push_back(point);
}

void TNetImpLinePoints::SetPoints(const std::vector<QPoint> &points, int symbolSection) {
  if (int(points.size()) > MaxPoints)
    throw ENetImpLinePoints(QStringLiteral("SetPoints: Maximum number of points exceeded."));
  FPoints = points;
  FNumSections = std::max(0, int(points.size()) - 1);
  FSymbolSection = HasSymbolColumn() ? symbolSection : 0;
}

// ---- TNetImpChildColl

TNetImpChildColl::TNetImpChildColl(const QString &roleName, int maximum) : FRoleName(roleName), FMaximum(maximum) {}

TNetImpChildColl::~TNetImpChildColl() = default;

void TNetImpChildColl::Add(std::unique_ptr<TNetImpElm> &child, TNetImpElm &parent, int parentLineIndex) {
  bool refused = false;
  if (Count() >= FMaximum) {
    child->Errors << FormatLineError(parentLineIndex, QStringLiteral("Maximum number (%1) of %2s has been connected to "
                                                                     "this elements parent.")
                                                          .arg(FMaximum)
                                                          .arg(FRoleName));
    refused = true;
  }
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), child.get(),
                                   [](const auto &item, const TNetImpElm *c) { return SameOrder(item.get(), c); });
  if (at != FItems.end() && (*at)->Typecode == child->Typecode && (*at)->SeqNo == child->SeqNo) {
    child->Errors << FormatLineError(parentLineIndex, QStringLiteral("Attempt to add a duplicate ") + FRoleName);
    refused = true;
  }
  if (refused)
    throw ENetImpChildColl(QStringLiteral("TNetImpChildColl.Add: Add error."));
  if (auto *c = dynamic_cast<TNetImpElm_2 *>(child.get()))
    c->Parent.Attach(&parent);
  FItems.insert(at, std::move(child));
}

TNetImpElm *TNetImpChildColl::GetItem(int index) const {
  return index < 0 || index >= Count() ? nullptr : FItems[size_t(index)].get();
}

TNetImpElm *TNetImpChildColl::FindByID(const QString &identifier) const {
  for (const auto &item : FItems)
    if (item->GetID().compare(identifier, Qt::CaseInsensitive) == 0)
      return item.get();
  return nullptr;
}

bool TNetImpChildColl::ValidData(TImpObj &owner) {
  bool valid = true;
  for (const auto &item : FItems)
    if (!item->ValidData()) {
      owner.Errors << item->Errors;
      owner.CheckError = true;
      valid = false;
    }
  return valid;
}

void TNetImpChildColl::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  for (const auto &item : FItems)
    item->ResolveBusbars(finder);
}

void TNetImpChildColl::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  for (const auto &item : FItems)
    item->ResolveLibKeys(finder);
}

void TNetImpChildColl::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  for (const auto &item : FItems)
    item->WriteRecords(data, graphics, netId, stateId);
}

void TNetImpChildColl::ChainChildren() {
  for (size_t i = 0; i + 1 < FItems.size(); ++i)
    FItems[i]->ChildLink = FItems[i + 1].get();
}

// ---- TNetImp_Text

TNetImp_Text::TNetImp_Text(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImp(context, seqNo, fieldCount, typeCode) {}

void TNetImp_Text::ReadFields(const TDelimitedString &line) {
  Text = line.GetStrField(1);
  FontName = line.GetStrField(2);
  FontSize = ReadIntField(line, 3, QStringLiteral("FontSize"));
  FontColour = int(ReadColourField(line, 4, QStringLiteral("FontColour")));
  bool *flags[] = {&Bold, &Italic, &Underline, &Strikeout, &Transparent};
  const char *names[] = {"Bold", "Italic", "Underline", "Strikeout", "Transparent"};
  for (int i = 0; i < 5; ++i)
    *flags[i] = ReadBooleanField(line, 5 + i, QLatin1String(names[i]));
  Rotation = ReadIntField(line, 10, QStringLiteral("Rotation"));
  BgColour = line.GetStrField(11).isEmpty() ? NoBackground : int(ReadColourField(line, 11, QStringLiteral("BgColour")));
  X = ReadIntField(line, 12, QStringLiteral("Xcoord"));
  Y = ReadIntField(line, 13, QStringLiteral("Ycoord"));
}

bool TNetImp_Text::ValidData() {
  TNetImp::ValidData();
  CheckIntGreater(FontSize, 0, QStringLiteral("Font size"), QString());
  CheckIntInRange(Rotation, 0, 360, QStringLiteral("Rotation"), QString(), QString());
  CheckIntGreater(X, 0, QStringLiteral("X co-ordinate"), QString());
  CheckIntGreater(Y, 0, QStringLiteral("Y co-ordinate"), QString());
  if (!IsFontInstalled(FontName))
    FontName = ProgramSettings.TextFontName.Text();
  return !CheckError;
}

int TNetImp_Text::TextStyle() const {
  return (Bold ? int(fsBold) : 0) | (Italic ? int(fsItalic) : 0) | (Underline ? int(fsUnderline) : 0) |
         (Strikeout ? int(fsStrikeOut) : 0) | (Transparent ? 0 : FontStyleOpaque);
}

void TNetImp_Text::WriteRecord(TTable &text, int netId, int stateId) {
  Errors.clear();
  text.Append();
  const std::pair<const char *, QVariant> values[] = {
      {"NETID", netId},      {"SEQNO", SeqNo},         {"STATEID", stateId},        {"RECTYPE", 1},
      {"STUDYTYPE", 0},      {"STUDYSEQ", 0},          {"STUDYSTAGE", 0},           {"RECDATE", QDate::currentDate()},
      {"VERSION", 13.0},     {"CHANGE_ID", CurrentUserId()}, {"XCOORD", X},        {"YCOORD", Y},
      {"TEXT", Text},        {"TEXTFONT", FontName},   {"TEXTCOLOUR", FontColour},  {"TEXTSTYLE", TextStyle()},
      {"TEXTSIZE", FontSize}, {"CONTROL", 1},          {"ROTATION", Rotation},      {"BGCOLOUR", BgColour}};
  for (const auto &[column, value] : values)
    text.FieldByName(QLatin1String(column)).SetValue(value);
  text.Post();
}

// ---- collections

TNetImp *TNetImpElmColl::GetItem(int index) const {
  CheckIndex(index);
  return FItems[size_t(index)];
}

void TNetImpElmColl::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw Exception(QStringLiteral("TNetImpElmColl.CheckIndex: Invalid item index [%1] for %2 collection.")
                        .arg(index)
                        .arg(FName));
}

TNetImpElm_1 *TNetImpElmColl::FindByID(const QString &identifier) const {
  for (TNetImp *item : FItems)
    if (auto *element = dynamic_cast<TNetImpElm_1 *>(item);
        element && element->GetID().compare(identifier, Qt::CaseInsensitive) == 0)
      return element;
  return nullptr;
}

void TNetImpElmColl::Insert(TNetImp *record) {
  FItems.insert(std::upper_bound(FItems.begin(), FItems.end(), record, SameOrder), record);
}

void TNetImpElmColl_1::Add(std::unique_ptr<TNetImpElm_1> record) {
  Insert(record.get());
  FOwned.push_back(std::move(record));
}

void TNetImpElmColl_Text::Add(std::unique_ptr<TNetImp_Text> record) {
  Insert(record.get());
  FOwned.push_back(std::move(record));
}
