#pragma once

#include "foundation/ImpObj.h"
#include "network/UserDefinedFields.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

class TDelimitedString;
class TLibImpKey;
class TNetImpElm_1;
class TNetImpElmInfo;
class TNetImpLinePoints;
class TTable;

KAVRO_EXCEPTION(ENetImport, Exception)
KAVRO_EXCEPTION(ENetImpElm, Exception)
KAVRO_EXCEPTION(ENetImpElmInfo, Exception)
KAVRO_EXCEPTION(ENetImpLibKey, Exception)

// What every record of one network import shares: the version of the program that wrote the
// file, the kind table with its sequence counters and identifier register, and the arc-flash
// units read so far.
struct TNetImpContext {
  explicit TNetImpContext(TNetImpElmInfo &info) : Info(info) {}
  TNetImpElmInfo &Info;
  QString FileVersion = QStringLiteral("0.0.0");
  int ArcFlashUnits = 0;
  // True when the file was written by the version or a later one.
  bool VersionAtLeast(const QString &version) const;
};

// Begins a reader's pass over a line: its errors emptied, its line kept, its expected field
// count set and tested (a short line is its error).
bool BeginNetImpRead(TImpObj &reader, int lineIndex, const TDelimitedString &line, int fieldCount);
// Begins a reader's validation: its errors emptied and its flag cleared.
void BeginNetImpCheck(TImpObj &reader);

// The finders the cross references use: a busbar by identifier, a key of the imported library
// by type code and name.
using TNetImpBusbarFinder = std::function<TNetImpElm_1 *(const QString &identifier)>;
using TNetImpKeyFinder = std::function<TLibImpKey *(int typeCode, const QString &name)>;

// One record of a network import file, read from its line.
class TNetImp : public TImpObj {
public:
  TNetImp(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  ~TNetImp() override = default;

  // Reads the line: the field count check, then the fields. True when no read error occurred.
  bool Read(int lineIndex, const TDelimitedString &line);
  virtual bool ValidData();

  int SeqNo = 0;
  TNetImpContext &Context;

protected:
  virtual void ReadFields(const TDelimitedString &line) = 0;
};

// The identifier of a master element: unique per type code without regard to case.
class TNetImpID {
public:
  static constexpr int MaxLength = 12;
  // False (after the line error) for an empty identifier or one the type code has already.
  bool SetID(const QString &text, int typeCode, TImpObj &owner, int seqNo, TNetImpElmInfo &info);
  void ValidData(TImpObj &owner) const;
  const QString &ID() const { return FID; }

private:
  QString FID;
};

// A busbar an element connects to, written into BUSBAR1 or BUSBAR2 ('1', '2'), or by its
// owner itself (' ').
class TNetImpBusbar {
public:
  explicit TNetImpBusbar(char number) : FNumber(number) {}
  void SetID(const QString &identifier) { FID = identifier; }
  const QString &ID() const { return FID; }
  void Resolve(const TNetImpBusbarFinder &finder);
  void SetElement(TNetImpElm_1 *busbar);
  TNetImpElm_1 *Busbar() const { return FBusbar; }
  // The line error for an unresolved busbar.
  void Check(TImpObj &owner) const;
  void WriteField(TTable &data) const;

private:
  char FNumber;
  QString FID;
  TNetImpElm_1 *FBusbar = nullptr;
};

// A key of the imported library an element names, written into LIBKEY<n>, KEY<n>LIB and
// KEY<n>CODE.
class TNetImpLibKey {
public:
  TNetImpLibKey(int typeCode, char libraryNumber);
  void SetName(const QString &name) { FName = name; }
  const QString &Name() const { return FName; }
  void SetTypecode(int typeCode) { FTypecode = typeCode; }
  void Resolve(const TNetImpKeyFinder &finder);
  TLibImpKey *Key() const { return FKey; }
  void Check(TImpObj &owner) const;
  void WriteFields(TTable &data) const;
  int GetSubclass() const;

private:
  int FTypecode;
  char FLibrary;
  QString FName;
  TLibImpKey *FKey = nullptr;
};

class TNetImpElm;
// The parent a child record names by kind name and identifier.
class TNetImpParent {
public:
  // False (after the line error) for a kind name not in the table or not among the allowed
  // type codes (0 to 47).
  bool SetParent(const QString &identifier, const QString &typeName, TImpObj &owner, const std::set<int> &allowed,
                 const TNetImpElmInfo &info);
  const QString &TypeName() const { return FTypeName; }
  const QString &ID() const { return FID; }
  int Typecode() const { return FTypecode; }
  TNetImpElm *Parent() const { return FParent; }
  void Attach(TNetImpElm *parent) { FParent = parent; }
  // The plain line "Parent of element on line number ... has not been set." when no parent took it.
  void CheckParentSet(TImpObj &owner) const;
  void WriteParent(TTable &data) const;

private:
  QString FTypeName;
  QString FID;
  int FTypecode = 0;
  TNetImpElm *FParent = nullptr;
};

// An element record: its child link, user-defined values and result label; it writes one
// row of the element data table and, unless it has none, one of the graphics table.
class TNetImpElm : public TNetImp {
public:
  TNetImpElm(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  ~TNetImpElm() override;

  bool ValidData() override;
  virtual void WriteFields(TTable &data, TTable &graphics) = 0;
  // Takes the child (moving it out of the pointer) or raises ENetImpElm, leaving it there.
  virtual void LoadChild(std::unique_ptr<TNetImpElm> &child);
  virtual void ResolveBusbars(const TNetImpBusbarFinder &finder) = 0;
  virtual void ResolveLibKeys(const TNetImpKeyFinder &finder) = 0;
  virtual void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId);
  virtual TNetImpElm *FindChild(int typeCode, const QString &identifier) { return nullptr; }
  // The identifier a search by identifier compares; children without one answer empty.
  virtual QString GetID() const { return QString(); }
  // Whether the element is drawn on its own (a graphics row of its own).
  virtual bool HasGraphicsRow() const { return true; }

