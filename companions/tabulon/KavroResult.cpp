#include "companions/tabulon/KavroResult.h"

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

namespace {

TResultFieldValue KavroResultOfKind(TResultFieldKind AKind, const char *ATypeName) {
  TResultFieldValue value;
  value.Kind = AKind;
  value.TypeName = QString::fromLatin1(ATypeName);
  return value;
}

qint32 KavroResultRowInteger(TDataSet &AQuery, const char *AFieldName) {
  return AQuery.FieldByName(QString::fromLatin1(AFieldName)).AsInteger();
}

} // namespace

TResultFieldValue ResultFieldValue(qint32 AValue) {
  TResultFieldValue value = KavroResultOfKind(TResultFieldKind::Integer, "Integer");
  value.Integer = AValue;
  return value;
}

TResultFieldValue ResultFieldValue(double AValue) {
  TResultFieldValue value = KavroResultOfKind(TResultFieldKind::Real, "Double");
  value.Real = AValue;
  return value;
}

TResultFieldValue ResultFieldValue(float AValue) {
  TResultFieldValue value = KavroResultOfKind(TResultFieldKind::Real, "Single");
  value.Real = AValue;
  return value;
}

TResultFieldValue ResultFieldValue(bool AValue) {
  TResultFieldValue value = KavroResultOfKind(TResultFieldKind::Other, "Boolean");
  value.Integer = AValue ? 1 : 0;
  return value;
}

TResultFieldValue ResultFieldValue(const QString &AValue) {
  TResultFieldValue value = KavroResultOfKind(TResultFieldKind::Text, "string");
  value.Text = AValue;
  return value;
}

TResultFieldValue ResultFieldValue(const TResultObject *AValue) {
  TResultFieldValue value =
      KavroResultOfKind(TResultFieldKind::Object, AValue ? AValue->ResultClass().Name : "TObject");
  value.Object = AValue;
  return value;
}

const TResultField *TResultClass::FindField(const QString &AName) const {
  for (const TResultClass *cls = this; cls; cls = cls->Base)
    for (const TResultField &field : cls->Fields)
      if (AName.compare(QLatin1String(field.Name), Qt::CaseInsensitive) == 0)
        return &field;
  return nullptr;
}

std::optional<TResultFieldValue> TResultObject::FieldValue(const QString &AName) const {
  const TResultField *field = ResultClass().FindField(AName);
  if (!field)
    return std::nullopt;
  return field->Read(*this);
}

TResultFieldValue ResultKeyValue(const TResultObject &AObject, const QString &AKey) {
  const TResultObject *current = &AObject;
  QString rest = AKey;
  for (qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0; dot = rest.indexOf(QLatin1Char('.'))) {
    const QString part = rest.left(dot);
    const std::optional<TResultFieldValue> sub = current->FieldValue(part);
    // A field that holds no object (or holds none now) has no fields to go on with.
    if (!sub || sub->Kind != TResultFieldKind::Object || !sub->Object)
      throw ETabulon(QStringLiteral("Subrecord not found: ") + part);
    current = sub->Object;
    rest = rest.mid(dot + 1);
  }
  std::optional<TResultFieldValue> value = current->FieldValue(rest);
  if (!value)
    throw ETabulon(QStringLiteral("Record key from list doesnt exist in record provided: ") + rest);
  return *std::move(value);
}

const TResultClass TKavroResult::Class{"TKavroResult",
                                       nullptr,
                                       {{"ID", &ReadResultField<&TKavroResult::ID>},
                                        {"TypeCode", &ReadResultField<&TKavroResult::TypeCode>},
                                        {"SeqNum", &ReadResultField<&TKavroResult::SeqNum>}}};

TKavroResult::TKavroResult(const QString &AID, qint32 ATypeCode, qint32 ASeqNum)
    : ID(AID), TypeCode(ATypeCode), SeqNum(ASeqNum) {}

TKavroResult::TKavroResult(const QString &AID, TDataSet &AQuery)
    : TKavroResult(AID, KavroResultRowInteger(AQuery, "TYPECODE"), KavroResultRowInteger(AQuery, "SEQNO")) {}

