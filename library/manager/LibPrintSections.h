#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDataSet;
class TLibPrintSheet;
class TManufacturerList;
class TqvMessagesLookupList;
class TTwoWdgTransformerLibData;

// What the sections of the library print report read besides the row being printed: the
// library, the kinds of the printed keys, and the lists made on first use.
class TLibPrintContext {
public:
  TLibPrintContext(QString libraryName, QString folder);
  ~TLibPrintContext();

  const QString LibraryName;
  const QString Folder;
  // The type codes and subclasses of the printed keys, deleted ones included, as decimal texts.
  QStringList TypeCodes;
  QStringList SubClasses;

  // The row's value under the report's one formatting rule: empty counts as 0, 5 significant
  // digits, a magnitude below 0.00001 is 0, and a text that is no number prints unchanged.
  static QString Value(TDataSet &row, const char *column);
  static int Int(TDataSet &row, const char *column);
  static double Float(TDataSet &row, const char *column);
  // The manufacturer a data row names, from the list of the row's kind.
  QString Manufacturer(TDataSet &row, int typeCode, int subClass);
  // The text of a coded value from the lookup list of message type 12 of that context.
  QString LookupText(int context, int id);
  // The main data row's winding row n of a transformer key; null when there is none.
  std::unique_ptr<TDataSet> WindingRow(int keyId, int keyVersion, int winding) const;
  // The two-winding data of a nameplate transformer's row (key and data columns joined).
  std::unique_ptr<TTwoWdgTransformerLibData> NameplateData(TDataSet &row) const;

private:
  std::unique_ptr<TManufacturerList> FManufacturers;
  std::vector<std::pair<int, std::unique_ptr<TqvMessagesLookupList>>> FLookups;
};

// The catalogue text of message type 5 without its "&" marks.
QString LibPrintMessage(int context, int number);
QString FormatLibPrintValue(const QString &text);

// One section of the report: its header and which rows of the printed keys it takes.
struct TLibPrintSection {
  const char *Name;
  QString HeaderCaption; // empty: the section prints no header of its own
  bool NewPage;
  // The header prints when the type code (and, when given, one of the subclasses) is listed.
  int ListedTypeCode;
  std::vector<int> ListedSubClasses;
  // The header prints when a printed row is taken by the section, whatever is listed.
  bool HeaderFollowsRows;
  bool (*Takes)(TDataSet &row);
  void (*Layout)(TLibPrintContext &context, TDataSet &row, TLibPrintSheet &sheet);
  // The number of a message of context 8026 that ends the header caption (0: none).
  int HeaderMessage = 0;
  QString Header() const;
};

// The sections in the order they print.
const std::vector<TLibPrintSection> &LibPrintSections();
