#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class TDosNetFile;
class TTwoWdgTransformerLibData;
struct TDosTransformer;

// How the impedances of a transformer key's windings are given (INTVAL1 of its main record):
// the factor that turns a value into per unit on the winding's own rating, the factor that
// turns it into per unit on 100 MVA, and the label set (0 p.u., 1 %, 2 ohm) its captions take.
struct TTransformerImpedanceForm {
  double ToOwnRating;
  double ToStudyBase;
  int LabelSet;
};
// The factors for a winding of the rating and voltage; indicator outside 1 to 5: nullopt.
std::optional<TTransformerImpedanceForm> TransformerImpedanceForm(int indicator, double mva, double kv);

// The single-phase fault current (kA) of a two-winding star / grounded-star transformer with
// a pseudo delta tertiary: I = 3 / (2 Z1 + 2 Z2 + Zp) per unit on 100 MVA, times
// 100 / (sqrt(3) kV) at the grounded-star winding. Z1, Z2 and Zp are given in the indicator's
// form, each with its winding's rating (Zp with the grounded-star winding's); nullopt when all
// three are zero or the indicator is unknown.
struct TWindingImpedance {
  double R = 0, X = 0, MVA = 0, KV = 0;
};
std::optional<double> PseudoTertiaryFaultKA(int indicator, const TWindingImpedance &w1, const TWindingImpedance &w2,
                                           const TWindingImpedance &pseudo);

// The winding angles the phase-shift list gives a clock number: every angle is one of the
// winding angle lists' items.
struct TClockAngles {
  double HV;
  double LV;
};
TClockAngles NameplateClockAngles(int clock);

// The record form of transformer keys (type code 4) of two, three or four windings. The key
// version's main data record is edited through the data source; each winding's record is held
// in a work table of its own (TableW1 to TableW4), read by KEYID, KEYVERSION and RECNUMBER and
// never written: Accept appends a new winding record from each in the save's one transaction,
// so every saved version has its complete set of windings. Two-winding keys may instead be
// entered from nameplate values, split into the two windings on Accept.
class TLibraryTransformerForm : public TLibraryForm {
  Q_OBJECT
public:
  static constexpr int MaxWindings = 4;
  enum TEntryMethod { emNotSet = 0, emNameplate = 1, emClassic = 2 };

  explicit TLibraryTransformerForm(int windings, QWidget *owner = nullptr);
  ~TLibraryTransformerForm() override;

  // Set by the opener of a new key; otherwise the key decides.
  void SetEntryMethod(int method) { FEntryMethod = method; }
  int EntryMethod() const { return FEntryMethod; }
  int Windings() const { return FWindings; }
  const TTwoWdgTransformerLibData *Nameplate() const { return FNameplate.get(); }

  bool LoadWindow() override;
  bool StartNewRec() override;
  bool CopyToNewDataRecord() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override { return EntriesValidated(); }
  bool EntriesValidated();
  void OKBtnClick() override;
  void CancelBtnClick() override;

  // The conversion of the old DOS libraries and networks: the whole transformer is read first,
  // so a damaged one is reported and leaves nothing behind.
  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  // A network transformer needs the network's data file for its windings.
  bool ConvertDosDataRecord(const TDosBytes &record) override;
  bool ConvertDosDataRecord(const TDosBytes &record, int recordIndex, const TDosNetFile &file) override;
  bool ConvertDosGeneratorTransformer(const TDosBytes &main, const TDosBytes &winding1, const TDosBytes &winding2);

  // Handlers.
  void ComboBox_ConvindChange();
  void WindingTypeChange(int winding);
  void WindingAngleChange(int winding);
  void Chk_CoreConstClick();
  void Tab_CoreShow();
  void Rad_DataEntryTypeClick(bool nameplate);
  void ComboBox_RatingUnitsChange();
  void ComboBox_WdgConnChange(bool hv);
  void ComboBox_PhaseShiftChange();
  void ComboBox_PosSeqImpedanceEntryMethodChange();
  void ComboBox_ZeroSeqImpedanceEntryMethodChange();
  // An edit of the nameplate page taken into the data object; left: the user left the edit
  // (else Accept takes every edit).
  void NameplateEditExit(QLineEdit *edit, bool left = false);

