#pragma once

#include "components/dataforms/DBControls.h"
#include "elementforms/DocTableRow.h"
#include "platform/base/Exception.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TMultiPointGraphBox;
class TUserDefinedFieldColl;
class TWithstandCurve;
class QTimer;
class TFrm_DocListMulti;
class TFrm_LibKeySel;
class TLibDBTables;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;
class TFrm_Toolbar;
class TNetDiagWin;
class TTable;
struct TDrawElementRec;
struct TLibKeyRef;
struct TElementHeaderRec;

// Where the diagram places a new element: the busbar it hangs on; then, by kind, the second
// busbar (bus section, line) or the type code and sequence number of the element a breaker
// sits on; a spare.
struct TElementPlacement {
  int32_t Busbar = 0;
  int32_t Value2 = 0;
  int32_t Value3 = 0;
  int32_t Spare = 0;
};

// Told once when a form of modes 1 to 3 ends: the caller's data, whether the element changed
// (a new one: whether it was accepted) and the element's name.
using TElementCloseNotification = std::function<void(void *userData, bool changed, const QString &elementName)>;

// The element a paste copies: the clipboard sets it before the diagram opens the pasted
// element's form.
struct TElementCopySource {
  int NetId = 0;
  int StateId = 0;
  int Typecode = 0;
  int SeqNo = 0;
};
TElementCopySource &ElementCopySource();

// Lets the user choose a key of the network's libraries (the library key selection by default);
// the caller writes it into the row the key is for. Tests install a recording double.
using TElementKeySelector =
    std::function<bool(TFrm_LibKeySel *(*formClass)(QWidget *), int networkId, TLibKeyRef &key)>;
void SetElementKeySelector(TElementKeySelector selector);
// The forms' manage buttons open the library key management window on library 1 of the
// network (LibraryKeyManagement of the key selection); without it they stay disabled.

// The withstand characteristic class a kind's form names: makes a characteristic of it.
using TWithstandCurveClass = std::unique_ptr<TWithstandCurve> (*)();
template <class TCurve> std::unique_ptr<TWithstandCurve> WithstandCurveOfClass() { return std::make_unique<TCurve>(); }

// The smallest impedance, per unit on the study base, that the forms let an element have: a
// smaller one would make the network's equations singular.
inline constexpr double NegligibleImpedance = 0.00001;

// A value as the forms show it: general format, five significant digits.
inline QString FormValueText(double value) { return QString::number(value, 'g', 5); }

// A library key that its library does not hold.
KAVRO_EXCEPTION(ELibraryKeyMissing, Exception)

// What a kind's data check raises: the message, the control to focus and the page to show.
// Creating it shows that page of the form holding the control and focuses the control.
class EValidationError : public Exception {
public:
  EValidationError(const QString &message, QWidget *control, QWidget *tabSheet);
};

// The base of every element kind's data form: a modeless dialog over the element's rows of
// the working tables. New and edited rows are held in cached updates until Accept applies
// them in one transaction; Cancel and closing leave the tables as they were.
class TElementMainForm : public QDialog {
public:
  enum : uint8_t { ModeView = 0, ModeNew = 1, ModePaste = 2, ModeEdit = 3 };

  // A form whose kind names a withstand characteristic class shows the characteristic on its
  // withstand page; other kinds keep the page hidden.
  explicit TElementMainForm(TNetDiagWin *owner, TWithstandCurveClass withstandCurveClass = nullptr);
  ~TElementMainForm() override;

  // What the factory gives the form before loading.
  void SetElementKey(int popupSlot, int netId, int stateId, int typecode, int subtype, int seqNo, uint8_t mode,
                     const TElementPlacement &placement);
  void SetCloseNotification(void *userData, TElementCloseNotification notification);

  // Virtual operations of the kinds, in their order.
  virtual void Button_CancelClick();
  virtual void StoreAppearance(bool &changed);
  virtual void CloseTables();
  virtual void FillLibraryFields(int a, int b, int c);
  virtual void StoreFormValues();
  virtual void ShowAppearance();
  virtual void RefreshFormValues();
  virtual int GetTypeCode() const { return FTypecode; }
  virtual bool SpecificDataOkay() = 0;
  virtual bool NoteChanges();
  virtual bool LoadWindow();

