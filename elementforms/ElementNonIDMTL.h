#pragma once

#include "elementforms/ElementProtectionDevice.h"

#include <memory>

class QColor;
class QGroupBox;
class QLabel;
class QPushButton;
class TManufacturerList;
class TqvMessagesLookupList;

// A protection device with a fixed characteristic: a fuse, or a breaker-like device with a
// built-in release (subclasses 11 to 16). The engineer takes one of its library key's current
// ratings, a status and a recovery value; the breaker-like kinds add the fault ratings of
// their position.
class TElementNonIDMTLForm : public TElementProtectionDeviceForm {
public:
  ~TElementNonIDMTLForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  void RefreshFormValues() override;
  // Empties the kind's own library value labels.
  virtual void ClearKindFields() = 0;
  // Fills them from the key's data row 0 in the key's colour.
  virtual void ShowKindFields(TTable &data, const QColor &colour) = 0;

  void Button_LibSelectClick();
  void Button_ChangeClick();
  void UpdateLibraryFields(int libraryIndex, int32_t code);
  // The rating with its place among the key's ratings: "20 (2 of 4)".
  QString FormatDeviceRating() const;

protected:
  using TLibKeySelection = TFrm_LibKeySel *(*)(QWidget *);
  TElementNonIDMTLForm(TNetDiagWin *owner, TLibKeySelection selection);
  // The page of the kind's own values; TabSheet1 for the kinds without one.
  QWidget *KindPage();
  QLabel *AddValueRow(QWidget *page, const char *caption, const QString &text, const char *value);
  TDBEdit *AddEditRow(QWidget *page, const char *caption, const QString &text, const char *edit, const char *field);
  // The position of the element's rating among the key's rating rows (one past the last when
  // none holds it); the data table is back on row 0 after.
  void LocateRatingPosition(int libraryIndex, int32_t code);

  QLabel *Label_DevRat_val, *Label_Convind_val, *Label_LogOff, *Label_LogOff_val, *Label_Manufac_val;
  QPushButton *Button_Change;
  TDBEdit *DBEdit_Recovery;
  QWidget *TabSheet2 = nullptr;

private:
  TLibKeySelection FSelection;
  std::unique_ptr<TManufacturerList> FManufacturers;
  int FRatingCount = 0;
  int FRatingPosition = 0;
};

class TElementNonIDMTLForm_Fuse : public TElementNonIDMTLForm {
public:
  explicit TElementNonIDMTLForm_Fuse(TNetDiagWin *owner);
  void ClearKindFields() override;
  void ShowKindFields(TTable &data, const QColor &colour) override;

private:
  QLabel *Label_kvRat_val;
};

class TElementNonIDMTLForm_MCB : public TElementNonIDMTLForm {
public:
  explicit TElementNonIDMTLForm_MCB(TNetDiagWin *owner);
  ~TElementNonIDMTLForm_MCB() override;
  void ClearKindFields() override;
  void ShowKindFields(TTable &data, const QColor &colour) override;

private:
  QLabel *Label_kvRat_val, *Label_Type_val;
  std::unique_ptr<TqvMessagesLookupList> FTypes;
};

// The breaker-like kinds: their position's fault ratings on TabSheet2 beside the key's
// breaking ratings.
class TElementNonIDMTLForm_CB : public TElementNonIDMTLForm {
public:
  bool SpecificDataOkay() override;
  void ClearKindFields() override;
  void ShowKindFields(TTable &data, const QColor &colour) override;

protected:
  TElementNonIDMTLForm_CB(TNetDiagWin *owner, TLibKeySelection selection);
  TDBEdit *DBEdit_TphMVA, *DBEdit_SphMVA, *DBEdit_SwGrp;
  QLabel *Label_kVRat1_val, *Label_SymRat_val, *Label_SymMVARat_val, *Label_AsymRat_val, *Label_AsymMVARat_val;
};

class TElementNonIDMTLForm_IR : public TElementNonIDMTLForm_CB {
public:
  explicit TElementNonIDMTLForm_IR(TNetDiagWin *owner);
};

class TElementNonIDMTLForm_ARC : public TElementNonIDMTLForm_CB {
public:
  explicit TElementNonIDMTLForm_ARC(TNetDiagWin *owner);
  void ClearKindFields() override;
  void ShowKindFields(TTable &data, const QColor &colour) override;

private:
  QLabel *Label_CloseTime_val, *Label_NumClose_val;
};

class TElementNonIDMTLForm_DAR : public TElementNonIDMTLForm_CB {
public:
  explicit TElementNonIDMTLForm_DAR(TNetDiagWin *owner);
};

class TElementNonIDMTLForm_MCCB : public TElementNonIDMTLForm_CB {
public:
  explicit TElementNonIDMTLForm_MCCB(TNetDiagWin *owner);
};
