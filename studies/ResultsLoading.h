#pragma once

#include "studies/ResultSelection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class TDataSet;
class TField;
struct TSqlValueView;
struct sqlite3_stmt;
class TUserDefinedFieldMgr;
class TViewingOptions;
class QWidget;

// Where an item's value is read: a real, integer or text column, a real multiplied by the
// direction or an angle turned with it when the flow is reversed.
struct TLfItemColumn {
  enum TKind : uint8_t { Real, Int, Text, Power, Angle };
  TKind Kind;
  uint8_t Column;
};
constexpr TLfItemColumn LfR(int n) { return {TLfItemColumn::Real, uint8_t(n)}; }
constexpr TLfItemColumn LfP(int n) { return {TLfItemColumn::Power, uint8_t(n)}; }
constexpr TLfItemColumn LfA(int n) { return {TLfItemColumn::Angle, uint8_t(n)}; }

// What a results loader needs of the diagram window it loads onto.
class TResultsDiagram {
public:
  virtual ~TResultsDiagram() = default;
  virtual int NetworkID() const = 0;
  virtual int DataStateID() const = 0;
  virtual const TViewingOptions &ViewingOptions() const = 0;
  // The fault type of the shown study (1 phase-earth ... 6 two-phase open circuit).
  virtual int ShownFaultType() const = 0;
  // Where the shown fault study put its faults: 1 at one chosen element, 2 at every busbar.
  virtual int ShownFaultOption() const = 0;
  // Copies the lines into the element's label; packed holds the result flags in bits 0-7,
  // the label index in bits 8-15 and the flow direction as a signed byte in bits 16-23.
  virtual void SetElementResults(int typeCode, int seqNo, const QStringList &lines, int32_t packed) = 0;
  // The user-defined fields the network gives its element kinds; nullptr for none.
  virtual TUserDefinedFieldMgr *UserDefinedFields() = 0;
  // Bit 0 of the drawn state of the switch the element has on the busbar of its end (1 or 2),
  // the other bits kept; nothing when the element or such a shown switch is not drawn.
  virtual void SetEndSwitchState(int typeCode, int seqNo, int end, int state) = 0;
  // The drawn state of a bus section.
  virtual void SetBusSectionState(int seqNo, int state) = 0;
  // The number of harmonic orders of the shown harmonic study, and the order (from 1) shown.
  virtual int HarmonicSummaryValue() const { return 0; }
  virtual int ShownHarmonic() const { return 1; }
  // The window's own results form of a study type (the arc-flash results window, whose fault
  // list the arc-flash labels show); null when it has none.
  virtual QWidget *ResultForm(int studyType) const { return nullptr; }
};

// The value stored in a real result column that the study could not give.
constexpr double ResultValueMarker = -53174468;
// The value text that shows a line's symbol alone.
inline const QString ResultBlankMarker = QStringLiteral("~^blank!^");

// Result flags: drawn in the overload colour, and the window repainted.
constexpr int ResultFlagOverload = 1;
constexpr int ResultFlagRepaint = 2;

// How many of the numbered result columns of each kind, from the first, a loader reads.
struct TResultColumnsRead {
  int Reals = 36;
  int Ints = 36;
  int Texts = 36;
  // Other columns read by name, in the order Named takes their places.
  std::vector<const char *> Named = {};
};

// The columns of one element-result or summary row, found once per table so that a walk of
// many rows looks no field up by name. The values come from the table's current row, or from
// a row of values read in one pass over the table (SetValueRow).
class TResultRowFields {
public:
  explicit TResultRowFields(TDataSet &table, const TResultColumnsRead &read = {});
  double Real(int n) const;
  int Int(int n) const;
  QString Text(int n) const;
  int TypeCode() const;
  int SeqNo() const;
  int RecType() const;
  // A column of TResultColumnsRead::Named by its place there.
  QString NamedText(int place) const;
  int NamedInt(int place) const;
  QByteArray NamedBytes(int place) const;
  // The names of the columns found, in the order SetValueRow expects their values.
  QStringList ColumnNames() const;
  // Reads the values of ColumnNames from now on, instead of the table's row.
  void SetValueRow(const TSqlValueView *values) { FValues = values; }

private:
  static TField &Column(const std::array<TField *, 37> &columns, int n, const char *prefix);
  const TSqlValueView &Value(const TField &field) const;
  double ValueReal(const TField &field) const;
  int ValueInteger(const TField &field) const;
  const TSqlValueView *FValues = nullptr;
  std::vector<TField *> FFound;  // the columns found, in the order of ColumnNames
  std::vector<int> FPlace;       // per field of the table: its place in FFound
  std::array<TField *, 37> FReal{};
  std::array<TField *, 37> FInt{};
  std::array<TField *, 37> FText{};
  TField *FTypeCode = nullptr;
  TField *FSeqNo = nullptr;
  TField *FRecType = nullptr;
  std::vector<TField *> FNamed;
};

