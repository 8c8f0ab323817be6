#pragma once

#include "foundation/NetworkTableNames.h"
#include "office/foundation/QelQuery.h"

#include <QDateTime>
#include <QString>

// The queries of a network's working tables: the network record and its data states, a
// study's set-up or summary row, an element's data or result row. Every value reaches the
// SQL as a parameter; the table names are made from the ids.
KAVRO_EXCEPTION(EQuery, Exception)


// A query on the working database about one network.
class TKavroQuery : public TQelQuery {
public:
  TKavroQuery();
  int NetworkID() const { return FNetworkID; }
  QString TableName() const { return GetTableName(); }

protected:
  virtual QString GetTableName() const { return QString(); }
  int FNetworkID = -1;
};

// The network record of a network, then any of its data-state records.
class TQuery_NT : public TKavroQuery {
public:
  explicit TQuery_NT(int ANetworkID);

  // Raises EQuery when the network has no such data state.
  void LocateDataState(int AStateID);
  QString DataStateName();

  int DataStateID() const { return FDataStateID; }
  const QString &NetworkName() const { return FNetworkName; }
  const QString &LibraryName1() const { return FLibraryName1; }
  const QString &LibraryName2() const { return FLibraryName2; }
  int ParentStateID() const { return FParentStateID; }
  const QString &ChangeID() const { return FChangeID; }
  const QDateTime &RecordDate() const { return FRecordDate; }
  // The base power of the current row.
  float BaseMVA();

protected:
  QString GetTableName() const override;

private:
  int FDataStateID = 0;
  QString FNetworkName;
  QString FLibraryName1;
  QString FLibraryName2;
  int FParentStateID = 0;
  QString FChangeID;
  QDateTime FRecordDate;
};

// The study rows of a network's data state.
class TQuery_S : public TKavroQuery {
public:
  TQuery_S(int ANetworkID, int ADataStateID);
  int DataStateID() const { return FDataStateID; }
  bool StudyFound() const { return FStudyFound; }

protected:
  // The main row (RECTYPE 0) of one study.
  void SetStudySQL(int AStudyType, int AStudySeq);
  int FDataStateID;
  bool FStudyFound = false;
};

// A study's set-up row; a study without one is no error.
class TQuery_SS : public TQuery_S {
public:
  using TQuery_S::TQuery_S;
  bool LocateStudy(int AStudyType, int AStudySeq);

protected:
  QString GetTableName() const override;
};

// A study's summary results row of one stage.
class TQuery_SR : public TQuery_S {
public:
  using TQuery_S::TQuery_S;
  bool LocateStudy(int AStudyType, int AStudySeq, int AStudyStage);

protected:
  QString GetTableName() const override;
};

// A query on one element row of a data state's table. The subclass names the table and
// sets the SQL.
class TQuery_KAVRO : public TQuery {
public:
  TQuery_KAVRO(int ANetID, int AStateID);
  ~TQuery_KAVRO() override;

  bool ElementFound() const { return FElementFound; }
  int SeqNo() const { return FSeqNo; }
  int Typecode() const { return FTypecode; }
  int NetID() const { return FNetID; }
  int StateID() const { return FStateID; }
  // The kind's display name with the variant the located row gives; empty when nothing
  // was found.
  QString TypecodeAsString();

protected:
  virtual QString GetTableName() const = 0;
  bool FElementFound = false;
  int FSeqNo = 0;
  int FTypecode = 0;
  int FNetID;
  int FStateID;
};

// The kind's display name with the variant an element row of that kind gives.
QString ElementKindName(int ATypecode, TDataSet &ARow);

enum TQuery_EDLocateMode { lmSeqNo, lmElementName };

// An element's data row, found by sequence number or by name. The SQL is rebuilt only
// when the kind of locate changes.
class TQuery_ED : public TQuery_KAVRO {
public:
  TQuery_ED(int ANetID, int AStateID, bool ARaiseErrorIfNotFound);

  // End and nested codes are reduced to their element's code; a miss raises EQuery (with
  // the code as given) when RaiseErrorIfNotFound is set.
  virtual void LocateElement(int ATypecode, int ASeqno);
  virtual void LocateElement(int ATypecode, const QString &AElementName);

  TQuery_EDLocateMode LocateMode() const { return FLocateMode; }
  bool RaiseErrorIfNotFound() const { return FRaiseErrorIfNotFound; }
  void SetRaiseErrorIfNotFound(bool AValue) { FRaiseErrorIfNotFound = AValue; }
  bool PrefixAmpersandInElementName() const { return FPrefixAmpersandInElementName; }
  void SetPrefixAmpersandInElementName(bool AValue) { FPrefixAmpersandInElementName = AValue; }

  int Busbar1();
  int Busbar2();
  QString Description();
  // A first or second winding shows its transformer's name; "&" is doubled for menus and
  // labels unless PrefixAmpersandInElementName is cleared.
  QString ElementName();

protected:
  QString GetTableName() const override;
  void SetLocateSQL(const QString &ACondition, TQuery_EDLocateMode AMode);

private:
  TQuery_EDLocateMode FLocateMode = lmSeqNo;
  bool FRaiseErrorIfNotFound;
  bool FPrefixAmpersandInElementName = true;
};

// An element's result row of one study stage; a miss is no error.
class TQuery_ER : public TQuery_KAVRO {
public:
  TQuery_ER(int ANetID, int AStateID, int AStudyType, int AStudySeq, int AStudyStage);
  // Returns the number of rows found.
  virtual int LocateElement(int ATypecode, int ASeqno);

protected:
  QString GetTableName() const override;
};

// A user's profile row in the configuration database's user table.
class TUserProfileQuery : public TQelQuery {
public:
  TUserProfileQuery(const QString &ADatabaseName, int AProfileNumber);
};