  void Button_AcceptClick();
  void Button_FinishClick();
  // The form shown: its captions fitted, and opened on the page of the symbol clicked.
  virtual void FormShow();
  void FitTabRow();
  void FitKindPage();

  bool IsNewRecord() const { return FEditMode == ModeNew || FEditMode == ModePaste; }
  void SetDataChanged(bool changed);
  void MarkChanged() { SetDataChanged(true); }
  bool DataOkay();
  void PostRecords();
  void CancelEdits();
  void CloseWithResult(bool changed);
  bool ApplyCachedUpdates();
  void CancelCachedUpdates();
  bool SnapshotUnchanged(int a, int b, int c);
  bool ConfirmStateChange();
  // What an accepted edit marks in its window (change flags, results out of date) is done once
  // its rows are written: an edit whose rows the disk refuses leaves the marks as they were.
  void MarkOnceWritten(std::function<void()> mark);
  void UpdateDiagram();

  void InitNewRecord(TTable &row, int typecode, int seqNo);
  void AppendGraphicsRecord();
  void MakeUniqueName();
  void CopySourceRecord();
  void CopySourceDocuments();
  void ApplyElementDefaults(TTable &row, int typecode, int subtype, int seqNo);
  // The defaults row of a kind, located, for what reads it; nullptr when the kind has none (a
  // missing or unreadable defaults table is reported). Valid until the next call.
  TTable *LocateElementDefaults(int typecode, int subtype);
  bool CopyDefaultValues(TDataSet &source, TTable &target);
  // A further row whose key's documents the documents page lists beside the element's own.
  void AddDocTable(TDocTable table, int typecode, const QString &caption = QString());

  bool AppendChild(TTable &child);
  // Writes the kind's child rows through the element table's own cursor, after the element's
  // row, and links the rows write adds at the end of the chain: all join the cached updates
  // that Accept applies in one transaction. After a failed apply the rows stay as written and
  // take no further change: Accept then applies them again as they stand.
  void WriteChildRows(const std::function<void(TTable &table, std::vector<std::pair<int, int>> &newRows)> &write);
  // Links the rows (type code, SEQNO), in order, at the end of the element's chain, through
  // the element table's cursor so that the links join its cached updates. Rows the chain
  // holds already are passed over: an Accept repeated after a failed apply links nothing
  // twice. Raises when the chain's end cannot be reached.
  void LinkChildRows(const std::vector<std::pair<int, int>> &rows);
  // Links this new element at the end of its parent's chain, through the element table's own
  // cursor, so that the link joins the cached updates Accept applies with the element's row: a
  // new element refused, cancelled or abandoned leaves the parent's chain as it was. An element
  // the chain holds already is not linked twice. Raises when the parent or the chain's end
  // cannot be reached.
  void LinkIntoParentChain(int parentTypecode, int parentSeqNo);
  // An accepted change of protection data: the diagram's change flags gain the protection bit
  // and the data state's protection results are out of date.
  void NoteProtectionChange();
  bool FindNeutralEarth(int typecode, int seqNo, int parentTypecode, int &neutralSeqNo);
  // The SEQNO of a new neutral-earthing row: one above the highest of the element table's
  // neutral earths and of those this form has handed out since it loaded.
  int NextNeutralEarthSeqNo();
  void RepairElementChain();
  void OpenSearchTable(const QString &tableName);

  void SetControlText(const QString &name, const QString &text);
  void SetControlEnabled(const QString &name, bool enabled);
  void SetControlVisible(const QString &name, bool visible);
  static void ShowValue(QLabel *label, const QColor &colour, double value);
  static void ShowText(QLabel *label, const QString &text, const QColor &colour);
  // Labels carry their tag in the dynamic property "Tag".
  void ClearLabelsByTag(int tag);

