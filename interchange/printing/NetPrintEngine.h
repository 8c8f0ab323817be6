#pragma once

#include "components/reports/LibPrintSheet.h"
#include "platform/reports/QuickRep.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TArcFlashFault;
class TArcFlashFaultColl_Main;
class TDataSet;
class TLibDBTables;
class TNetDiagStudyWindow;
class TNetDiagWin;
class TNetLibrary;
class TQuery;
class TTable;
class THarmonicControls_MV;
class TIMPrintedProfiles;
class TUserDefinedFieldMgr;

// What the network data report prints: one element (its type code and sequence number), or
// every element of the chosen kinds (type code -1 and the kinds as decimal texts).
struct TNetPrintSubject {
  TNetDiagWin *Window = nullptr;
  int NetworkId = 0;
  int StateId = 0;
  int TypeCode = -1;
  int SeqNo = -1;
  QStringList Selection;

  QString ElementTableName() const;
  QString NetworkTableName() const;
};

// One band as it prints: a sheet, on a new page when asked.
struct TNetPrintBand {
  TLibPrintSheet Sheet;
  bool NewPage = false;
};
// The bands of one element: its detail band first, then the parts attached to it in order.
using TNetPrintBands = std::vector<TNetPrintBand>;

// A row of an element's parts (windings, neutral earthings, embedded cables), as the bands read it.
struct TNetPrintPartRow {
  int TypeCode = 0, SeqNo = 0, ParentTc = 0, ParentSeq = 0;
  int IntVal1 = 0, Busbar1 = 0, KeyCode = 0, KeyLib = 0;
  QString IntVal1Text, RealVal1, RealVal2;
};

class TNetPrintEngine;
// Lays out one element of a section from its row (the master query's current row).
using TNetPrintLayout = std::function<void(TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands)>;

// The fourteen sections in the order they print.
struct TNetPrintSection {
  const char *DetailName;
  int TypeCode;
  // Empty: the section has no header band and its title stands in each element's band.
  const char *HeaderName;
  QString (*Title)();
  // Each element starts a page; otherwise the section's header does and elements follow.
  bool ElementOnNewPage;
  bool (*Takes)(TDataSet &row);
};
const std::vector<TNetPrintSection> &NetPrintSections();
// The layout of a section (by its place in NetPrintSections); a section without one prints
// each element's identifier, description and user-defined fields.
void SetNetPrintSectionLayout(size_t section, TNetPrintLayout layout);
const TNetPrintLayout &NetPrintSectionLayout(size_t section);
// The band every layout starts from: the title of a headerless section, the identifier and
// the description; returns where the element's own rows begin.
double NetPrintElementRows(const TNetPrintSection &section, TDataSet &row, TLibPrintSheet &sheet);

// The report of a network's element data. It lives for one report: made, prepared by the
// steps below (in that order), then previewed, printed or saved; after a preview it stays
// until the preview window closes. Every band is one detail band fed item by item: a
// section's header, then each element's bands.
class TNetPrintEngine : public QWidget {
public:
  static constexpr const char *ReportTitle = "KAVRO Network Data";
  static constexpr const char *NoLibraryData = "no library data";
  // The printable width of an A4 page within margins of 10 mm, in the layout's pixels.
  static constexpr double PageWidth = 718;
  static constexpr double RowHeight = 24;
  static constexpr double ValueX = 300;
  static constexpr double ValueWidth = 300;

  explicit TNetPrintEngine(TNetPrintSubject subject);
  ~TNetPrintEngine() override;

  TQuickRep Report;
  const TNetPrintSubject Subject;

  void LoadCaptions();
  void OpenTables();
  void OpenLibraries();
  void CloseTables();
  void EnableSections();
  void FillPageHeader();
  // The steps before the pages, in their order: captions, tables, libraries, sections, header.
  void PrepareReport();

  // Every numeric value prints so: empty is 0, a magnitude below 0.00001 is 0, 5 significant
  // digits, and a text that is no number unchanged.
  static QString FormatPrint(const QString &text);
  QString GetTypeCodeList() const;
  bool IsKindIncluded(int typeCode) const;
  bool IsSectionEnabled(size_t section) const;
  static bool IsGridInfeed(TDataSet &row);
  static bool IsSynchronousMachine(TDataSet &row);
  // The live element's identifier; a winding (41 to 44) names its transformer; empty when
  // there is none.
  QString GetElementName(int typeCode, int seqNo);

  // Positions the library tables on key n (1 to 4) of the row. False, with nothing located,
  // when the row names no key, its library is not open, or the key or its first data record
  // is missing (a missing record is also told in a box).
  bool LocateLibraryKey(TDataSet &row, int n);
  bool LocateLibraryKey(int code, int libraryNumber, bool toldOnMiss = true);
  // Another record of the located key version; false, with nothing located, when it has none.
  bool LocateLibraryRecord(int recNumber);
  bool KeyLocated() const { return FLibData != nullptr; }
  QString KeyName() const;
  QString KeyDescription() const;
  // A located data record's value in the report's format; empty without one.
  QString LibraryValue(const char *column) const;
  int LibraryInt(const char *column) const;
  double LibraryFloat(const char *column) const;
  TDataSet *LibraryData() const;
  TTable *LibraryDataTable() const { return FLibData; }
  TDataSet *LibraryKey() const;
  // The library, key id and version last located; null when none is.
  TLibDBTables *LocatedLibrary() const { return FLibData ? FLocated : nullptr; }
  int LocatedKeyId() const { return FKeyId; }
  int LocatedKeyVersion() const { return FKeyVersion; }