  QWidget *Pan_Convind;
  QLabel *Label_Convind;
  QComboBox *ComboBox_Convind;
  QLabel *Lab_DataEntryType;
  QRadioButton *Rad_Nameplate, *Rad_Classic;
  QWidget *Tab_Core, *Tab_FactorK, *Tab_Nameplate;
  QCheckBox *Chk_CoreConst;
  TDBEdit *DBEd_PseudoR, *DBEd_PseudoX, *DBEd_q, *DBEd_e;
  QLabel *Lab_PseudoR, *Lab_PseudoX, *Lab_PseudoZ, *Lab_Fault_kA, *Lab_Fault_kA_val;

protected:
  void showEvent(QShowEvent *event) override;
  // The saved main record is followed by a new record per winding.
  void PostDetailRecords(int keyId, int keyVersion) override;

private:
  struct TWindingControls {
    QWidget *Sheet = nullptr;
    QTabBar *TabSet = nullptr;
    QStackedWidget *Notebook = nullptr;
    std::array<QLineEdit *, 6> Edit{}; // MVA, kV, R, X, R0, X0
    std::array<QLabel *, 6> Label{};
    QComboBox *Type = nullptr, *Angle = nullptr;
  };
  struct TNameplateControls;
  void BuildTopPanel();
  void BuildWindingPage(int winding);
  // A caption and an edit bound to a column of the main record, on a row of the page's grid.
  TDBEdit *AddBoundEdit(QGridLayout &grid, const char *labelName, const char *editName, const char *column, int row,
                        QLabel **label = nullptr);
  void BuildCorePage();
  void BuildFactorKPage();
  void BuildNameplatePage();
  TTable &TableW(int winding) const { return *FTableW[size_t(winding - 1)]; }
  void OpenWindingTables(bool positioned);
  void ShowWinding(int winding);
  // The connection's angles; the item for the stored angle chosen, or the text kept shown.
  void FillAngleList(int winding, double angle, const QString &keep);
  void ShowLabels();
  int Indicator() const;
  void ShowCorePage();
  bool CoreApplies() const;
  int GroundedStarWinding() const;
  void ShowFaultEstimate();
  TWindingImpedance WindingValues(int winding) const;
  // The checks; each raises ELibraryValidationError. False when a question was answered No.
  void CheckWinding(int winding, bool twoWindings);
  bool AskQuestions();
  QString ScaledText(double value) const;

  // Nameplate entry.
  void ShowNameplate();
  void ShowEntryPages();
  bool WindingsQualifyForNameplate();
  void LoadNameplateFromWindings();
  void CopyNameplateToWindings();
  void TakeNameplateEdits();
  void CheckNameplate();
  void WriteNameplateToMainRecord();
  // Derives the positive sequence; an invalid power rating derives nothing, and the user is
  // asked to correct it only when ask is set.
  void RecalculatePositive(bool ask = true);
  void RecalculateZero();
  void EnableSequenceEdits();
  int HVWinding() const;
  int LVWinding() const;

  bool WriteDosTransformer(const TDosKeyDescriptor &key, const QString &dosLibName, const TDosTransformer &t,
                           int mainSubClass);
  bool FindConvertedKey(const QString &dosLibName, const TDosKeyDescriptor &key, const TDosTransformer &t);

  int FWindings;
  int FEntryMethod = emNotSet;
  bool FAngleChanged = false;
  bool FShowing = false;
  std::array<TWindingControls, MaxWindings> FControls;
  std::array<std::unique_ptr<TTable>, MaxWindings> FTableW;
  std::array<QStringList, MaxWindings> FWindingSnapshot;
  std::unique_ptr<TTwoWdgTransformerLibData> FNameplate;
  std::unique_ptr<TNameplateControls> FPlate;
};

// The question how a new two-winding transformer key is entered: 1 nameplate, 2 classic.
// Without the program option "Tx Classic and Nameplate" or the switch "test2wdgdataentry"
// nameplate entry is taken without asking.
int AskTwoWdgDataEntryMethod(QWidget *owner = nullptr);
// Whether the form offers both ways of entering a two-winding key.
bool ClassicAndNameplateOffered();

class QRadioButton;
// The small dialog that asks it.
class TFrm_TwoWdgTransformerDataEntryMethod : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_TwoWdgTransformerDataEntryMethod(QWidget *owner = nullptr);
  QRadioButton *Classic;
  QRadioButton *NameplateItem;
  QPushButton *But_OK;
};