// Turns the element-result rows of one study into label lines on the diagram, keeping the
// items the user selected, and the study's summary row into the lines of the summary box.
class TResultsLoad {
public:
  virtual ~TResultsLoad();
  TResultsLoad(const TResultsLoad &) = delete;
  TResultsLoad &operator=(const TResultsLoad &) = delete;

  // Every row from the table's current position to its end.
  void LoadResults(TDataSet &table);
  // The label of one result row.
  void LoadRow(const TResultRowFields &row);
  // One name and one value per selected summary item.
  virtual void LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values);
  virtual QString GetStudyName() const { return QString(); }
  virtual int GetStudyKind() const { return -1; }
  virtual bool IsResultSelected(int elementKind) const;
  // The result columns the labels read; the summary row is read whole.
  virtual TResultColumnsRead LabelColumnsRead() const { return {}; }

  void AddResultText(int elementKind, int item, const QString &value);
  // The line without its units, whatever the viewing options say.
  void AddResultTextWithoutUnits(int elementKind, int item, const QString &value);
  void AddResultInteger(int elementKind, int item, int value) { AddResultText(elementKind, item, QString::number(value)); }
  void AddResultReal(int elementKind, int item, double value, double marker);
  QString GetSymbolText(int context, int number);
  QString GetUnitsText(int context, int number);
  QString FormatValue(double value) const;
  bool IsReversed(int direction) const;
  void SendLabel(int typeCode, int seqNo, int32_t packed);
  void AddFaultTypeLine(int lastNumber, QStringList &names, QStringList &values);

  const TResultSelection &Selection() const { return FSelection; }
  const QStringList &LabelLines() const { return FLines; }

protected:
  explicit TResultsLoad(TResultsDiagram &window);
  // The creation steps that ask the virtual selection test; called by the factory once the
  // loader is whole.
  void Initialise();
  // A loader's own creation step, after the selection and kind flags are read.
  virtual void Created() {}

  virtual void LoadBusbarResults(const TResultRowFields &) {}
  virtual void LoadBusSectionResults(const TResultRowFields &) {}
  virtual void LoadSyncMachineResults(const TResultRowFields &) {}
  virtual void LoadInfeedResults(const TResultRowFields &) {}
  virtual void LoadBranchResults(const TResultRowFields &) {}
  virtual void LoadMotorResults(const TResultRowFields &) {}
  virtual void LoadSeriesElementResults(const TResultRowFields &) {}
  virtual void LoadShuntResults(const TResultRowFields &) {}
  virtual void LoadSwitchResults(const TResultRowFields &) {}
  virtual void LoadTapChangerResults(const TResultRowFields &) {}
  virtual void LoadTransformerResults(const TResultRowFields &) {}
  virtual void LoadWindTurbineResults(const TResultRowFields &) {}

  bool KindSelected(int typeCode) const { return typeCode >= 1 && typeCode <= 15 && FKindFlags[size_t(typeCode)]; }
  bool InfeedSelected() const { return FInfeedFlag; }
  // What an item's line shows around its value: symbol and units, a "#" in them standing for
  // the end or winding number when one is given (the value is left as it is: the missing-value
  // text is made of "#").
  struct TLinePieces {
    int Item = 0;
    QString Prefix, Suffix;
  };
  // The line of a value (the symbol alone for the blank marker).
  static QString JoinLine(const TLinePieces &pieces, const QString &value);
  // The line of a real value as shown, made in one piece; the symbol alone when the stored value
  // is the marker of a value the study could not give.
  QString RealLine(const TLinePieces &pieces, double stored, double shown) const;
  // A line of a selected item; endNumber 0 for none.
  QString BuildLine(int elementKind, int item, const QString &value, int endNumber = 0);
  // The pieces of the selected items of an element kind, in item order, made once per end number.
  const std::vector<TLinePieces> &SelectedLines(int elementKind, int endNumber);
  // The lines of the selected items of a label read from the row by the item table, "#"
  // standing for the end or winding number (0 for none).
  void AddItemLines(const TResultRowFields &row, int elementKind, const TLfItemColumn *items, int itemCount,
                    int direction, int endNumber);
  QString ItemValue(const TResultRowFields &row, const TLfItemColumn &item, int direction) const;
  // An item's line on a label.
  QString ItemLine(const TLinePieces &line, const TResultRowFields &row, const TLfItemColumn &item, int direction) const;
  // A real value as shown: a power by the direction, an angle turned, when the flow is reversed.
  double DirectedValue(const TLfItemColumn &item, double value, int direction) const;

  TResultsDiagram &FWindow;
  TResultSelection FSelection;
  QStringList FLines;
  int FContext = 13000;
  bool FDirectionArrows = false;
  // Set when a creation step gave up: the loader then shows nothing.
  bool FAborted = false;

  friend std::unique_ptr<TResultsLoad> MakeResultsLoad(int studyType, TResultsDiagram &window);