  // The common pages: user-defined fields, appearance, their order.
  void BuildUserDefinedFieldsPage();
  void ShowUserDefinedFieldValues();
  void SnapshotUserDefinedFields();
  void StoreUserDefinedFieldValues();
  bool UserDefinedFieldsOkay();
  bool UserDefinedFieldsChanged() const;
  void ArrangeCommonPages();
  void Lab_udf4Click();
  void Chk_HideUserDefinedFieldPageClick();
  void DBEdit_IdChange();

  // The library-key panel of a suffix: built by the kinds that take keys, into a parent.
  QGroupBox *AddLibraryKeyPanel(QWidget *parent, const QString &suffix);
  void InitLibraryKeyPanel(const QString &suffix);
  // Shows the key of a packed code (0: none) and gives its colour.
  void ShowLibraryKey(const QString &suffix, int libraryIndex, QColor &colour, int32_t code);
  static QColor LibraryKeyColour(TDataSet &keyRow, TDataSet &dataRow);
  // One value of a library key a form shows: the label and the key's data column.
  struct TKeyValueLabel {
    QLabel *Label;
    const char *Column;
  };
  // Clears the labels and shows the key of slot 1's panel (none for library 0 or code 0); with a
  // key each label shows its column in the key's colour, and the key's data row and colour go
  // to shown for what else the kind shows. A key its library lacks says 5/8001/35; any other
  // failure is reported as an issue of where. Whether a key's values were shown.
  bool ShowLibraryKeyValues(const QString &where, int libraryIndex, int32_t code,
                            const std::vector<TKeyValueLabel> &values,
                            const std::function<void(TTable &data, const QColor &colour)> &shown = {});
  // The Select button of a key slot's panel (slot 1 unless named): the kind's key selection; a
  // key chosen marks the data changed and goes to chosen. A failure is shown; a key its library
  // lacks as 5/8001/35.
  void SelectLibraryKeyClick(TFrm_LibKeySel *(*formClass)(QWidget *),
                             const std::function<void(int libraryNo, int32_t code)> &chosen,
                             const QString &keySlot = QStringLiteral("1"));
  // Makes the key's row and its data row 0 current; raises when the key is not there.
  TLibDBTables &LocateLibraryKey(int libraryIndex, int32_t code);
  // Record n of a key (0 its main data record), located in its library; nullptr when missing.
  TTable *LibraryKeyRecord(int libraryIndex, int32_t code, int recNumber);
  // A transformer key's winding record in Label_<prefix>_MVA_val, _kV_val, _R_val, _X_val,
  // _Rz_val and _Xz_val, its connection in ComboBox_<prefix>_wType and its angle in
  // ComboBox_<prefix>_Angle; the connection code.
  int ShowWindingLibraryValues(const QString &prefix, TTable &record, const QColor &colour);
  void ClearLibraryKey(const QString &keyNumber);
  // The buttons of the kind's key panel for key slot 1: Select runs the kind's selection;
  // Manage, Remove and View act on the slot, after which the kind shows the row's key again.
  void ConnectLibraryKeyPanel(std::function<void()> select, std::function<void()> showKey);
  // The key of slot 1 of the row, located; nullptr for a row without one or a key its library
  // lacks.
  TLibDBTables *ElementKey();
  // Whether a key rated keyKV is below the voltage of the busbar (equal by FloatsEqual passes);
  // found tells whether the busbar's row was there.
  bool KeyBelowBusbarVoltage(double keyKV, int busbar, bool &found);
  // The rated voltage and frequency of a busbar of the data state; false when its row is missing.
  bool FindBusbarRatings(int busbar, double &kV, double &frequency);
  // A check refused: the page shown, the control focused (when it can be), the message given.
  bool RefuseOnPage(QWidget *page, QWidget *control, const QString &message);
  static bool HasLibraryKey(TDataSet &row);
  void OpenLibraries();
  // The libraries opened for a kind's loading; a failure says 5/8001/48 and the loading stops.
  bool OpenLibrariesForLoading();
  void CloseLibraries();
  TLibDBTables *LibraryTables(int libraryIndex) const;
  void ViewLibraryKey(const QString &keyNumber);
  void LibCreateClick();
  // Whether the library key management window can be opened from the forms.
  static bool LibraryManagerAvailable();
  bool OpenLibraryManager(int &libraryIndex, int32_t &code);
  void ShowLibKeySelFormLater(std::function<void()> handler);
  bool SelectLibraryKey(TFrm_LibKeySel *(*formClass)(QWidget *), const QString &keySlot, int &libraryNo, int32_t &code);
  // Lets the user choose a key for a row the form holds itself; true when one was chosen.
  bool ChooseLibraryKey(TFrm_LibKeySel *(*formClass)(QWidget *), TLibKeyRef &key);
  void TransferLibraryKeys(TTable &source, TTable &target, int sourceNetId);
  // Key slot n of a row of another network, as this network's libraries hold it: false for a
  // slot without a key; raises when neither library holds it.
  bool TransferLibraryKey(TDataSet &source, int slot, int sourceNetId, TLibKeyRef &key);
  // The control-busbar panel: the busbar named by an integer column of the row.
  void InitControlBusbarPanel(const QString &suffix, int messageContext, int messageNumber);
  void ShowControlBusbarName(const QString &suffix, const QString &fieldName);
  // Lets the user pick one busbar on the diagram for the named field of the row; the
  // notification runs when one was picked. The diagram window is disabled again after.
  void PickControlBusbar(const QString &fieldName, const QString &suffix, std::function<void()> notification);
  // Lets the user pick one element of the kinds on the diagram for this form; picked is told
  // its type code (a branch by its own code) and sequence number.
  using TFormPick = std::function<void(int32_t typecode, int32_t seqNo)>;
  void PickElements(std::initializer_list<int32_t> typecodes, TFormPick picked);

