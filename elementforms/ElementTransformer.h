#pragma once

#include "elementforms/ElementChildren.h"
#include "elementforms/ElementMain.h"
#include "elementforms/EmbeddedCable.h"
#include "elementforms/NeutralEarth.h"

#include <array>
#include <memory>
#include <optional>

// The captions of a winding's connection list (messages of the form's context), in the order
// of the connection codes 1 to 5: YN, Y, D, Z, ZN.
inline constexpr int WindingConnectionCaptions[] = {22, 21, 20, 23, 24};

class QCheckBox;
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

// The "General" page of a two-winding key entered from nameplate values: the vector group,
// the ratings and the sequence impedances, each a caption and a value label ("_val").
void BuildNameplatePage(QWidget *page);
// The page's values from the key's nameplate data.
void ShowNameplateValues(QWidget &page, const TTwoWdgTransformerLibData &nameplate);

// A transformer of two to four windings: its key, the number in parallel, each winding's tap
// position, on an earthed winding its neutral earth, and on any winding a cable to its busbar.
// The windings, their cables and neutral earths are rows of the element's chain, written with
// the transformer at Accept.
class TElementTransformerForm : public TElementMainForm {
public:
  static constexpr int MaxWindings = 4;
  // What the form holds of one winding until Accept.
  struct TWinding {
    int Connection = 0;   // INTVAL1: 1 YN, 2 Y, 3 D, 4 Z, 5 ZN
    int SequenceData = 0; // INTVAL2
    int Busbar = 0;
    // A pasted winding's values, written into its new row before the form's own.
    std::optional<TChildValues> Copied;
  };

  explicit TElementTransformerForm(TNetDiagWin *owner);
  ~TElementTransformerForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void StoreFormValues() override;
  void StoreAppearance(bool &changed) override;
  void ShowAppearance() override;
  void RefreshFormValues() override;

  void Button_LibSelectClick();
  void UpdateTransLibraryFields(int libraryIndex, int32_t code);
  bool TransLibraryValidated();
  // The key's winding connections, with the neutral earths they need, taken by a saved or
  // copied transformer.
  void ApplyWindingTypes();
  // Gives the winding a neutral earth or takes it away (the saved row is kept as removed).
  void SetNeutralEarth(int winding, bool on);
  void FindNeutralEarthRecords();
  void ShowNeutralEarthPage(int winding);
  void ShowCablePage(int winding);
  // The winding of the element being pasted, with its cable and neutral earth: false when the
  // copy failed (already reported).
  bool CopyWindingAndChildRecords(int windingTypecode);

  int WindingCount() const { return FWindingCount; }
  const TWinding &Winding(int winding) const { return FWindings[winding - 1]; }
  TNeutralEarth &Neutral(int winding) { return *FNeutrals[winding - 1]; }
  TEmbeddedCable &Cable(int winding) { return *FCables[winding - 1]; }

private:
  struct TWindingControls {
    QWidget *Sheet = nullptr;
    QTabBar *TabSet = nullptr;
    QStackedWidget *Notebook = nullptr;
    QLineEdit *TapPos = nullptr;
    QComboBox *Type = nullptr, *Angle = nullptr;
    QCheckBox *ShowResults = nullptr;
  };
  void BuildGeneralPage();
  void BuildCorePage();
  void BuildWindingPage(int winding);
  void BuildWindingResultBoxes();
  void LoadWindings();
  void LoadCables();
  // The windings' drawn connections, cable marks and neutral earths, and the core mark, as
  // applied; whether the diagram shows the transformer.
  bool ShowWindingSymbols();
  void ShowWindings();
  void ShowNotebookPage(int winding, int tab);
  bool TabEnabled(int winding, int tab) const;
  void ShowNameplate(const TTwoWdgTransformerLibData *nameplate);
  void ShowCore(TTable &mainRecord, int units);
  bool Refuse(QWidget *page, QWidget *control, const QString &message);
  void WriteWindingRows(std::vector<std::pair<int, int>> &newRows);
  // The form's values as the change test compares them.
  std::vector<double> ChildSnapshot() const;
  // The winding's drawn record and header in the owner's diagram, when it shows them.
  bool WindingRecords(int winding, TDrawElementRec *&rec, TElementHeaderRec *&header) const;

  int FWindingCount = 2;
  std::array<TWinding, MaxWindings> FWindings;
  std::array<TWindingControls, MaxWindings> FControls;
  std::array<std::unique_ptr<TNeutralEarth>, MaxWindings> FNeutrals;
  std::array<std::unique_ptr<TEmbeddedCable>, MaxWindings> FCables;
  std::vector<double> FChildSnapshot;
  QWidget *Tab_Nameplate = nullptr, *Tab_Core = nullptr;
  QComboBox *ComboBox_Convind = nullptr;
  TDBEdit *DBEdit_NumCcts = nullptr;
  bool FLoading = false;
};
