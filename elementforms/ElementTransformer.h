#pragma once

#include "elementforms/ElementChildren.h"
#include "elementforms/ElementMain.h"

#include <array>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class TTwoWdgTransformerLibData;

// Whether a winding's rated voltage lies strictly between 0.8 and 1.2 times its busbar's.
bool WindingVoltageFits(double windingKV, double busbarKV);
// Whether a tap position, held in single precision, lies strictly between -100 and 100.
bool TapPositionOkay(double position);
// Whether a winding connection code needs a neutral earth (YN or ZN).
bool WindingEarthed(int connection);

// A transformer of two to four windings: its key, the number in parallel, each winding's tap
// position and, on an earthed winding, its neutral earth. The windings and their neutral
// earths are rows of the element's chain, written with the transformer at Accept.
class TElementTransformerForm : public TElementMainForm {
public:
  static constexpr int MaxWindings = 4;
  // What the form holds of one winding until Accept.
  struct TWinding {
    int Connection = 0;   // INTVAL1: 1 YN, 2 Y, 3 D, 4 Z, 5 ZN
    int SequenceData = 0; // INTVAL2
    int Busbar = 0;
    TChildState Neutral = TChildState::Absent;
    int NeutralSeqNo = 0;
    double Re = 0, Xe = 0;
  };

  explicit TElementTransformerForm(TNetDiagWin *owner);
  ~TElementTransformerForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void StoreFormValues() override;
  void StoreAppearance(bool &changed) override;
  void RefreshFormValues() override;

  void Button_LibSelectClick();
  void UpdateTransLibraryFields(int libraryIndex, int32_t code);
  bool TransLibraryValidated();
  // The key's winding connections, with the neutral earths they need, taken by a saved or
  // copied transformer.
  void ApplyWindingTypes();
  bool NeutralEarthValidated(int winding);
  // Gives the winding a neutral earth or takes it away (the saved row is kept as removed).
  void SetNeutralEarth(int winding, bool on);
  void FindNeutralEarthRecords();
  void ShowNeutralEarthPage(int winding);

  int WindingCount() const { return FWindingCount; }
  const TWinding &Winding(int winding) const { return FWindings[winding - 1]; }

private:
  struct TWindingControls {
    QWidget *Sheet = nullptr;
    QTabBar *TabSet = nullptr;
    QStackedWidget *Notebook = nullptr;
    QLineEdit *TapPos = nullptr, *Re = nullptr, *Xe = nullptr;
    QComboBox *Type = nullptr, *Angle = nullptr;
  };
  void BuildGeneralPage();
  void BuildCorePage();
  void BuildWindingPage(int winding);
  void LoadWindings();
  // The windings' drawn connections and neutral earths, and the core mark, as applied; whether
  // the diagram shows the transformer.
  bool ShowWindingSymbols();
  void ShowWindings();
  bool TabEnabled(int winding, int tab) const;
  void ShowNameplate(const TTwoWdgTransformerLibData *nameplate);
  void ShowCore(TTable &mainRecord, int units);
  // The key's record n (0 the unit, 1 to 4 the windings), located; nullptr when missing.
  TTable *KeyRecord(int libraryIndex, int32_t code, int recNumber);
  bool Refuse(QWidget *page, QWidget *control, const QString &message);
  void WriteWindingRows(std::vector<std::pair<int, int>> &newRows);
  void WriteNeutralRows(std::vector<std::pair<int, int>> &newRows);
  // The form's values as the change test compares them.
  std::vector<double> ChildSnapshot() const;

  int FWindingCount = 2;
  std::array<TWinding, MaxWindings> FWindings;
  std::array<TWindingControls, MaxWindings> FControls;
  std::vector<double> FChildSnapshot;
  QWidget *Tab_Nameplate = nullptr, *Tab_Core = nullptr;
  QComboBox *ComboBox_Convind = nullptr;
  TDBEdit *DBEdit_NumCcts = nullptr;
  bool FLoading = false;
  bool FChildrenWritten = false;
};
