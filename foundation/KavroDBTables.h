#pragma once

#include "foundation/NetworkTableNames.h"
#include "platform/tables/Table.h"

#include <QString>

// Table cursors on one network's working tables that are opened anew at every locate, so a
// locate always sees the rows written since the one before. A miss raises Exception where
// said. (KavroTable.h has classes of the same names that open at once.)
class TTable_KAVRO : public TTable {
public:
  TTable_KAVRO(int ANetworkID, const QString &ATableName);
  ~TTable_KAVRO() override;
  int NetworkID() const { return FNetworkID; }

protected:
  int FNetworkID;
};

// A table of one data state, named by its two-letter prefix and the ids.
class TTable_KAVRO_1 : public TTable_KAVRO {
public:
  TTable_KAVRO_1(TNetworkTableKind AKind, int ANetworkID, int AStateID);
  int StateID() const { return FStateID; }
  const QString &Prefix() const { return FPrefix; }

protected:
  QString FPrefix;
  int FStateID;
};

// A data-state table whose rows belong to elements.
class TTable_KAVRO_1_1 : public TTable_KAVRO_1 {
public:
  using TTable_KAVRO_1::TTable_KAVRO_1;
  // Takes the element's code (end and nested codes reduced) and number and reopens the
  // table (only opens it, while held open); subclasses then search their key.
  virtual void LocateElement(int ATypecode, int ASeqno);
  // A pass over many elements holds the table open between its locates, its reads under one
  // read lock: reopening costs a connection and the file's layout read again each time, and
  // a lock taken and checked anew for every search as much again. Writers wait for the end of
  // the pass to commit; the holder edits no row and sets no range meanwhile.
  void SetHeldOpen(bool AValue);

  int Typecode() const { return FTypecode; }
  int SeqNo() const { return FSeqNo; }
  bool ElementFound() const { return FElementFound; }
  bool RaiseErrorIfNotFound() const { return FRaiseErrorIfNotFound; }
  void SetRaiseErrorIfNotFound(bool AValue) { FRaiseErrorIfNotFound = AValue; }

protected:
  int FTypecode = 0;
  int FSeqNo = 0;
  bool FElementFound = false;
  bool FRaiseErrorIfNotFound = true;
  bool FHeldOpen = false;
};

// The element-data table of a data state, in "TCIndex" order.
class TTable_ED : public TTable_KAVRO_1_1 {
public:
  TTable_ED(int ANetworkID, int AStateID);
  void LocateElement(int ATypecode, int ASeqno) override;

  bool PrefixAmpersandInElementName() const { return FPrefixAmpersandInElementName; }
  void SetPrefixAmpersandInElementName(bool AValue) { FPrefixAmpersandInElementName = AValue; }
  QString GetDescription();
  // A first or second winding shows its transformer's name; "&" is doubled unless
  // PrefixAmpersandInElementName is cleared.
  QString GetElementName();

private:
  bool FPrefixAmpersandInElementName = true;
};

// The element-results table of a data state, for one study.
class TTable_ER : public TTable_KAVRO_1_1 {
public:
  TTable_ER(int ANetworkID, int AStateID, int AStudyType, int AStudySeq);
  void LocateElement(int ATypecode, int ASeqno, int AStudyStage);
  int StudyType() const { return FStudyType; }
  int StudySeq() const { return FStudySeq; }

private:
  int FStudyType;
  int FStudySeq;
};

// The study set-up table of a data state.
class TTable_SS : public TTable_KAVRO_1 {
public:
  TTable_SS(int ANetworkID, int AStateID);
  void LocateRecord(int AStudyType, int AStudySeq, int ARecType);
};

// The summary results table of a data state.
class TTable_SR : public TTable_KAVRO_1 {
public:
  TTable_SR(int ANetworkID, int AStateID);
  void LocateRecord(int AStudyType, int AStudySeq, int AStudyStage);
};

// The network table of a network.
class TTable_NT : public TTable_KAVRO {
public:
  explicit TTable_NT(int ANetworkID);
  void LocateStateRecord(int ADataStateID);
};
