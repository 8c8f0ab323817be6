#include "library/shared/ManufacturerList.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"


namespace {

constexpr int ManufacturerNameWidth = 40;
constexpr int ManufacturerDescriptionWidth = 80;
constexpr int ManufacturerBitmapWidth = 40;
constexpr int ManufacturerMessageType = 11;
constexpr int ManufacturerSubListType = 110;

struct TManufacturerContext {
  int TypeCode;
  std::vector<int> SubClasses; // empty: any
  int SubList;
};

const std::vector<TManufacturerContext> &ManufacturerContexts() {
  static const std::vector<TManufacturerContext> contexts = {
      {3, {}, 5},           {6, {1}, 7},           {6, {2}, 8},         {6, {3}, 9},
      {6, {4}, 11},         {6, {5}, 12},          {6, {6}, 13},        {11, {4, 40, 400, 4000}, 1},
      {11, {11}, 3},        {11, {12, 14, 15}, 2}, {11, {13}, 4},       {11, {16}, 6},
      {11, {17, 18, 19}, 10}};
  return contexts;
}

QString ManufacturerField(const TDelimitedString &line, int index, int width) {
  return index < line.Count() ? line.GetStrField(index).left(width) : QString();
}

} // namespace

int GetManufacturerContext(int typeCode, int subClass) {
  for (const TManufacturerContext &c : ManufacturerContexts())
    if (c.TypeCode == typeCode &&
        (c.SubClasses.empty() || std::find(c.SubClasses.begin(), c.SubClasses.end(), subClass) != c.SubClasses.end()))
      return c.SubList;
  return NoManufacturerSubList;
}

TManufacturerList::TManufacturerList() = default;
TManufacturerList::~TManufacturerList() = default;

void TManufacturerList::CheckIndex(int index, const QString &operation) const {
  if (index < 0 || index > Count() - 1)
    throw EManufacturerList(QStringLiteral("TManufacturerList.%1: Invalid ItemIndex (%2)").arg(operation).arg(index));
}

const TManufacturer &TManufacturerList::GetItem(int index) const {
  CheckIndex(index, QStringLiteral("GetItem"));
  return FItems[size_t(index)];
}

QString TManufacturerList::GetBitmapPathName(int index) const {
  CheckIndex(index, QStringLiteral("GetBitmapPathName"));
  const QString &bitmap = FItems[size_t(index)].BitmapName;
  if (bitmap.isEmpty())
    return QString();
  return Folders::ProgramFolder() + QStringLiteral("/ManufacturerBitmaps/") + bitmap;
}

const TManufacturer *TManufacturerList::FindByCode(int code) const {
  for (const TManufacturer &m : FItems)
    if (m.Code == code)
      return &m;
  return nullptr;
}

int TManufacturerList::GetCodeByName(const QString &name) const {
  for (const TManufacturer &m : FItems)
    if (m.Name.compare(name, Qt::CaseInsensitive) == 0)
      return m.Code;
  return UnlistedManufacturer;
}

void TManufacturerList::Insert(TManufacturer entry) {
  // Names equal but for case are one entry; others keep their ordinal order.
  auto place = FItems.begin();
  for (; place != FItems.end(); ++place) {
    if (place->Name.compare(entry.Name, Qt::CaseInsensitive) == 0)
      throw EManufacturerList(QStringLiteral("Duplicate manufacturer in the catalogue: %1").arg(entry.Name));
    if (QString::compare(entry.Name, place->Name, Qt::CaseSensitive) < 0)
      break;
  }
  FItems.insert(place, std::move(entry));
}

void TManufacturerList::Load(int typeCode, int subClass) {
  FTypeCode = typeCode;
  FSubClass = subClass;
  const int subList = GetManufacturerContext(typeCode, subClass);
  FItems.clear();
  TQuery query{TDatabase(GetConfigurationFolder())};
  QStringList sql{QStringLiteral("SELECT * FROM messages.db"), QStringLiteral("WHERE (MESSAGE_TYPE=:MsgType)")};
  if (subList == NoManufacturerSubList)
    sql << QStringLiteral("AND (MESSAGE_CONTEXT=1)");
  else
    sql << QStringLiteral("AND (MESSAGE_ID IN (SELECT MESSAGE_ID FROM messages.db")
        << QStringLiteral("WHERE (MESSAGE_TYPE=:SubListType)") << QStringLiteral("  AND (MESSAGE_CONTEXT=:SubList)))");
  query.SetSQL(sql);
  query.ParamByName(QStringLiteral("MsgType")).SetAsInteger(ManufacturerMessageType);
  if (subList != NoManufacturerSubList) {
    query.ParamByName(QStringLiteral("SubListType")).SetAsInteger(ManufacturerSubListType);
    query.ParamByName(QStringLiteral("SubList")).SetAsInteger(subList);
  }
  query.Open();
  TDelimitedString line;
  line.SetDelimiter(QLatin1Char(','));
  for (query.First(); !query.Eof(); query.Next()) {
    line.SetText(query.FieldByName(QStringLiteral("MESSAGE")).AsString());
    Insert({ManufacturerField(line, 0, ManufacturerNameWidth), ManufacturerField(line, 1, ManufacturerDescriptionWidth),
            ManufacturerField(line, 2, ManufacturerBitmapWidth),
            query.FieldByName(QStringLiteral("MESSAGE_ID")).AsInteger()});
  }
}

void TManufacturerList::GetNameFromRecord(TDataSet &row, QString &name) const {
  const TField &code = row.FieldByName(QStringLiteral("REALVAL30"));
  name.clear();
  if (code.IsNull())
    return;
  const int value = int(code.AsFloat());
  if (value == UnlistedManufacturer) {
    ReadStringFromBlob(row.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), name, 0);
    return;
  }
  const TManufacturer *m = FindByCode(value);
  name = m ? m->Name : QStringLiteral("Value not recognised");
}

void TManufacturerList::SetRecordFromName(TDataSet &row, const QString &name) const {
  TField &code = row.FieldByName(QStringLiteral("REALVAL30"));
  if (name.trimmed().isEmpty()) {
    code.Clear();
    return;
  }
  const int value = GetCodeByName(name);
  if (value == UnlistedManufacturer) {
    TField &blob = row.FieldByName(QStringLiteral("EXTRADATA1"));
    QByteArray bytes = blob.AsBytes();
    WriteStringToBlob(bytes, name, 0);
    blob.SetAsBytes(bytes);
  }
  code.SetAsFloat(value);
}