const TResultClass TKavroResult1Port::Class{"TKavroResult1Port",
                                            &TKavroResult::Class,
                                            {{"BusID", &ReadResultField<&TKavroResult1Port::BusID>},
                                             {"P", &ReadResultField<&TKavroResult1Port::P>},
                                             {"Q", &ReadResultField<&TKavroResult1Port::Q>},
                                             {"S", &ReadResultField<&TKavroResult1Port::S>},
                                             {"I", &ReadResultField<&TKavroResult1Port::I>},
                                             {"ThetaI", &ReadResultField<&TKavroResult1Port::ThetaI>},
                                             {"Pf", &ReadResultField<&TKavroResult1Port::Pf>},
                                             {"V", &ReadResultField<&TKavroResult1Port::V>},
                                             {"ThetaV", &ReadResultField<&TKavroResult1Port::ThetaV>}}};

TKavroResult1Port::TKavroResult1Port(const QString &AID, const QString &ABusID, qint32 ATypeCode, qint32 ASeqNum)
    : TKavroResult(AID, ATypeCode, ASeqNum), BusID(ABusID) {}

TKavroResult1Port::TKavroResult1Port(const QString &AID, const QString &ABusID, TDataSet &AQuery)
    : TKavroResult(AID, AQuery), BusID(ABusID) {}

const TResultClass TKavroResultTx::Class{"TKavroResultTx",
                                         &TKavroResult::Class,
                                         {{"WindingSeq", &ReadResultField<&TKavroResultTx::WindingSeq>},
                                          {"NumWindings", &ReadResultField<&TKavroResultTx::NumWindings>}}};

TKavroResultTx::TKavroResultTx(const QString &AID, qint32 ATypeCode, qint32 AWindingSeq, qint32 ANumWindings)
    : TKavroResult(AID, ATypeCode, AWindingSeq), WindingSeq(AWindingSeq), NumWindings(ANumWindings) {}

TKavroResultTx::TKavroResultTx(const QString &AID, TDataSet &AQuery, TDataSet &AQueryED)
    : TKavroResult(AID, AQuery), WindingSeq(KavroResultRowInteger(AQuery, "SEQNO")),
      NumWindings(KavroResultRowInteger(AQueryED, "INTVAL2")) {}

const TResultClass TKavroResultWinding::Class{"TKavroResultWinding",
                                              nullptr,
                                              {{"Num", &ReadResultField<&TKavroResultWinding::Num>},
                                               {"Typecode", &ReadResultField<&TKavroResultWinding::Typecode>},
                                               {"AdjBus", &ReadResultField<&TKavroResultWinding::AdjBus>},
                                               {"P", &ReadResultField<&TKavroResultWinding::P>},
                                               {"Q", &ReadResultField<&TKavroResultWinding::Q>},
                                               {"S", &ReadResultField<&TKavroResultWinding::S>},
                                               {"I", &ReadResultField<&TKavroResultWinding::I>},
                                               {"ThetaI", &ReadResultField<&TKavroResultWinding::ThetaI>},
                                               {"Pf", &ReadResultField<&TKavroResultWinding::Pf>}}};

const TResultClass TKavroEndResult::Class{"TKavroEndResult",
                                          nullptr,
                                          {{"P", &ReadResultField<&TKavroEndResult::P>},
                                           {"Q", &ReadResultField<&TKavroEndResult::Q>},
                                           {"S", &ReadResultField<&TKavroEndResult::S>},
                                           {"I", &ReadResultField<&TKavroEndResult::I>},
                                           {"ThetaI", &ReadResultField<&TKavroEndResult::ThetaI>},
                                           {"Pf", &ReadResultField<&TKavroEndResult::Pf>},
                                           {"BusID", &ReadResultField<&TKavroEndResult::BusID>},
                                           {"Typecode", &ReadResultField<&TKavroEndResult::Typecode>}}};

TKavroEndResult::TKavroEndResult(const QString &ABusID, qint32 ATypecode) : BusID(ABusID), Typecode(ATypecode) {}
