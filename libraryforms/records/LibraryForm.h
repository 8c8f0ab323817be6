#pragma once

#include "components/PageControl.h"
#include "components/dataforms/DBControls.h"
#include "platform/base/Exception.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TDBEdit;
class TDataSource;
class TField;
class TFrm_DocList;
class TFrm_Toolbar;
class TLibDBTables;
class TManufacturerList;
class TqvMessagesLookupComboBox;
class TqvMessagesLookupQuery;
class TTable;
struct TDosKeyDescriptor;
struct TLibDataValues;
class TDosBytes;
class TDosLibFile;
class TDosNetFile;

// What the per-kind checks raise: the message, the edit at fault and the page that holds
// it. Raising shows that page and focuses the edit (either may be absent).
class ELibraryValidationError : public Exception {
public:
  ELibraryValidationError(const QString &message, QWidget *edit = nullptr, QWidget *page = nullptr);
};

// One check of a record form's entries: when Passes answers false, Message is shown in an
// information box, Page is shown and Focus focused. A form lists its checks in the order they
// are made; the first that fails stops the save.
struct TLibraryCheck {
  std::function<bool()> Passes;
  std::function<QString()> Message;
  QWidget *Focus = nullptr;
  QWidget *Page = nullptr;
};
// Runs the checks in order; false after showing the first failure.
bool RunLibraryChecks(const std::vector<TLibraryCheck> &checks);
// Catalogue message 5/8001/number with its placeholders filled in order.
QString LibraryCheckMessage(int number, const QStringList &values);

// Appends a row of a label and the control it names to a grid, for each pair.
void AddLabelledRows(QGridLayout *grid, std::initializer_list<std::pair<QLabel *, QWidget *>> rows);
// A label (a group box) with the object name the form's code and its tests find it by.
QLabel *NamedLabel(QWidget *parent, const char *name);
QGroupBox *NamedGroupBox(QWidget *parent, const char *name);

// A column of radio buttons in a titled box, chosen by item index as a radio group is.
class TLibraryRadioGroup {
public:
  TLibraryRadioGroup(QWidget *parent, const char *name, int items);
  QGroupBox *Box() const { return FBox; }
  int ItemIndex() const;
  // Chooses the item without running the click handler.
  void SetItemIndex(int index);
  void SetItems(const QStringList &captions);
  QButtonGroup *Buttons() const { return FButtons; }

private:
  QGroupBox *FBox;
  QButtonGroup *FButtons;
};

// The modal window in which one library key is created, viewed, duplicated or edited, and
// the base of every per-kind library record form. The creator gives it a connection of its
// own to the library (with cached updates, its tables positioned on the key to show), the key
// code, the kind and the mode, runs LoadWindow, shows it and reads the outputs. The save
// writes the key row and the data rows of the key in one transaction; a save that fails
// leaves the library as it was and the window open with what was entered.
class TLibraryForm : public QDialog {
  Q_OBJECT
public:
  enum TEditMode { emView = 0, emAdd = 1, emDuplicate = 2, emEdit = 3 };

  explicit TLibraryForm(QWidget *owner = nullptr);
  ~TLibraryForm() override;

  // Inputs.
  void SetLibrary(TLibDBTables *library) { FLibrary = library; }
  TLibDBTables &Library() const;
  int32_t LibCode = 0; // in: the key shown (edit: its next version); out: the saved key
  QString KeyName;     // out: the first 12 characters of KEYNAME
  int TypeCode = 0;
  int SubClass = 0;
  int EditMode = emView;
  int NewKeyId = 0; // the library's next free key id; the shown key's id in view and edit mode
  // For the conversion of DOS libraries: the names of the library's keys and the DOS
  // description of the key being converted.
  QStringList KeyNames;
  QString DosDescription;
  // Out: the mechanical-load key a converted DOS motor brought with it (0 and empty: none).
  int32_t SecondKeyCode = 0;
  QString SecondKeyShortName;

  bool Saved() const { return FSaved; }
  // The help topic and manual page of the kind, handed to the tool bar when the form has one.
  void SetHelp(const QString &topic, int manualPage);
  const QString &HelpTopic() const { return FHelpTopic; }
  int ManualPage() const { return FManualPage; }
  int KeyVersion() const { return FKeyVersion; }
  const QString &LibraryName() const { return FLibraryName; }

