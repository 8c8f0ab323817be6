#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>

struct TKindRows;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class TNetLibrary;
class TNetDiagWin;
class TTable;

// A small window kept on top that sums an element up without its full data form: name,
// description, what it is connected to, and up to seven labelled values from its row and its
// library data. It reads everything once when it opens and does not follow later changes.
class TElementProperty : public QDialog {
  Q_OBJECT
public:
  static constexpr int DataRowCount = 7;
  // The protection pop-ups have three rows more, hidden in the others.
  static constexpr int MaxDataRows = 10;

  explicit TElementProperty(QWidget *parent = nullptr);
  ~TElementProperty() override;

  // Set by the opener before the first load.
  void SetElement(int entry, int typecode, int seqNo, int subtype, const QString &networkName);
  int Entry() const { return FEntry; }
  int Typecode() const { return FTypecode; }
  int SeqNo() const { return FSeqNo; }

  // The window the pop-up belongs to, through its table entry, and what it shows.
  TNetDiagWin *GetWindow() const;
  int GetNetworkId() const;
  int GetStateId() const;
  int GetStudyType() const;
  int GetStudySeq() const;
  int GetStudyStage() const;

  // The variants' operations.
  virtual void ShowTypeSpecificData();
  virtual bool HasArcFlashResults();
  virtual bool LoadElementData(bool firstLoad);

  // Drops summary rows from the bottom (1 the connected-to row, 2 the name and description
  // rows as well, so the connected-to row alone stays) and hides data rows from row 7 upwards.
  void FitLayout(int summaryRowsToDrop, int dataRowsToHide);
  static QString GetCaption(int context, int number);
  static QString FormatValue(const QString &fieldText);
  // Makes the key's data record current in library 1 or 2; a miss raises
  // "Failed to locate LD record.".
  void LocateLibraryData(int library, int keyCode, int recNumber);
  QString GetBusName(int busbarSeqNo);
  QString GetBusbar1Name();
  QString GetBusbar2Name();
  QString GetParentName(int typecode, int seqNo);
  QString GetOwnerName();
  static QString OpenClosedText(int value);
  bool HasResults(int typecode, int seqNo);

  void ViewButtonClick();
  virtual void EditButtonClick();
  virtual void ViewResultsButtonClick();
  void AfterEdit(bool changed, const QString &name);

  // The element's own row while the data is read (the transformer's for a winding).
  TTable &ElementTable() const { return *FElementTable; }
  // The library-data record of the last LocateLibraryData.
  TTable &LibraryData() const;
  QLabel *DescriptionLabel(int row) const { return FDescLabels[size_t(row - 1)]; }
  QLabel *ValueLabel(int row) const { return FValueLabels[size_t(row - 1)]; }
  QLabel *ConnectedLabel() const { return FConnectedLabel; }
  QPushButton *ViewButton() const { return FViewButton; }
  QPushButton *ViewResultsButton() const { return FViewResultsButton; }
  QPushButton *EditButton() const { return FEditButton; }
  QPushButton *CloseButton() const { return FCloseButton; }
  int Subtype() const { return FSubtype; }

  void reject() override { close(); }

protected:
  void closeEvent(QCloseEvent *event) override;
  // Fills the connected-to text and the data rows of a kind, and fits the layout.
  void ShowRows(const TKindRows &kind);
  // The live row of an element in the look-up table; false when it has none.
  bool LocateLiveRow(int typecode, int seqNo);
  // Shows data rows 1 to count of the ten and hides the others.
  void ShowDataRows(int count);
  // A panel left of the summary (a variant's graph).
  void AddSidePanel(QWidget *panel);
  // A button above the close button.
  void AddButton(QPushButton *button);
  // The key and data tables of the library whose data LocateLibraryData made current.
  TTable *LibraryKeyTable() const;

private:
  void BuildForm();
  void OpenLibraries();
  void CloseLibraries();

  int FEntry = 0;
  int FTypecode = 0;
  int FSeqNo = 0;
  int FSubtype = 0;
  QString FNetworkName;
  bool FLayoutDone = false;
  std::unique_ptr<TTable> FElementTable;
  std::unique_ptr<TTable> FElementDetailTable;
  std::unique_ptr<TNetLibrary> FLibraries;

  QGroupBox *FSummary = nullptr;
  QGroupBox *FDataValues = nullptr;
  QGridLayout *FSummaryGrid = nullptr;
  QGridLayout *FDataGrid = nullptr;
  QLabel *FNameLabel = nullptr;
  QLabel *FNameText = nullptr;
  QLabel *FDescriptionCaption = nullptr;
  QLabel *FDescriptionText = nullptr;
  QLabel *FConnectedCaption = nullptr;
  QLabel *FConnectedLabel = nullptr;
  std::array<QLabel *, MaxDataRows> FDescLabels{};
  std::array<QLabel *, MaxDataRows> FValueLabels{};
  QPushButton *FViewButton = nullptr;
  QPushButton *FViewResultsButton = nullptr;
  QPushButton *FEditButton = nullptr;
  QPushButton *FCloseButton = nullptr;
  class QHBoxLayout *FTopLayout = nullptr;
  class QVBoxLayout *FButtonLayout = nullptr;
};

// The busbar's pop-up: its four ratings and, from the arc-flash fault list of its window,
// its equipment class, working distance and conductor gap.
class TElementProperty_Bus : public TElementProperty {
public:
  using TElementProperty::TElementProperty;
  void ShowTypeSpecificData() override;
  bool HasArcFlashResults() override;
};

// The pop-up of a class (TPropertyPopupClass): later parts of the program give the protection
// pop-ups their own. An empty maker takes the class's back to the plain pop-up.
using TPopupMaker = std::function<TElementProperty *()>;
void RegisterPopupMaker(int popupClass, TPopupMaker maker);

// Opens the pop-up of the class for an element into the table's entry; an element whose
// pop-up the window already has gets the focus instead. True when a pop-up was shown.
bool ShowElementProperties(int entry, int typecode, int seqNo, int popupClass, TNetDiagWin *window, int subtype);

// The element's results view opened from a pop-up's entry; false when it cannot be made. The
// results views install it.
using TElementResultsOpener = std::function<bool(int typecode, int seqNo, int entry, const QString &name)>;
void SetElementResultsOpener(TElementResultsOpener opener);
bool ShowElementResults(int typecode, int seqNo, int entry, const QString &name);
// Whether the window's arc-flash result form holds a fault of the busbar; the arc-flash
// result form installs it.
using TArcFlashResultsProbe = std::function<bool(TNetDiagWin &window, int busbarSeqNo)>;
void SetArcFlashResultsProbe(TArcFlashResultsProbe probe);

// The diagram window's Properties command opening these pop-ups.
void InstallPropertyPopups();