private:
  bool IsInfeed(int seqNo) const { return FInfeeds.count(seqNo) > 0; }
  std::array<bool, 16> FKindFlags{};
  bool FInfeedFlag = false;
  std::set<int> FInfeeds; // sequence numbers of the grid infeeds (type code 8)
  TLinePieces Pieces(int elementKind, int item, int endNumber);
  QHash<int, QString> FSymbols;
  QHash<int, QString> FUnits;
  std::unordered_map<int, std::vector<TLinePieces>> FSelectedLines; // by element kind and end number
  QChar FSeparator;                                                 // the locale's, taken once per load
};

// The load-flow loader: labels of busbars, branches, windings, machines, infeeds, shunts,
// tap changers, bus sections and wind turbine generators, and the 18 summary items.
class TLFResultsLoad : public TResultsLoad {
public:
  explicit TLFResultsLoad(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 1; }
  QString GetStudyName() const override { return QStringLiteral("Loadflow"); }
  void LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) override;
  TResultColumnsRead LabelColumnsRead() const override;
  // Flags 3 without lines when the indicator column is at least 1.
  void SetFlagsOnly(const TResultRowFields &row, int typeCode, int indicatorColumn);

protected:
  void LoadBusbarResults(const TResultRowFields &row) override;
  void LoadBusSectionResults(const TResultRowFields &row) override;
  void LoadSyncMachineResults(const TResultRowFields &row) override;
  void LoadInfeedResults(const TResultRowFields &row) override;
  void LoadBranchResults(const TResultRowFields &row) override;
  void LoadMotorResults(const TResultRowFields &row) override;
  void LoadSeriesElementResults(const TResultRowFields &row) override { LoadBranchResults(row); }
  void LoadShuntResults(const TResultRowFields &row) override;
  void LoadTapChangerResults(const TResultRowFields &row) override;
  void LoadTransformerResults(const TResultRowFields &row) override;
  void LoadWindTurbineResults(const TResultRowFields &row) override;

private:
  // One label of an element of one end: its items in order, flags from the indicator column
  // and the direction from its column (0 for none).
  void LoadOneLabel(const TResultRowFields &row, int typeCode, int elementKind, bool selected,
                    const TLfItemColumn *items, int itemCount, int indicatorColumn, int directionColumn,
                    bool negateDirection);
};

// The loader of a study type, or nullptr for a study whose results show no labels.
std::unique_ptr<TResultsLoad> MakeResultsLoad(int studyType, TResultsDiagram &window);
// The loaders of the studies built above this layer (harmonic injection, G5/4, arc flash),
// registered by study type as they are linked in; MakeResultsLoad makes and readies them. A
// null maker takes the study type's maker away.
using TResultsLoadMaker = std::function<std::unique_ptr<TResultsLoad>(TResultsDiagram &window)>;
void RegisterResultsLoad(int studyType, TResultsLoadMaker maker);
// Registers the loaders of the studies built here with the diagram windows, which create them
// by the shown study's type.
void RegisterStudyResultsLoaders();