  TNetImpElm *ChildLink = nullptr;
  TUserDefinedFieldColl UserValues;
  int ResultX = -1;
  int ResultY = -1;

protected:
  // The result label or other pair of coordinates: -1, -1 when either field is blank.
  void LoadCoordinates(int index, const TDelimitedString &line, int &x, int &y);
  void WriteCommonColumns(TTable &row, int netId) const;
  void WriteGraphicsRecord(TTable &graphics, int netId);
  void WriteDataRecord(TTable &data, int netId, int stateId);
};

// A master element: identifier, description, result label, first busbar and line points.
class TNetImpElm_1 : public TNetImpElm {
public:
  static constexpr int MaxDescriptionLength = 40;
  TNetImpElm_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  ~TNetImpElm_1() override;

  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override {}
  QString GetID() const override { return ID.ID(); }
  // True when the child names this element as its parent by type code and identifier.
  virtual bool IsParentOf(const class TNetImpElm_2 &child) const;
  // The (type code, upper-case identifier) pairs of the children this element may claim:
  // its own, and those of children that take children of their own.
  virtual void ParentKeys(std::vector<std::pair<int, QString>> &keys) const;
  virtual bool ValidGraphics();
  // Grid infeeds share type code 8 with synchronous machines.
  virtual bool IsGridInfeed() const { return false; }

  TNetImpID ID;
  std::unique_ptr<TNetImpLinePoints> LinePoints;
  TNetImpBusbar Busbar1{'1'};

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// A master element with a library key and a number of circuits.
class TNetImpElm_1_1 : public TNetImpElm_1 {
public:
  TNetImpElm_1_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;

  int NumCcts = 0;
  int KeyFieldIndex = 5;
  TNetImpLibKey LibKey;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// A child element: the parent it names and, when it has one, its result label.
class TNetImpElm_2 : public TNetImpElm {
public:
  static constexpr int NoCoordinates = -1234;
  TNetImpElm_2(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override {}
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override {}

  // The busbar the parent connects to at this child's end, given before the parent validates
  // its children (switches and protection devices compare their own with it).
  virtual void SetParentBusbar(TNetImpElm_1 *busbar) {}

  int CoordFieldIndex = NoCoordinates;
  TNetImpParent Parent;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// A child element with a library key.
class TNetImpElm_2_1 : public TNetImpElm_2 {
public:
  TNetImpElm_2_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;

  TNetImpLibKey LibKey;
};

// A part of an owner's line read as a record of its own (a bus section's switch).
class TNetImpObj : public TImpObj {
public:
  void Read(const TDelimitedString &line, int lineIndex, TImpObj &owner, int firstField);
  void Validate(TImpObj &owner);
  virtual void WriteFields(TTable &data) {}

protected:
  virtual void ReadFields(const TDelimitedString &line, int firstField) = 0;
  virtual bool ValidData() { return true; }
  void CopyErrors(TImpObj &owner, bool &ownerFlag) const;
};

// How a record of a kind is made: (context, sequence number, minimum field count, type code).
using TNetImpFactory = std::function<std::unique_ptr<TNetImp>(TNetImpContext &, int seqNo, int fieldCount, int typeCode)>;

// The kinds of records a network import file holds: 37 rows searched in order by keyword
// (case ignored). Phase 0 rows are masters (and texts), 1 to 3 children read in later passes,
// 4 only names of parents. The kinds' readers register their factories by keyword; a row
// without one is not read.
struct TNetImpKindRow {
  const char *Keyword;
  const char *ClassName;
  int Phase;
  int Typecode;
  int FieldCount;
};

class TNetImpElmInfo {
public:
  static constexpr int RowCount = 37;
  static constexpr int MaxTypecode = 128;

  TNetImpElmInfo();
  // Empties the identifier register and sets every sequence counter to 0.
  void Reset();
  int IndexOfKeyword(const QString &keyword) const;
  const TNetImpFactory *GetClass(int row) const;
  int GetPhase(int row) const;
  int GetTypecode(int row) const;
  int GetFieldCount(int row) const;
  const QString &GetKeyword(int row) const;
  int TypecodeOfKeyword(const QString &keyword) const;
  int NextSeqNo(int row);
  // True when the identifier (case ignored) is already registered for the type code; else
  // registers it.
  bool RegisterID(int typeCode, int seqNo, const QString &identifier);
  int FindSeqNo(int typeCode, const QString &identifier) const;

  static const std::array<TNetImpKindRow, RowCount> &Rows();
  // The factory of a keyword of the table; a null factory takes it away again.
  static void RegisterClass(const QString &keyword, TNetImpFactory factory);
  // The factory registered for the keyword; empty when none.
  static TNetImpFactory ClassOf(const QString &keyword);

private:
  void CheckIndex(int row) const;
  std::array<int, MaxTypecode + 1> FCounters{};
  std::map<std::pair<int, QString>, int> FIDs; // (type code, upper-case identifier) -> sequence number
  std::array<QString, RowCount> FKeywords;
};
