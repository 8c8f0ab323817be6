#pragma once

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class TDataSet;
class TDoc;
class TDocList;
class TTable;

// The size of a document as the list shows it: whole kilobytes with the locale's thousands
// separator; "0KB" only for an empty file.
QString DocSizeText(qint64 bytes);

// Opens a listed document on the desktop; tests install a recording double.
using TDocumentOpener = std::function<void(const QString &fileName)>;
void SetDocumentOpener(TDocumentOpener opener);

// The documents of one row, one item a document: its shell name and icon, importance mark,
// full name, size, type and date. The columns sort by a click on their header.
class TLv_DocList : public QTreeWidget {
public:
  enum TColumn { colDisplayName, colImportance, colFileName, colSize, colType, colDate, colEmpty };
  explicit TLv_DocList(QWidget *parent, bool editable);
  ~TLv_DocList() override;

  TDocList &Docs() const { return *FDocs; }
  bool Editable() const { return FEditable; }
  bool IsModified() const { return FModified; }
  void SetModified(bool modified);
  void LoadFromRecord(TDataSet &row);
  void SaveToRecord(TTable &row);
  // Adds the files the document list accepts; the number added.
  int AddFiles(const QStringList &fileNames);
  TDoc *SelectedDoc() const;
  void RemoveSelected();
  void ClearAll();
  void ToggleImportance();
  void OpenSelected();
  void SetDetails(bool details);
  bool Details() const { return !isHeaderHidden(); }
  std::function<void()> OnModified;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void ShowDoc(TDoc &doc);
  void FillItem(QTreeWidgetItem &item, TDoc &doc);
  void HeaderClicked(int column);

  std::unique_ptr<TDocList> FDocs;
  bool FEditable;
  bool FModified = false;
  int FSortColumn = colDisplayName;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};

// The documents page of a window: the list with its tool bar, pop-up menu and actions,
// embedded in a tab page of its owner.
class TFrm_DocList : public QWidget {
public:
  TFrm_DocList(QWidget *tabPage, bool readOnly, TDataSet &row);
  ~TFrm_DocList() override;

  TLv_DocList *ListView() const { return FListView; }
  void SaveToRecord(TTable &row) { FListView->SaveToRecord(row); }
  void LoadFromRecord(TDataSet &row);
  bool IsModified() const { return FListView->IsModified(); }
  virtual void UpdateActions();
  QAction *Action(const char *name) const;

  void actAddExecute();
  void actRemoveExecute();
  void actClearExecute();
  virtual void actOpenExecute();
  void actImportanceHiExecute();
  virtual void actListExecute();
  virtual void actDetailsExecute();

protected:
  QMenu *PopupMenu() const { return PopupMenu1; }
  // Replaces the list in the page's layout, below the tool bar.
  void ReplaceListInLayout(QWidget *replacement);

private:
  QAction *MakeAction(const char *name, const QString &caption, const QString &hint);

  TLv_DocList *FListView;
  QToolBar *FToolBar;
  QMenu *PopupMenu1;
};
