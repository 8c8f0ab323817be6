#pragma once

#include "libraryforms/records/LibraryProtectionDevices.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TqvGrid;
class TqvMPGraphBox;
class TqvMessagesLookupComboBox;

// The record forms of protection devices whose characteristic is a set of fixed
// time-current curves, one per current rating: fuses, breakers with an integral relay or a
// direct-acting release, moulded-case and miniature breakers and auto-reclosers. The
// conversion of the curve points, the log offset and the rated voltage live in the curve
// records until Accept writes them with the curves.
class TLibraryNonIDMTLForm : public TLibraryProtectionForm {
  Q_OBJECT
public:
  explicit TLibraryNonIDMTLForm(QWidget *owner = nullptr);
  ~TLibraryNonIDMTLForm() override;

  bool LoadWindow() override;
  virtual void LoadCaptions();
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  void BeforePost() override;

  void Button_AddClick();
  void Button_DeleteClick();
  void Button_MPCurveClick();
  void MPListSelectCell(int row);
  void MPListDblClick();
  void Cbo_ConvIndChange(int index);
  void Ed_LogOffExit();
  // False, after showing why, when the typed voltage is refused.
  bool Ed_kVExit();

  // The kind of device in curve titles: empty for a subclass without curves of its own.
  static QString DeviceKindName(int subClass);

  QComboBox *Cbo_Manufacturer;
  QGroupBox *Gb_Curves;
  QLabel *ConvIndLabel;
  QComboBox *Cbo_ConvInd;
  QLabel *LogOffLabel;
  QLineEdit *Ed_LogOff;
  TqvGrid *MPList;
  QPushButton *Button_Add;
  QPushButton *Button_Delete;
  QPushButton *Button_MPCurve;
  QWidget *Pan_Graph;
  TqvMPGraphBox *Graph = nullptr;
  // The rated voltage, on the page each kind puts it on; none on forms without it.
  QLabel *kVLabel = nullptr;
  QLineEdit *Ed_kV = nullptr;

protected:
  virtual std::vector<TLibraryCheck> Checks();
  // The rated-voltage edit with its label, in a grid of the kind's page.
  void AddkVRow(QGridLayout *grid, QWidget *parent);
  // The first page's column of groups, for kinds that add their own.
  QVBoxLayout *PageLayout = nullptr;

private:
  void RefreshGraph() override;
  QString CurveTitle(double rating) const;
  QString AxisCaption() const;
  QString FManufacturerAtLoad;
  TCurveListControls FCurves;
};

class TLibraryNonIDMTLForm_Fuse : public TLibraryNonIDMTLForm {
  Q_OBJECT
public:
  explicit TLibraryNonIDMTLForm_Fuse(QWidget *owner = nullptr);
};

// Breakers with an integral relay or a direct-acting release and moulded-case breakers: the
// voltage and the breaking ratings on a page of their own.
class TLibraryNonIDMTLForm_CB : public TLibraryNonIDMTLForm {
  Q_OBJECT
public:
  explicit TLibraryNonIDMTLForm_CB(QWidget *owner = nullptr);
  void LoadCaptions() override;

  QWidget *TabSheet2;
  QLabel *SymRatLabel, *SymMVARatLabel, *AsymRatLabel, *AsymMVARatLabel;
  TDBEdit *DBEdit_SymRat, *DBEdit_SymMVARat, *DBEdit_AsymRat, *DBEdit_AsymMVARat;
};

// A breaker that closes again after it trips, a number of times with a time between.
class TLibraryNonIDMTLForm_ARC : public TLibraryNonIDMTLForm_CB {
  Q_OBJECT
public:
  explicit TLibraryNonIDMTLForm_ARC(QWidget *owner = nullptr);
  void LoadCaptions() override;

  QGroupBox *Gb_Reclose;
  QLabel *Label1, *Label2;
  TDBEdit *DBEdit1, *DBEdit2;

protected:
  std::vector<TLibraryCheck> Checks() override;
};

class TLibraryNonIDMTLForm_MCB : public TLibraryNonIDMTLForm {
  Q_OBJECT
public:
  explicit TLibraryNonIDMTLForm_MCB(QWidget *owner = nullptr);
  bool LoadWindow() override;
  void LoadCaptions() override;

  // The rated power factor that goes with the rated short-circuit capacity chosen; nothing
  // when that is not above 0.
  void But_DefaultClick();
  void Cbo_SymRatChange(const QString &text);
  // The power factor for a rated short-circuit capacity above 0 (kA).
  static double DefaultPowerFactor(double capacity);

  QWidget *TabSheet2;
  QLabel *TripTypeLabel, *SymRatLabel, *PowerFactorLabel;
  TqvMessagesLookupComboBox *Cbo_TripType;
  QComboBox *Cbo_SymRat;
  TDBEdit *DBEdit_PowerFactor;
  QPushButton *But_Default;
};
