#pragma once

#include "libraryforms/records/LibraryForm.h"
#include "protection/models/MPCurveForm.h"

class QGridLayout;
class QLabel;
class QPushButton;
struct TDosProtectionDevice;
class TprCurveRecordColl;
class TqvGrid;

// The catalogue context of the protection devices' texts, and a text of it (5/8017/number).
constexpr int ProtectionDeviceContext = 8017;
QString DeviceText(int number);

// The intermediate base of the protection-device record forms: the device's curve records and
// their multi-point editing, the start of new records and the copy of versions with their
// curve blocks, and the conversion of protection devices of the old DOS libraries and
// networks. A device is read whole before its key is written, so a damaged one is skipped
// with its conversion message and leaves nothing behind.
class TLibraryProtectionForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryProtectionForm(QWidget *owner = nullptr);
  ~TLibraryProtectionForm() override;

  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  bool ConvertDosDataRecord(const TDosBytes &record) override;
  bool LoadWindow() override;
  bool StartNewRec() override;
  bool CopyToNewDataRecord() override;

  TprCurveRecordColl &CurveRecords() const { return *FCurveRecords; }
  // The key whose curves are shown; the per-kind forms set it.
  int CurveKeyId = 0;
  int CurveKeyVersion = 0;
  // Reads the curves of that key through a read-only connection of the form's own.
  void LoadCurveRecords();
  // Column 0 of rows 1 to n holds the curves' values; one empty row follows them.
  void FillCurveGrid(TqvGrid &grid);
  // Edits a new curve in the multi-point editor, starting from a copy of curve n (from 1) when
  // there is one; accepted, it joins the curves under the value and INTVAL1 counts them.
  bool AddMultiPointCurve(int unitsChoice, int n, const QString &axisCaption, const QString &windowCaption,
                          double value);
  // Edits curve n (from 1); accepted, the edited block replaces it.
  bool EditMultiPointCurve(int unitsChoice, int n, const QString &axisCaption, const QString &windowCaption);

  // The DOS device class of the last device converted (4, 4000, 11, 12 or 13).
  int DosDeviceClass() const { return FDosDeviceClass; }

  // True while the window is being filled: controls then show the row and write nothing.
  bool Loading = false;

  // The list of a device's curves with its buttons: Add (a new curve, or one copied from the
  // curve chosen), Delete and Edit (View in view mode) the curve chosen.
  struct TCurveListControls {
    TqvGrid *List = nullptr;
    QPushButton *Add = nullptr;
    QPushButton *Delete = nullptr;
    QPushButton *Edit = nullptr;
  };
  // The curve of the list's chosen row (from 1); 0 on the empty row below the curves.
  int ChosenCurve(const TCurveListControls &curves) const;
  // The list refilled; Delete and Edit follow whether there are curves.
  void ShowCurveList(const TCurveListControls &curves);
  // The buttons follow the row chosen: a curve row, or the empty row of a new curve.
  void CurveRowChosen(const TCurveListControls &curves, int row);
  // Deletes the chosen curve when Delete is offered; false when nothing was deleted.
  bool DeleteChosenCurve(const TCurveListControls &curves);
  // The log offset's label and edit are shown for logarithmic points only.
  void ShowLogOffset(QLabel *label, QWidget *edit);
  // The curve list's own handlers. A double click edits the chosen curve, or adds one when Add
  // is offered; a choice of units sets the curves' scale mode and shows the log offset's
  // controls; a log offset sets the curves' scale. The graph is redrawn after each change.
  void CurveListDoubleClicked(const TCurveListControls &curves, const std::function<void()> &edit,
                              const std::function<void()> &add);
  void CurveUnitsChosen(int index, QLabel *logOffsetLabel, QWidget *logOffsetEdit);
  void CurveLogOffsetSet(double value);
  // Redraws the kind's curve graph; none by default.
  virtual void RefreshGraph() {}

protected:
  // The kind's data page, placed after the first page.
  QWidget *AddDataPage(const char *name);
  double Real(int n) const;
  int Int(int n) const;
  // The data row in edit state, for a control's own write; false while that is not allowed.
  bool CanWrite() const;
  void WriteInt(const char *column, int value);
  void WriteReal(const char *column, double value);
  // A label's text and help from the catalogue (5/context/number); the help also goes to each edit.
  static void SetContextLabel(QLabel *label, int context, int number, std::initializer_list<QWidget *> edits = {});
  // A button that Return in the window does not press.
  static QPushButton *NamedButton(QWidget *parent, const char *name);
  // The curve list and its buttons in rows of the grid, with the list's heading and the
  // buttons' captions from the catalogue (5/8017/headNumber for the heading).
  TCurveListControls AddCurveList(QGridLayout *grid, QWidget *parent, const char *listName);
  void SetCurveListCaptions(const TCurveListControls &curves, int headNumber);

private:
  bool WriteDevice(const TDosKeyDescriptor &key, const QString &dosLibName, const TDosProtectionDevice &device);
  bool EditCurveBlock(int unitsChoice, const QString &axisCaption, const QString &windowCaption, int n,
                      TMpCurveBlock &block);
  int FDosDeviceClass = 0;
  std::unique_ptr<TprCurveRecordColl> FCurveRecords;
};