  // The operations the per-kind forms override, in the order of their slots.
  virtual void BeforePost() {}
  virtual bool AddKeyRecord(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass);
  virtual bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                                   const QString &dosLibName);
  virtual bool ConvertDosDataRecord(const TDosBytes &record);
  // An element record of a DOS network, with its number and the network's data file for the
  // kinds whose element spans several records.
  virtual bool ConvertDosDataRecord(const TDosBytes &record, int recordIndex, const TDosNetFile &file) {
    Q_UNUSED(recordIndex);
    Q_UNUSED(file);
    return ConvertDosDataRecord(record);
  }
  virtual bool StartNewRec();
  virtual bool CopyToNewDataRecord();
  virtual bool RecordHasChanged();
  virtual bool ValidateRecord() { return false; }
  virtual bool CheckWarnings() { return true; }
  virtual bool LoadWindow();

  virtual void OKBtnClick();
  virtual void CancelBtnClick();
  // Print (0), preview (1) or PDF (2) of the key from the tool bar: the record must pass its
  // check and, when it was changed, be saved first.
  void PrintKey(int output);

  // Fills the combo box with the manufacturers of the form's kind and shows the record's:
  // in add mode the one chosen in the key management window's tree, else the data row's.
  // The kind's BeforePost stores the combo's text through Manufacturers().
  void SetupManufacturerCombo(QComboBox *combo);
  TManufacturerList *Manufacturers() const { return FManufacturers.get(); }

  // Equal when both are below 1e-4 in magnitude, or when they differ by less than 1e-4.
  static bool ValuesEqual(double a, double b);
  // The current data row agrees with the other table's current row in the first n reals from
  // REALVAL1, the first m integers from INTVAL1 and, when asked, the blobs.
  bool CompareKeys(int n, int m, TTable &other, bool compareBlob2, bool compareBlob1);

  // The DOS conversion routines of the per-kind forms.
  // A live key converted earlier from the DOS library's key: true with its code and name in
  // LibCode and KeyName, and its current data row in DosKeyData (a cursor of the form's own).
  bool DosKeyExists(const QString &dosLibName, const TDosKeyDescriptor &key);
  TTable *DosKeyData() const { return FDosKeyData.get(); }
  bool AddDataRecord(const TDosKeyDescriptor &key, int recNumber, int subClass);
  // The key row and data row 0 of a converted record, both of the subclass.
  bool AddDosKey(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass);
  // The key converted earlier from the DOS key holds the pending row's values (n reals, m
  // integers and the blobs asked for, as CompareKeys): the pending row is dropped.
  bool DosKeyUnchanged(const QString &dosLibName, const TDosKeyDescriptor &key, int n, int m, bool compareBlob2,
                       bool compareBlob1);
  // The key of an element record of a DOS network: the name given, the record's element type.
  static TDosKeyDescriptor DosElementKey(const QString &name, const TDosBytes &record);
  // The frame of a record's conversion: an exception drops the pending row and is told as an
  // issue of the routine named, with the failure's text; false then.
  bool ConvertGuarded(const char *routine, const char *failure, const std::function<bool()> &convert);
  // A mechanical-load key of the library with the data of the current data row: true, with
  // LibCode and KeyName naming it.
  bool LoadRecordExists();
  // Appends a data row with the values and posts it as AddDataRecord does.
  bool AddDataRecord(const TDosKeyDescriptor &key, const TLibDataValues &values, int subClass);
  void InitDataRecord(int keyId, int typeCode, int subClass, int recNumber, int keyVersion);
  // The conversion message (5, 14000 + type code, number) with its placeholders and the
  // failure's text, in an information box.
  static void ShowConversionMessage(int typeCode, int number, const QString &first = QString(),
                                    const QString &second = QString(), const QString &failure = QString());

  QWidget *Pan_Top;
  TFrm_Toolbar *Toolbar = nullptr;
  QLabel *Label_KeyName;
  TDBEdit *DBEdit_KeyName;
  QLabel *Label_KeyDesc;
  TDBEdit *DBEdit_KeyDesc;
  TPageControl *PageControl1;
  QWidget *TabSheet1;
  QWidget *Tab_Memo;
  QPlainTextEdit *DBMemo_KeyMemo;
  QWidget *Tab_Documents;
  TFrm_DocList *DocListPage = nullptr;
  QPushButton *OKBtn;
  QPushButton *CancelBtn;
  TDataSource *LibKeySource;
  TDataSource *LibDataSource;

