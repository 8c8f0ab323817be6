#pragma once

#include "platform/base/Exception.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QIcon;
class QMenu;
class QPoint;
class QPushButton;
class QShowEvent;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDataSet;
class TTable;
class TFormStatePersist;
class TLibDBTables;
class TLibKeyData;
class TLibKeyGridModel;
class TLibraryNames;
class TManufacturerList;
class TQuery;

KAVRO_EXCEPTION(ELibKeySel, Exception)

// The subclass of a dialog that lists every subclass of its type code.
inline constexpr int AnyLibKeySubclass = -290162;
// The manufacturer filter: none, or the keys of no listed manufacturer.
inline constexpr int NoManufacturerFilter = -1;
inline constexpr int MiscellaneousManufacturerFilter = -500;

inline constexpr int LibKeyNameLength = 12;
inline constexpr int LibKeyDescriptionLength = 40;

// A chosen library key: its packed code, name, a description and which of the network's
// libraries (1 or 2) holds it.
struct TLibKeyRef {
  int32_t LibCode = 0;
  QString KeyName;     // at most 12 characters
  QString Description; // at most 40 characters
  int LibraryNo = 0;
  int KeyId() const;
  int KeyVersion() const;
};

// What a grid row stands for.
struct TLvData {
  int LibraryNo = 0;
  int KeyId = 0;
  int KeyVersion = 0;
  int Subclass = 0;
  int TypeCode = 0;
};

class TFrm_LibKeySel;
// The class of a key selection dialog, as callers pass it: it makes the dialog of one kind.
using TLibKeySelClass = TFrm_LibKeySel *(*)(QWidget *owner);
template <class TForm> TFrm_LibKeySel *LibKeySelClass(QWidget *owner) { return new TForm(owner); }

// A key that the library manager or the acquire-data wizard made or copied.
struct TLibKeyCreated {
  int KeyId = 0;
  int KeyVersion = 0;
  int32_t LibCode = 0;
  QString KeyName;
};

// The library manager and the acquire-data wizard lie above the dialogs and hand them these
// calls when they start. Until a call is there, the button that needs it stays disabled and a
// kind without keys is only reported.
struct TLibraryKeyCalls {
  std::function<bool(int typeCode, int subclass, const QString &libraryName, const QString &libraryFolder,
                     TLibKeyCreated &key)>
      CreateLibraryKey;
  std::function<void(int typeCode, int subclass, TLibDBTables &tables)> ViewLibraryKeyData;
  std::function<bool(TLibKeySelClass formClass, const QString &libraryName, const QString &libraryFolder,
                     int subclass, int typeCode, TLibKeyCreated &key)>
      AcquireLibraryDataWizard;
};
const TLibraryKeyCalls &LibraryKeyCalls();
void SetLibraryKeyCalls(TLibraryKeyCalls calls);
// The library key management window on a library (name, folder), pre-set to a type code and
// subclass; the library manager hands it over when it starts, and until then the buttons
// that open it stay disabled.
using TLibraryKeyManagement =
    std::function<void(const QString &libraryName, const QString &libraryFolder, int typeCode, int subclass)>;
const TLibraryKeyManagement &LibraryKeyManagement();
void SetLibraryKeyManagement(TLibraryKeyManagement management);

// Lets the user pick a key of one equipment kind from the network's libraries. Entry points:
// true when a key was chosen. The dialog is made and freed inside.
bool SelectElementLibraryKey(TLibKeySelClass formClass, const TLibraryNames &names, TTable &element,
                             const QString &keySlot, int &libraryNo, int &keyId, int &keyVersion, int32_t &libCode);
bool SelectLibraryKeyOfKind(TLibKeySelClass formClass, const TLibraryNames &names, TLibKeyRef &key);
// The dialog inside a panel of another form, which owns it; shown when it found keys.
TFrm_LibKeySel *EmbedLibraryKeySelection(TLibKeySelClass formClass, QWidget &panel, const QString &libraryFolder,
                                         int subclass, const QString &libraryName);
// Writes KEY<slot>CODE, LIBKEY<slot> and KEY<slot>LIB of the element row; it is left in
// edit state, not posted.
void StoreLibraryKeyInRecord(TTable &element, int32_t libCode, int libraryNo, const QString &keyName,
                             const QString &keySlot);

