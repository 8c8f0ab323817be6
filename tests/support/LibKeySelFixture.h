#pragma once

#include "foundation/MessageTable.h"
#include "library/shared/ManufacturerList.h"
#include "libraryforms/LibKeySel.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/LibraryFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

// Two libraries, "LibA" and "LibB", each in a folder of its own, and a catalogue with three
// manufacturers of cables, fuses and relays and the lookup lists of cable construction and
// breaker trip types. Keys are added with their data record 0 (and more records when asked).
class LibKeySelTest : public LibraryTest {
protected:
  static constexpr int Acme = 501;
  static constexpr int Bolt = 502;
  static constexpr int Corra = 503;

  void SetUp() override {
    LibraryTest::SetUp();
    WriteTestCatalogue(Root(), "11\t1\t501\tAcme,Acme Cables,Acme.bmp\n"
                               "11\t1\t502\tBolt,Bolt Fuses,NoSuchLogo.bmp\n"
                               "11\t1\t503\tCorra,Corra Relays,\n"
                               "110\t5\t501\t\n110\t5\t502\t\n"
                               "110\t3\t502\t\n110\t3\t503\t\n"
                               "110\t1\t503\t\n110\t7\t501\t\n"
                               "12\t1\t1\tCopper\n12\t1\t2\tAluminium\n"
                               "12\t6\t1\tXLPE\n12\t6\t2\tPVC\n"
                               "12\t3\t1\tSWA\n12\t3\t2\tUnarmoured\n"
                               "12\t7\t1\tmm2\n12\t7\t2\tkcmil\n"
                               "12\t8\t1\tType B\n12\t8\t2\tType C\n");
    CreateLib("LibA", Folder(1));
    CreateLib("LibB", Folder(2));
  }
  void TearDown() override {
    FreeMessageTable();
    LibraryTest::TearDown();
  }

  QString Folder(int libraryNo) const { return Root() + (libraryNo == 1 ? "/lib1/" : "/lib2/"); }
  static QString Name(int libraryNo) { return libraryNo == 1 ? "LibA" : "LibB"; }

  // A live key at version 1 with its record 0; more records as (record number, values).
  void AddLibKey(int libraryNo, int id, const QString &keyName, int typecode, int subclass,
                 const TValues &record0 = {}, const std::vector<std::pair<int, TValues>> &records = {}) {
    AddKey(Folder(libraryNo), Name(libraryNo), id, keyName, typecode, subclass, 1, keyName + " desc");
    AddData(Folder(libraryNo), Name(libraryNo), id, 1, 0, typecode, subclass, record0);
    for (const auto &[rec, values] : records)
      AddData(Folder(libraryNo), Name(libraryNo), id, 1, rec, typecode, subclass, values);
  }

  // A dialog of the class on the network's libraries (library 2 left out when not asked),
  // its keys loaded.
  template <class TForm> std::unique_ptr<TForm> LoadedForm(bool twoLibraries = true) {
    auto form = std::make_unique<TForm>();
    form->SetLibrary(1, Name(1), Folder(1));
    if (twoLibraries)
      form->SetLibrary(2, Name(2), Folder(2));
    form->LoadKeys();
    return form;
  }

  static QTreeView &Grid(const TFrm_LibKeySel &form) { return *form.findChild<QTreeView *>("LV_KeyGrid"); }
  static QTreeWidget &Tree(const TFrm_LibKeySel &form) { return *form.findChild<QTreeWidget *>("TV_Explorer"); }
  // The texts of one grid column, row by row.
  static QStringList Column(const TFrm_LibKeySel &form, int column = 0) {
    const QAbstractItemModel &model = *Grid(form).model();
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
      texts << model.index(r, column).data().toString();
    return texts;
  }
  static QStringList Captions(const TFrm_LibKeySel &form) {
    const QAbstractItemModel &model = *Grid(form).model();
    QStringList texts;
    for (int c = 0; c < model.columnCount(); ++c)
      texts << model.headerData(c, Qt::Horizontal).toString();
    return texts;
  }
  static void SelectRow(const TFrm_LibKeySel &form, int row) {
    Grid(form).setCurrentIndex(Grid(form).model()->index(row, 0));
  }
  // Chooses the key of the name in the selection dialog once it is shown modally; Cancel
  // when it does not list the key.
  static void ChooseWhenShown(const QString &keyName) {
    QTimer::singleShot(0, [keyName] {
      auto *form = qobject_cast<TFrm_LibKeySel *>(QApplication::activeModalWidget());
      ASSERT_TRUE(form);
      const int row = int(Column(*form).indexOf(keyName));
      if (row < 0) {
        form->findChild<QPushButton *>("But_Cancel")->click();
        return;
      }
      SelectRow(*form, row);
      form->findChild<QPushButton *>("But_OK")->click();
    });
  }
  static void ClickHeader(const TFrm_LibKeySel &form, int column) { emit Grid(form).header()->sectionClicked(column); }
  // The node texts of the tree, children indented by two blanks.
  static QStringList Nodes(const TFrm_LibKeySel &form) {
    QStringList texts;
    QTreeWidget &tree = Tree(form);
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
      texts << tree.topLevelItem(i)->text(0);
      for (int c = 0; c < tree.topLevelItem(i)->childCount(); ++c)
        texts << "  " + tree.topLevelItem(i)->child(c)->text(0);
    }
    return texts;
  }
  static QTreeWidgetItem *Node(const TFrm_LibKeySel &form, const QString &library, const QString &child = {}) {
    for (QTreeWidgetItem *item : Tree(form).findItems(library, Qt::MatchExactly)) {
      if (child.isEmpty())
        return item;
      for (int c = 0; c < item->childCount(); ++c)
        if (item->child(c)->text(0) == child)
          return item->child(c);
    }
    return nullptr;
  }
};