protected:
  void showEvent(QShowEvent *event) override;
  TTable &KeyTable() const;
  TTable &DataTable() const;
  // The form's key id: the new key's in add and duplicate mode, the shown key's otherwise.
  int FormKeyId() const;
  // Disables or makes read-only every control of the view mode.
  void MakeViewOnly();
  // An edit bound to a column (REALVALn) of the data row; the form frees it before the
  // sources it uses.
  TDBEdit *BoundEdit(QWidget *parent, const char *name, const QString &column);
  TDBEdit *BoundRealEdit(QWidget *parent, const char *name, int column);
  // A sorted combo box of the catalogue list (type, context) bound to a column of the data
  // row; LoadLookupBoxes fills every such box from the catalogue the form's texts come from.
  TqvMessagesLookupComboBox *BoundLookupBox(QWidget *parent, const char *name, const char *column, int type,
                                            int context);
  void LoadLookupBoxes();
  // Appends to the grid a row of a named label beside a named edit bound to REALVALn.
  void AddRealRow(QGridLayout *grid, QWidget *parent, QLabel *&label, const char *labelName, TDBEdit *&edit,
                  const char *editName, int column);
  // The snapshot of the current data row and key row, with the data row's blobs (given
  // blobBytes: blocks of that size, zero beyond what the blob holds); written into the row
  // being entered.
  void TakeSnapshot(int blobBytes = -1);
  void WriteSnapshotValues();
  // Posts the key row being entered; a new key whose id another writer took takes the
  // library's next free id (NewKeyId follows it).
  void PostKeyRow();
  // Posts the key row of a converted DOS key (a DOS library's when the name is given) under a
  // name not yet in KeyNames, with what the kind adds to the row; raises what failed.
  void PostDosKeyRow(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass,
                     const std::function<void(TTable &keys)> &adjust = nullptr);
  // Called in the save's transaction once the key version's main data record is posted, for
  // the kinds that keep further data records with it.
  virtual void PostDetailRecords(int keyId, int keyVersion) {
    Q_UNUSED(keyId);
    Q_UNUSED(keyVersion);
  }
  // Runs a save of the rows: a save that throws leaves the library as it was, the error is shown
  // under the caller's name and the rows being entered are entered again as they stood.
  // True when the save ran through and answered true.
  bool RunSave(const QString &where, const std::function<bool()> &save);
  // Puts back the entries a failed save could not put back (a failing disk refuses the reads
  // that follow a failed commit as well); false, after showing why, when they still cannot be.
  bool RestorePendingEntries(const QString &where);
  // Another live key of the form's kind has the name.
  bool NameTaken(const QString &name);
  void SetSaved(bool value) { FSaved = value; }
  QStringList FSnapshot;
  // The data row keeps the VERSION of the row it was copied from, and keeps it when saved: its
  // blobs are laid out as that version lays them out.
  bool KeepDataVersion = false;

private:
  struct TRowImage;
  bool SaveRecord();
  void SetDescriptionHint();
  void FillNewKeyRow();
  std::vector<TRowImage> CaptureEntries();
  void RestoreEntries(const std::vector<TRowImage> &entries, bool docsModified);

  TLibDBTables *FLibrary = nullptr;
  std::unique_ptr<TManufacturerList> FManufacturers;
  int FKeyVersion = 1;
  bool FSaved = false;
  // Entries a failed save could not put back into the rows (a failing disk refuses the reads
  // that follow a failed commit as well): the next Accept puts them back before it saves, so
  // that it never saves rows other than those the window shows.
  std::vector<TRowImage> FEntriesToRestore;
  bool FDocsToRestore = false;
  QString FLibraryName;
  QByteArray FBlob1, FBlob2;
  std::unique_ptr<TTable> FDosKeyData;
  std::vector<TDBEdit *> FBoundEdits;
  std::vector<TqvMessagesLookupComboBox *> FLookups;
  std::vector<std::unique_ptr<TqvMessagesLookupQuery>> FLookupQueries;
  QString FHelpTopic;
  int FManualPage = 0;
};

// The manufacturer chosen in the key management window's tree while that window is open
// (empty otherwise): a new key of a kind with manufacturers starts with it.
std::function<QString()> &ManagerSelectedManufacturer();

// The library print report of chosen keys (library name, folder, key ids, output 0 printer,
// 1 preview, 2 PDF, the calling window), handed in by the report when the program starts;
// until then printing a key says it is not available.
using TLibraryKeysPrinter =
    std::function<void(const QString &libraryName, const QString &folder, const QList<int> &keyIds, int output,
                       QWidget *caller)>;
void SetLibraryKeysPrinter(TLibraryKeysPrinter printer);
const TLibraryKeysPrinter &LibraryKeysPrinter();
// The report's preview, handed in with the report: closed when a record form closes, and no
// longer used once another record form opens.
struct TLibraryPrintPreviewCalls {
  std::function<void()> Close;
  std::function<void()> Reset;
};
void SetLibraryPrintPreviewCalls(TLibraryPrintPreviewCalls calls);

// The caption of a record form of the kind (without the mode).
QString LibraryFormCaption(int typeCode, int subClass);

// Cancels the row being entered or edited, if any.
void CancelPendingRow(TTable &data);

// The name of a data row's REALVALn column.
QString RealValColumn(int n);

// A value of a data row as the snapshot keeps it: empty for NULL, "INF" for infinity, a real
// in the general format with 15 significant digits; and back into a field.
QString LibraryValueText(const TField &field);
void SetLibraryValueText(TField &field, const QString &text);

// The record forms of the kinds, registered by their units when the program starts: the
// factory of a type code makes the form of the subclass asked for, or none. Where only some
// subclasses of the kind have a form, the registration says which.
using TLibraryFormFactory = std::function<std::unique_ptr<TLibraryForm>(int subClass, QWidget *owner)>;
using TLibraryFormSubclasses = std::function<bool(int subClass)>;
void RegisterLibraryForm(int typeCode, TLibraryFormFactory factory, TLibraryFormSubclasses subclasses = nullptr);
// Whether some subclass of the kind has a form.
bool HasLibraryForm(int typeCode);
// Whether keys of the subclass have a form.
bool HasLibraryForm(int typeCode, int subClass);
// The registered form of the kind; nullptr when there is none.
std::unique_ptr<TLibraryForm> CreateLibraryForm(int typeCode, int subClass, QWidget *owner = nullptr);