  // The located key version's record of that number, its REALVAL1 to REALVAL7 in the report's
  // format; null when the key has no such record.
  const std::array<QString, 7> *LibraryRecordValues(int recNumber);
  // The live part rows of the element table, read once: a winding (or an embedded
  // transformer's) by its type code and the element's sequence number; the neutral earthings
  // of a winding; the embedded cables of an element, in the table's order.
  const TNetPrintPartRow *PartRow(int typeCode, int seqNo);
  std::vector<const TNetPrintPartRow *> NeutralEarthings(int parentTc, int parentSeq);
  std::vector<const TNetPrintPartRow *> EmbeddedCables(int seqNo);

  // The live row (RECTYPE 0) of the element table of that type code and sequence number, the
  // table standing on it; null when there is none.
  TTable *LocateElement(int typeCode, int seqNo);
  // The located key version's curve records (those after its first), in record order: their
  // REALVAL1 and curve block. One statement per library, prepared once for the report, with
  // the key bound; empty when no key is located.
  struct TCurveRecord {
    int RecNumber = 0;
    double RealVal1 = 0;
    QByteArray Curve;
  };
  std::vector<TCurveRecord> CurveRecords();

  // The profiles of the located induction machine record, worked out once per key for the
  // report; null where the record's data give none.
  std::shared_ptr<const TIMPrintedProfiles> MachineProfiles();

  // The length caption of a unit of length, read from the unit names once.
  QString LengthCaption(int unitId);

  // The user-defined fields of the row's kind, as the last band of its element.
  void AttachUserFieldsBand(TDataSet &row, TNetPrintBands &bands);
  // The busbar's arc-flash fault; null for a busbar the fault list does not take, or a report
  // without a diagram window.
  const TArcFlashFault *ArcFlashFault(int busbarSeqNo);
  // The controls a measured voltage distortion record loads into to draw its waveforms.
  THarmonicControls_MV &DistortionControls();

  TQuery &Master() { return *FMaster; }

  // The items the pages are made of, once the report has run: each a title or an element's
  // identifier, in print order; for the tests of the sections' order.
  const QStringList &PrintedItems() const { return FPrinted; }

  // Shows the preview and returns when its window has closed; the engine goes with it.
  void PreviewUntilClosed();
  void ClosePreview();

private:
  struct TItem {
    size_t Section = 0;
    bool Header = false;
    int Row = 0;
  };
  void BuildBands();
  void CollectItems();
  bool NextBand();
  void LayOutItem(const TItem &item);
  void MoveTo(int row);
  void ReportBeforePrint();
  // The network's library of that number when it is open; null otherwise.
  TLibDBTables *OpenLibrary(int number) const;

  std::unique_ptr<TQuery> FMaster;
  std::vector<bool> FSectionEnabled;
  QHash<int, int> FLiveCounts;
  QHash<quint64, QString> FNames;
  bool FNamesRead = false;
  std::unique_ptr<TNetLibrary> FLibraries;
  TLibDBTables *FLocated = nullptr;
  TTable *FLibKey = nullptr;
  TTable *FLibData = nullptr;
  int FKeyId = 0, FKeyVersion = 0;
  std::unique_ptr<TUserDefinedFieldMgr> FUserFields;
  std::unique_ptr<TNetDiagStudyWindow> FStudyWindow;
  std::unique_ptr<TArcFlashFaultColl_Main> FArcFlash;
  QWidget *FControlsParent = nullptr;
  std::unique_ptr<THarmonicControls_MV> FDistortion;

  void ReadPartRows();
  std::vector<const TNetPrintPartRow *> PartRows(int index, quint64 key);

  std::vector<TNetPrintPartRow> FParts;
  bool FPartsRead = false;
  std::array<QHash<quint64, std::vector<int>>, 3> FPartIndex;
  QHash<QString, std::array<QString, 7>> FRecordValues;
  QHash<int, QString> FLengthCaptions;
  QHash<QString, std::shared_ptr<const TIMPrintedProfiles>> FProfiles;
  std::unique_ptr<TTable> FElements;
  std::array<std::unique_ptr<TQuery>, 2> FCurveQueries;
  std::vector<TItem> FItems;
  size_t FNext = 0;
  int FRow = 0;
  TNetPrintBands FPending;
  size_t FPendingNext = 0;
  TNetPrintBand FCurrent;
  QStringList FPrinted;
  TQRLabel *FNetworkName = nullptr;
  TQRLabel *FStateName = nullptr;
  TQRLabel *FUserName = nullptr;
  TQRLabel *FUserAddress = nullptr;
  QPointer<QWidget> FPreview;
};

// The address lines of the page header: the first, then the second and the third where they
// are not empty, joined by ", ".
QString NetPrintAddress(const QString &line1, const QString &line2, const QString &line3);