  bool BranchImpedanceOkay(int impedanceForm, int circuits, double r, double x, double kV, double length) const;
  static bool ImpedanceOkay(int impedanceForm, double r, double x, double kV, double baseMVA, double ratedMVA);

  // The state of the form.
  uint8_t EditMode() const { return FEditMode; }
  int Subtype() const { return FSubtype; }
  int SeqNo() const { return FSeqNo; }
  int NetworkId() const { return FNetId; }
  int DataStateId() const { return FStateId; }
  int PopupSlot() const { return FPopupSlot; }
  const QString &ElementName() const { return FElementName; }
  bool DataChangedFlag() const { return FDataChanged; }
  bool SourceDeleted() const { return FSourceDeleted; }
  double BaseMVA() const { return FBaseMVA; }
  double Frequency() const { return FFrequency; }
  TNetDiagWin *OwnerWindow() const { return FOwner; }
  const TElementPlacement &Placement() const { return FPlacement; }
  TDrawElementRec *DrawnRecord() const { return FDrawRec; }
  TElementHeaderRec *HeaderRecord() const { return FHeaderRec; }
  TFrm_Toolbar *Toolbar() const { return FToolbar; }
  TFrm_DocListMulti *DocumentList() const { return FDocList; }
  // The withstand characteristic and its graph; nullptr for kinds without one.
  TWithstandCurve *WithstandCurve() const { return FWithstandCurve.get(); }
  TMultiPointGraphBox *WithstandGraph() const { return FWithstandGraph; }
  TTable *ElementTable() const { return TableElementData.get(); }
  // A second cursor on the element table for look-ups by (type code, sequence number).
  TTable *SearchTable() const { return TableElementDataSearch.get(); }
  // The element row, put into edit state when it is browsing.
  TTable &EditElementRow();
  bool Printing() const { return FPrinting; }

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void reject() override;
  // The page of the kind's data: its controls go into this layout.
  QVBoxLayout *KindLayout() const { return FKindLayout; }
  // The kind's part of the loading: a failure shows message 5/8001/54 with the error and
  // fails the loading.
  bool LoadKindData(const std::function<void()> &steps);
  // Loading stops here: the code selects the message (0 state row missing, 1 element rows
  // missing, 2 the copy reported its own failure).
  [[noreturn]] void Abort(int code);

