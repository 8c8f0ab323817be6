#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <memory>
#include <vector>

class TDataSet;
class TProtectionCbResultColl;
class TQuery_ED;
class TQuery_ER;

// A failure of the sequence of operation: stages or events that cannot be read.
KAVRO_EXCEPTION(ESequor, Exception)

// One device event of a stage: a protection device that operated or a breaker that opened.
class TSequorResult {
public:
  TSequorResult(const QString &AName, int ATypecode, int ASeqNum, int ASubClass);

  const QString &Name() const { return fName; }
  int Tc() const { return fTc; }
  int SeqNum() const { return fSeqNum; }
  const QString &Typecode() const { return fTypecode; }
  // The name with the device kind in brackets.
  QString Full() const { return fName + QStringLiteral(" (") + fTypecode + QLatin1Char(')'); }

private:
  int fTc;
  int fSeqNum;
  QString fName;
  QString fTypecode;
};

// The device kind's text, from the element's type code and subclass.
QString SequorDeviceKind(int ATypecode, int ASubClass);

// The events of one stage: the protection devices that operated and the breakers that opened.
class TSequorResultColl {
public:
  using TResults = std::vector<std::unique_ptr<TSequorResult>>;

  TSequorResultColl(int ANetID, int AStateID);
  ~TSequorResultColl();

  // The devices whose result row of the stage reports them operated (status 5, 6 or 7), in the
  // order the rows are read.
  void LoadOperatedPDs(TQuery_ER &AQuery_ER, int ANetID, int AStateID, int AStudySeq, int AStudyStage);
  // The breakers of the stage's opened-breaker record, in its order. A breaker missing from
  // the element data fails the load.
  void LoadOpenedCBs(const TProtectionCbResultColl &AOpenSwitchColl);
  QString OperatedPDsToString() const;
  QString OpenedCBsToString() const;
  void Clear();

  const TResults &OperatedPDs() const { return fOperatedPDs; }
  const TResults &OpenedCBs() const { return fOpenedCBs; }

  // The name shown for an operated device whose element row is missing.
  static QString MissingElementName() { return QStringLiteral("missing element"); }

private:
  std::unique_ptr<TQuery_ED> Query_ED;
  TResults fOperatedPDs;
  TResults fOpenedCBs;
};
