#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TDataSet;
class TResultObject;

KAVRO_EXCEPTION(ETabulon, Exception)

// What a field of a result object holds, as the table writes it.
enum class TResultFieldKind { Integer, Real, Text, Object, Other };

struct TResultFieldValue {
  TResultFieldKind Kind = TResultFieldKind::Other;
  qint32 Integer = 0;
  double Real = 0;
  QString Text;
  const TResultObject *Object = nullptr; // an owned sub-object, reached by a dotted key
  QString TypeName;                      // the field's type, named when it cannot be written
};

TResultFieldValue ResultFieldValue(qint32 AValue);
TResultFieldValue ResultFieldValue(double AValue);
TResultFieldValue ResultFieldValue(float AValue);
TResultFieldValue ResultFieldValue(bool AValue);
TResultFieldValue ResultFieldValue(const QString &AValue);
TResultFieldValue ResultFieldValue(const TResultObject *AValue);
template <class T> TResultFieldValue ResultFieldValue(const std::unique_ptr<T> &AValue) {
  return ResultFieldValue(static_cast<const TResultObject *>(AValue.get()));
}

using TResultFieldReader = TResultFieldValue (*)(const TResultObject &AObject);

struct TResultField {
  const char *Name;
  TResultFieldReader Read;
};

// The fields of one result class that keys may name; the fields of its base class are
// reached through Base. A class lists only the fields it declares itself.
struct TResultClass {
  const char *Name;
  const TResultClass *Base;
  std::vector<TResultField> Fields;

  // The field of that name (letter case ignored), this class's own before its base's.
  const TResultField *FindField(const QString &AName) const;
};

template <class> struct TResultMemberOf;
template <class C, class T> struct TResultMemberOf<T C::*> { using Class = C; };

// The reader of a data member for a class's field table: &ReadResultField<&TClass::Member>.
template <auto AMember> TResultFieldValue ReadResultField(const TResultObject &AObject) {
  using C = typename TResultMemberOf<decltype(AMember)>::Class;
  return ResultFieldValue(static_cast<const C &>(AObject).*AMember);
}

// An object whose fields the columns of a results table name.
class TResultObject {
public:
  virtual ~TResultObject() = default;
  virtual const TResultClass &ResultClass() const = 0;
  // The named field's value; none when the object has no field of that name.
  std::optional<TResultFieldValue> FieldValue(const QString &AName) const;
};

// The value of a key on a result object: a field name, or a path of field names joined by
// dots through owned objects ("End1.P"), each compared without regard to case.
TResultFieldValue ResultKeyValue(const TResultObject &AObject, const QString &AKey);

// One element's results row.
class TKavroResult : public TResultObject {
public:
  static const TResultClass Class;
  TKavroResult(const QString &AID, qint32 ATypeCode, qint32 ASeqNum);
  // From the element-results row the query stands on.
  TKavroResult(const QString &AID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  QString ID;
  qint32 TypeCode = 0;
  qint32 SeqNum = 0;
};

// Machines, shunts, grid infeeds and wind turbine generators.
class TKavroResult1Port : public TKavroResult {
public:
  static const TResultClass Class;
  TKavroResult1Port(const QString &AID, const QString &ABusID, qint32 ATypeCode, qint32 ASeqNum);
  TKavroResult1Port(const QString &AID, const QString &ABusID, TDataSet &AQuery);
  const TResultClass &ResultClass() const override { return Class; }

  QString BusID;
  double P = 0, Q = 0, S = 0, I = 0, ThetaI = 0, Pf = 0, V = 0, ThetaV = 0;
};

// A transformer, shown from the results row of its first winding; the windings themselves are
// the subclasses' to build.
class TKavroResultTx : public TKavroResult {
public:
  static const TResultClass Class;
  TKavroResultTx(const QString &AID, qint32 ATypeCode, qint32 AWindingSeq, qint32 ANumWindings);
  // AQueryED stands on the transformer's element-data row, AQuery on the results row.
  TKavroResultTx(const QString &AID, TDataSet &AQuery, TDataSet &AQueryED);
  const TResultClass &ResultClass() const override { return Class; }

  qint32 WindingSeq = 0;
  qint32 NumWindings = 0;
};

// One winding of a transformer.
class TKavroResultWinding : public TResultObject {
public:
  static const TResultClass Class;
  const TResultClass &ResultClass() const override { return Class; }

  qint32 Num = 0;
  qint32 Typecode = 0;
  QString AdjBus;
  double P = 0, Q = 0, S = 0, I = 0, ThetaI = 0, Pf = 0;
};

// One end of a two-ended element.
class TKavroEndResult : public TResultObject {
public:
  static const TResultClass Class;
  TKavroEndResult(const QString &ABusID, qint32 ATypecode);
  const TResultClass &ResultClass() const override { return Class; }

  double P = 0, Q = 0, S = 0, I = 0, ThetaI = 0, Pf = 0;
  QString BusID;
  qint32 Typecode = 0;
};

// The names every table of one study shows in its documents and saved files.
struct TNetworkAndStudyInfo {
  TNetworkAndStudyInfo(const QString &ANetworkName, const QString &ADataStateName, const QString &AStudyType,
                       const QString &AStudyName)
      : NetworkName(ANetworkName), DataStateName(ADataStateName), StudyType(AStudyType), Studyname(AStudyName) {}

  QString NetworkName;
  QString DataStateName;
  QString StudyType;
  QString Studyname;
};