  QTabWidget *PageControl1;
  QWidget *TabSheet1;
  QScrollArea *ScrollBox1;
  QWidget *Tab_Withstand, *Tab_UserDefinedField, *Tab_Appearance, *Tab_Documents;
  QWidget *Pan_WithstandGraph;
  QWidget *Panel_Top;
  QGroupBox *GroupBox_ID;
  QLabel *Label_ElementID, *Label_ElementDescription;
  TDBEdit *DBEdit_Id, *DBEdit_Nt;
  QWidget *Panel_Button;
  QPushButton *Button_Accept, *Button_Cancel, *Button_Finish;
  QWidget *Panel_Tbar;
  QScrollArea *SBox_UserDefinedField;
  QWidget *FUdfContent;
  QLabel *Lab_udf1, *Lab_udf2, *Lab_udf3, *Lab_udf4, *Lab_udf5;
  QCheckBox *Chk_HideUserDefinedFieldPage;
  QGroupBox *Gb_Appearance;
  QCheckBox *Chk_ShowResults, *Chk_ShowDocumentMarker;

  std::unique_ptr<TTable> TableElementData, TableElementDataSearch, AppendTable, Tbl_GR, ElementDefaultsTable;
  TDataSource DataSource1;
  QTimer *Tim_ShowLibKeySelForm;

private:
  void PrintReport(int mode);
  void LoadTables();
  void ReadNetworkRow();
  void LoadRowsByMode();
  void LocateOwnRows();
  void PlaceOnOwnerScreen();
  void RunCloseNotification(bool changed);
  void ReleaseOtherForms();
  void CreateWithstandCurve(TWithstandCurveClass curveClass);
  std::vector<TTable *> ActiveTables() const;

  friend bool ShowElementDataForm(int, int, int, int, int, int, uint8_t, TNetDiagWin *, const TElementPlacement &,
                                  QString &, void *, TElementCloseNotification);

  TNetDiagWin *FOwner;
  QVBoxLayout *FKindLayout;
  TFrm_Toolbar *FToolbar = nullptr;
  TFrm_DocListMulti *FDocList = nullptr;
  int FPopupSlot = 0;
  int FNetId = 0;
  int FStateId = 0;
  int FTypecode = 0;
  int FSubtype = 0;
  int FSeqNo = 0;
  uint8_t FEditMode = ModeView;
  TElementPlacement FPlacement;
  QString FElementName;
  void *FUserData = nullptr;
  TElementCloseNotification FNotification;
  bool FNotified = false;
  bool FClosingByForm = false;
  double FBaseMVA = 0;
  double FFrequency = 0;
  QString FLibrary1, FLibrary2;
  std::unique_ptr<TLibDBTables> FLibTables1, FLibTables2;
  std::function<void()> FKeySelectionHandler;
  TDrawElementRec *FDrawRec = nullptr;
  TElementHeaderRec *FHeaderRec = nullptr;
  bool FSourceDeleted = false;
  bool FDataChanged = false;
  std::vector<std::function<void()>> FMarksOnceWritten;
  bool FPrinting = false;
  int FAbortCode = 0;
  bool FChildAppended = false;
  int FLastChildTypecode = 0, FLastChildSeqNo = 0;
  int FLastNeutralEarthSeqNo = 0;
  bool FChildrenWritten = false;
  // The reference values of the change check.
  QString FRefName;
  std::vector<int> FRefInts;
  std::vector<double> FRefReals;
  std::vector<int> FRefKeyCodes;
  std::unique_ptr<TWithstandCurve> FWithstandCurve;
  TMultiPointGraphBox *FWithstandGraph = nullptr;
  std::unique_ptr<TUserDefinedFieldColl> FUdfFields;
  std::vector<QLineEdit *> FUdfEditors;
  std::vector<QString> FUdfReference;
  // The forms this one disabled while it acts as modal.
  std::vector<QPointer<QWidget>> FDisabledForms;
};