// The base of the key selection dialogs: the window, the explorer tree of libraries and
// manufacturers, the grid's columns, sorting and column chooser, and the chosen key. Each
// family supplies its fields, its query over the library tables and its rows.
class TFrm_LibKeySel : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_LibKeySel(QWidget *owner = nullptr);
  ~TFrm_LibKeySel() override;

  int TypeCode() const { return FTypeCode; }
  int Subclass() const { return FSubclass; }
  void SetSubclass(int subclass) { FSubclass = subclass; }
  TLibKeySelClass FormClass() const { return FFormClass; }
  void SetFormClass(TLibKeySelClass formClass) { FFormClass = formClass; }
  // Library 1 or 2 of the network; an empty name leaves library 2 out. A name that is not a
  // plain table file name is refused, so no name from a network row or a file can change a
  // statement.
  void SetLibrary(int libraryNo, const QString &name, const QString &folder);
  const QString &LibraryName(int libraryNo) const;
  const QString &LibraryFolder(int libraryNo) const;
  bool HasKeys(int libraryNo) const;
  int CurrentLibrary() const { return FCurrentLibrary; }
  int ManufacturerFilter() const { return FManufacturerFilter; }
  int SortField() const { return FSortField; }
  bool SortDescending() const { return FDescending; }
  const QStringList &ColumnFields() const { return FColumnFields; }
  const std::vector<int> &VisibleColumns() const { return FVisibleColumns; }
  const TLibKeyRef &SelectedKey() const { return FSelectedKey; }
  TLibKeyRef &SelectedKey() { return FSelectedKey; }

  bool LoadKeys();
  bool GetSelectedKey(bool showMessage);
  void SortByColumn(int fieldIndex);
  bool IsColumnVisible(int fieldIndex) const;
  // Fills the column chooser; false when the family has none.
  bool BuildColumnMenu();
  QMenu &ColumnMenu() const { return *Pm_VisibleColsSelector; }
  // A click on a chooser item.
  void ColumnMenuItemClick(QAction *item);
  void SetEmbedded();

  // Handlers.
  void FormShow();
  void Chk_ShowManufacturersClick();
  void TV_ExplorerChange(QTreeWidgetItem *node);
  void LV_KeyGridClick();
  void LV_KeyGridDblClick();
  void But_OKClick();
  void But_CancelClick();
  void LV_KeyGridColumnClick(int column);
  void LV_KeyGridColumnRightClick(const QPoint &pos);
  void TBut_CreateKeyClick();
  void TBut_CopyKeyClick();
  void TBut_ViewDataClick();

