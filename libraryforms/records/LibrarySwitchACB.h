#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class TCbCurrentRatingGrid;
class TCbLibData;
class TCbTripUnitGrid;
class TqvMessagesLookupComboBox;

// The record form of circuit-breaker keys: the breaker's ratings, its short-circuit ratings
// by voltage and the trip-unit combinations it can be fitted with. The window edits the
// breaker's record as one object, compared with the record as loaded to tell a change.
class TLibrarySwitchACBForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibrarySwitchACBForm(QWidget *owner = nullptr);
  ~TLibrarySwitchACBForm() override;

  bool StartNewRec() override;
  bool CopyToNewDataRecord() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  bool LoadWindow() override;
  void BeforePost() override;

  TCbLibData &CbData() const { return *FCbData; }

  QGroupBox *Gb_;
  QComboBox *Cbo_Manufacturer;
  QLabel *Lab_RatedVoltage;
  QLineEdit *Ed_RatedkV;
  QLabel *Lab_RatedCurrent;
  QLineEdit *Ed_RatedCurrent;
  QLabel *Lab_NumPoles;
  TqvMessagesLookupComboBox *Cbo_NumOfPoles;
  QCheckBox *Chk_ShuntTripAllowed;
  QLabel *Lab_ShuntTripOpTime;
  QLineEdit *Ed_ShuntTripOpTime;
  QGroupBox *Gb_CurrentRatings;
  QWidget *Pan_CurrentRatings;
  TCbCurrentRatingGrid *RatingGrid;
  QWidget *Tab_TripUnits;
  QPushButton *But_Add;
  QPushButton *But_Edit;
  QPushButton *But_Remove;
  QPushButton *But_View;
  QWidget *Pan_TripUnits;
  TCbTripUnitGrid *TripUnitGrid;
  QCheckBox *Chk_TripUnitCurveIncludesCbOpTime;

  void Chk_ShuntTripAllowedClick();
  void But_AddClick();
  void But_EditClick();
  void But_RemoveClick();
  void But_ViewClick();
  void TripUnitGridDblClick();

private:
  void LoadRecords();
  void ShowRecord();
  // The window's entries into the record being edited.
  void ReadWindow();
  // The combination of the grid's chosen row; -1 when the row is none.
  int ChosenCombination() const;
  void OpenCombination(int index, bool viewOnly);

  std::unique_ptr<TCbLibData> FCbData;
  std::unique_ptr<TCbLibData> FCbDataAtLoad;
};

std::unique_ptr<TLibraryForm> MakeLibrarySwitchACBForm(int subClass, QWidget *owner);
