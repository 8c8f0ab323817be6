#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TCbTripUnit;
class TCbTripUnitColl;
class TTripUnit;
class TTuSettingGrid;

// One trip-unit combination of a circuit breaker: a named pair of trip-unit keys of the
// breaker's library, one for phase and one for earth protection, with the ratings of an
// electronic pair. The dialog edits a copy of its own; the caller takes it on OK.
class TFrm_CbTripUnit : public QDialog {
  Q_OBJECT
public:
  enum TSide { sdPhase = 1, sdEarth = 2 };

  explicit TFrm_CbTripUnit(QWidget *owner = nullptr);
  ~TFrm_CbTripUnit() override;

  // Copies the combination (none: an empty one) and points its trip units at the library.
  void Setup(TCbTripUnit *combination, const TCbTripUnitColl &combinations, const QString &libraryFolder,
             const QString &libraryName);
  // For viewing: nothing can be changed and the dialog only closes.
  void SetReadOnly();
  TCbTripUnit &TripUnit() const { return *FTripUnit; }
  // The trip-unit key of the library on the side, with the rules of a selection.
  void ApplyKey(int side, int keyId);
  bool RatingControlsEnabled() const;

  QLineEdit *Ed_Name;
  QLineEdit *Ed_Description;
  QLabel *Lab_RatingInfo;
  QLabel *Lab_RatingLabel;
  QLineEdit *Ed_RatingLabel;
  QWidget *Pan_Rating;
  TTuSettingGrid *RatingGrid;
  QPushButton *But_SelectPhase;
  QPushButton *But_ViewPhase;
  QPushButton *But_DeselectPhase;
  QPushButton *But_SelectEarth;
  QPushButton *But_ViewEarth;
  QPushButton *But_DeselectEarth;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  QMenu *puReleaseType;
  QAction *miReleaseElectronic;
  QAction *miReleaseThermalMagnetic;
  QAction *miReleaseMagnetic;

  void But_SelectPhaseMouseUp();
  void But_SelectEarthMouseUp();
  void But_ViewPhaseClick();
  void But_ViewEarthClick();
  void But_DeselectPhaseClick();
  void But_DeselectEarthClick();
  void miReleaseElectronicClick();
  void miReleaseThermalMagneticClick();
  void miReleaseMagneticClick();
  void But_OKClick();

private:
  TTripUnit &Unit(int side) const;
  void ShowSide(int side);
  void UpdateRatingControls();
  void OpenReleaseMenu(int side, QPushButton *button);
  void SelectKey(int subclass);
  void ViewKey(int side);
  void Deselect(int side);
  bool Check();

  std::unique_ptr<TCbTripUnit> FTripUnit;
  const TCbTripUnitColl *FCombinations = nullptr;
  QString FLibraryFolder;
  QString FLibraryName;
  int FSide = sdPhase;
};