protected:
  void showEvent(QShowEvent *event) override;

  // A field of the grid with its caption and width.
  struct TColumnSetup {
    const char *Field;
    const char *Caption;
    int Width;
  };
  // The family's own fields, in field index order after Key Name and Description.
  virtual const std::vector<TColumnSetup> &FamilyColumns() const;
  // Whether the family has a column chooser, and whether it names Key Name and Description
  // there by their field names or by their captions.
  enum class TColumnChooser { None, FieldNames, Captions };
  virtual TColumnChooser ColumnChooser() const { return TColumnChooser::None; }
  // Queries the current library and fills the grid.
  virtual void LoadLibraryKeys() = 0;
  virtual void FillKeyGrid() = 0;
  virtual void ResortKeys() = 0;
  virtual bool CreateKey();
  // Families that show the tree list the chosen node's keys.
  virtual bool ListsExplorerNode() const { return false; }

  void SetKind(int typeCode, const QString &kindBitmap);
  void ShowExplorer(bool show);

  // The current library's key and data tables, quoted for a query (aliases KT and LD), and
  // its folder. Notes that the library has keys until the query finds none.
  struct TLibraryTables {
    QString KeyTable;
    QString DataTable;
    QString Folder;
  };
  TLibraryTables GetLibraryTableNames();
  // A key query over the current library: the family's select list and joins, the
  // conditions that every family shares (the kind, the live key's current version, record
  // 0), the family's own conditions and the manufacturer filter. Run and read; a library
  // without rows is noted as having no keys.
  struct TKeyQuery {
    QString Select;          // after SELECT, before the shared key columns
    QString From;            // empty: KT, LD joined in the conditions
    QString Conditions;      // more conditions, each starting with AND
    enum { SubclassUnlessAny, SubclassAlways, SubclassInConditions } SubclassRule = SubclassUnlessAny;
    QString OrderBy;         // a column of the select list; empty: none
    std::map<QString, QVariant> Params;
    std::vector<std::pair<QString, std::vector<std::vector<QVariant>>>> LookupTables;
  };
  std::unique_ptr<TQuery> OpenKeyQuery(const TKeyQuery &spec);
  // What every key row of a key query holds.
  struct TKeyRowIdentity {
    int KeyId = 0;
    int KeyVersion = 0;
    QString KeyName;
    QString Description;
  };
  static TKeyRowIdentity KeyRowIdentity(TDataSet &row);
  // A value column of a key row in single precision, as the grids show it; 0 when empty.
  static float KeyRowValue(TDataSet &row, const QString &column);
  // A column field's text for the grid: a real value with three decimals.
  static QString KeyValueText(float value);
  // The rows (ID, Description) of a lookup table made from a lookup list of the catalogue.
  static std::vector<std::vector<QVariant>> LookupTableRows(int context);
  // The ORDER BY column of the sort field: empty for the pseudo field Library.
  QString SortColumnName() const;
  void NoteManufacturer(TDataSet &row);
  QString GetSortDirection() const;
  TLvData CreateItemData(int libraryNo, int keyId, int keyVersion) const;
  // Fills the grid inside one update: a row per key, the key name first and then the text of
  // each visible field.
  void FillKeyRows(int count, const std::function<const TLibKeyData &(int)> &key,
                   const std::function<QString(const TLibKeyData &, int fieldIndex)> &text);
  QString LibraryFileName(int libraryNo) const;
  void CloseWithKey(int libraryNo, const TLibKeyCreated &key);

  QToolBar *ToolBar1;
  QToolButton *TBut_CreateKey;
  QToolButton *TBut_CopyKey;
  QToolButton *TBut_ViewData;
  QTreeWidget *TV_Explorer;
  QSplitter *qvSplitter1;
  QTreeView *LV_KeyGrid;
  QWidget *Panel1;
  QCheckBox *Chk_ShowManufacturers;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  QMenu *Pm_VisibleColsSelector;
  TFormStatePersist *FormStatePersist1;

private:
  struct TLibraryState {
    QString Name;
    QString Folder;
    bool HasKeys = false;
    bool HasMiscKeys = false;
    std::vector<int> ManufacturerCodes;
  };
  TLibraryState &Library(int libraryNo);
  const TLibraryState &Library(int libraryNo) const;
  // The fields of every family, first in the grid.
  static const std::vector<TColumnSetup> &BaseColumns();
  void AddColumnFields();
  const TColumnSetup *ColumnSetupOf(const QString &field) const;
  // The chooser caption of a field; empty for every field means no chooser.
  QString GetColumnMenuCaption(int fieldIndex) const;
  void LoadAllLibraries();
  void BuildColumns();
  void BuildExplorerTree();
  void AddLibraryNode(int libraryNo, const QIcon &kindIcon);
  void SaveColumnWidths();
  QIcon LoadTreeIcon(const QString &path) const;

  int FTypeCode = 0;
  int FSubclass = AnyLibKeySubclass;
  TLibKeySelClass FFormClass = nullptr;
  TLibraryState FLibraries[2];
  QString FBitmapFolder;
  QString FKindBitmap;
  std::unique_ptr<TManufacturerList> FManufacturers;
  QStringList FColumnFields;
  std::vector<int> FVisibleColumns;
  std::map<int, int> FColumnWidths;
  int FCurrentLibrary = 1;
  int FManufacturerFilter = NoManufacturerFilter;
  int FSortField = 0;
  bool FDescending = false;
  bool FKeepOneDataColumn = false;
  TLibKeyRef FSelectedKey;
  TLibKeyGridModel *FGridModel;
};
