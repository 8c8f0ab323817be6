// The data and results selection on the shipped sample, driven as a user drives it from the
// Results menu: nodes picked in the tree, items ticked in the grid, the buttons, OK and Cancel.

#include "studies/ResultTreeForm.h"

#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/core/ElementRecords.h"
#include "network/core/HotspotCollection.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <set>

namespace {

class ResultTreeFormTest : public SampleLoadFlowTest {
protected:
  // Opens the dialog from the Results menu and hands it to the user's steps; the steps end it.
  void UseDialog(const std::function<void(TResultTreeForm &)> &steps) {
    bool seen = false;
    TModalDialogAnswerer answer([&](QDialog &dialog) {
      if (auto *form = qobject_cast<TResultTreeForm *>(&dialog)) {
        seen = true;
        steps(*form);
      }
    });
    Main->RunCommand(QStringLiteral("m_6_1"));
    Settle();
    EXPECT_TRUE(seen) << BoxTexts(Boxes);
  }
  // Picks the node the captions lead to, from the top of the tree.
  static void Pick(TResultTreeForm &form, const QStringList &path) {
    QTreeWidgetItem *node = nullptr;
    for (const QString &caption : path) {
      QTreeWidgetItem *next = nullptr;
      const int count = node ? node->childCount() : form.ResultTreeView->topLevelItemCount();
      for (int i = 0; i < count && !next; ++i) {
        QTreeWidgetItem *child = node ? node->child(i) : form.ResultTreeView->topLevelItem(i);
        if (child->text(0) == caption)
          next = child;
      }
      ASSERT_NE(next, nullptr) << caption.toStdString();
      node = next;
    }
    form.ResultTreeView->setCurrentItem(node);
  }
  static void Click(QTableWidget &grid, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  }
  // The catalogue items of a study kind and element kind, counted from the catalogue's text.
  static int CatalogueItems(int studyKind, int elementKind) {
    QFile file(sourcepaths::MessagesTxt());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    int count = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
      const QList<QByteArray> f = line.split('\t');
      if (f.size() >= 4 && f[0] == "6" && f[1].toInt() == 13000 + studyKind && f[2].toInt() / 100 == elementKind &&
          f[2].toInt() > 0)
        ++count;
    }
    return count;
  }
  static std::set<int> ItemsOf(const TResultSelection &selection, int studyKind, int elementKind) {
    std::set<int> items;
    for (const TResultItem &item : selection.Items())
      if (item.StudyKind == studyKind && item.ElementKind == elementKind)
        items.insert(item.Item);
    return items;
  }
  QByteArray StoredSelection() {
    TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, SampleNet));
    vo.SetReadOnly(true);
    vo.Open();
    return vo.FieldByName(QStringLiteral("RES_SELECTION")).AsBytes() +
           vo.FieldByName(QStringLiteral("RECDATE")).AsString().toUtf8() +
           QByteArray::number(vo.FieldByName(QStringLiteral("REALVAL3")).AsFloat());
  }
  void DateStoredSelection(const QDate &date) {
    TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, SampleNet));
    vo.Open();
    vo.Edit();
    vo.FieldByName(QStringLiteral("RECDATE")).SetAsDate(date);
    vo.Post();
  }
  // The value a label line shows, symbol and units aside.
  static double Number(const QString &line) {
    return QRegularExpression("-?\\d+(\\.\\d+)?").match(line).captured(0).toDouble();
  }
  QStringList Label(TNetDiagWin &window, int typeCode, int seqNo) {
    const TElementHeaderRec *header = window.Headers().FindElement(typeCode, seqNo);
    return header && header->ResultTexts[0] ? *header->ResultTexts[0] : QStringList();
  }
};

TEST_F(ResultTreeFormTest, ItemsTickedRedrawTheLabelsOnOk) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  window->ClearChangeFlags();
  UseDialog([](TResultTreeForm &form) {
    Pick(form, {"Loadflow", "Busbars"});
    EXPECT_TRUE(form.Chk_ShowUnits->isVisibleTo(&form));
    EXPECT_EQ(form.DrawGrid1->columnCount(), 4);
    form.But_ClearAll->click();
    ASSERT_GE(form.DrawGrid1->rowCount(), 4);
    EXPECT_EQ(form.DrawGrid1->item(0, 1)->text(), "Description");
    Click(*form.DrawGrid1, 0); // the heading row ticks nothing
    Click(*form.DrawGrid1, 1); // per-unit voltage
    form.DrawGrid1->setCurrentCell(3, 1);
    QTest::keyClick(form.DrawGrid1, Qt::Key_Space); // the voltage angle
    EXPECT_EQ(ItemsOf(form.Selection(), stLoadflow, tcBusbar), (std::set<int>{1, 3}));
    Click(*form.DrawGrid1, 1); // and the per-unit voltage off again
    EXPECT_EQ(ItemsOf(form.Selection(), stLoadflow, tcBusbar), (std::set<int>{3}));
    QDir().mkpath(sourcepaths::RenderDir());
    EXPECT_TRUE(form.grab().save(QDir(sourcepaths::RenderDir()).filePath("ResultTreeForm.png")));
    form.OKButton->click();
  });
  // SUB-A LV shows its voltage angle alone, as the load flow stored it.
  const QStringList label = Label(*window, tcBusbar, 4);
  ASSERT_EQ(label.size(), 1);
  ASSERT_GT(std::abs(Real(tcBusbar, 4, 3)), 0.1);
  EXPECT_NEAR(Number(label[0]), Real(tcBusbar, 4, 3), 0.01) << label[0].toStdString();
  EXPECT_EQ(window->ChangeFlags() & 2, 2);
}

TEST_F(ResultTreeFormTest, DecimalPlacesAloneRedrawALoadFlow) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  // SUB-A LV: its per-unit voltage is no round number.
  SelectResultItems({{stLoadflow, tcBusbar, 1}});
  const double voltage = Real(tcBusbar, 4, 1);
  QStringList shown;
  for (const int places : {4, 1}) {
    SCOPED_TRACE(places);
    UseDialog([places](TResultTreeForm &form) {
      form.Ed_NumDecimalPlaces->setValue(places);
      form.OKButton->click();
    });
    const QStringList label = Label(*window, tcBusbar, 4);
    ASSERT_FALSE(label.isEmpty());
    const QRegularExpressionMatch m = QRegularExpression("(\\d+)(?:\\.(\\d+))?").match(label[0]);
    ASSERT_TRUE(m.hasMatch()) << label[0].toStdString();
    EXPECT_LE(m.captured(2).size(), places);
    EXPECT_NEAR(m.captured(0).toDouble(), voltage, 0.5 * std::pow(10.0, -places) + 1e-9);
    EXPECT_EQ(window->Network()->ViewingOptions->DecimalPlaces, places);
    shown << label[0];
  }
  EXPECT_NE(shown[0], shown[1]);
}

TEST_F(ResultTreeFormTest, OkWithoutChangeStoresButNeitherMarksNorRedisplays) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  window->ClearChangeFlags();
  DateStoredSelection(QDate(2001, 1, 1));
  window->Headers().FindElement(tcBusbar, 1)->ResultTexts[0] = QStringList{"as it was"};
  UseDialog([](TResultTreeForm &form) {
    Pick(form, {"Loadflow", "Busbars"});
    Click(*form.DrawGrid1, 1);
    Click(*form.DrawGrid1, 1);
    EXPECT_FALSE(form.OptionsChanged());
    form.OKButton->click();
  });
  TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, SampleNet));
  vo.SetReadOnly(true);
  vo.Open();
  EXPECT_EQ(vo.FieldByName(QStringLiteral("RECDATE")).AsDate(), QDate::currentDate());
  EXPECT_EQ(window->ChangeFlags(), 0);
  EXPECT_EQ(Label(*window, tcBusbar, 1), QStringList{"as it was"});
}

TEST_F(ResultTreeFormTest, CancelWritesNothing) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  window->ClearChangeFlags();
  const QByteArray before = StoredSelection();
  const TViewingOptions options = *window->Network()->ViewingOptions;
  UseDialog([](TResultTreeForm &form) {
    Pick(form, {"Loadflow"});
    form.But_SelectAll->click();
    form.Chk_ShowSymbol->toggle();
    form.Ed_NumDecimalPlaces->setValue(form.Ed_NumDecimalPlaces->value() == 5 ? 0 : 5);
    form.CancelButton->click();
  });
  EXPECT_EQ(StoredSelection(), before);
  EXPECT_EQ(window->Network()->ViewingOptions->IncludeSymbols, options.IncludeSymbols);
  EXPECT_EQ(window->Network()->ViewingOptions->DecimalPlaces, options.DecimalPlaces);
  EXPECT_EQ(window->ChangeFlags(), 0);
}

TEST_F(ResultTreeFormTest, SelectAllAndDefaultsActOnTheNodeAndEveryLeafBelowIt) {
  ASSERT_NE(StartWithSample(), nullptr);
  const int loadflowKinds[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 14, 15};
  UseDialog([&](TResultTreeForm &form) {
    const TResultSelection stored = form.Selection();
    Pick(form, {"Loadflow"});
    form.But_SelectAll->click();
    for (const int kind : loadflowKinds) {
      SCOPED_TRACE(kind);
      std::set<int> all;
      for (int item = 1; item <= CatalogueItems(stLoadflow, kind); ++item)
        all.insert(item);
      EXPECT_FALSE(all.empty());
      EXPECT_EQ(ItemsOf(form.Selection(), stLoadflow, kind), all);
    }
    EXPECT_EQ(ItemsOf(form.Selection(), stFault, tcBusbar), ItemsOf(stored, stFault, tcBusbar));

    // Defaults on the cables alone: the busbars keep every item.
    Pick(form, {"Loadflow", "Cables"});
    form.But_Defaults->click();
    TResultSelection defaults;
    defaults.ResetKindToDefaults(stLoadflow, tcCable);
    EXPECT_EQ(ItemsOf(form.Selection(), stLoadflow, tcCable), ItemsOf(defaults, stLoadflow, tcCable));
    EXPECT_LT(ItemsOf(form.Selection(), stLoadflow, tcCable).size(), size_t(CatalogueItems(stLoadflow, tcCable)));
    EXPECT_EQ(ItemsOf(form.Selection(), stLoadflow, tcBusbar).size(), size_t(CatalogueItems(stLoadflow, tcBusbar)));

    // A group node has no grid of its own.
    Pick(form, {"Fault", "Busbars"});
    EXPECT_EQ(form.DrawGrid1->rowCount(), 0);
    form.CancelButton->click();
  });
}

TEST_F(ResultTreeFormTest, CircuitBreakersListTheirItemsThenTheSwitchFields) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  QFile shipped(sourcepaths::MessagesTxt());
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  // The breakers' own items give way to ones that show a cut symbol and the list's end.
  QByteArray catalogue;
  for (const QByteArray &line : shipped.readAll().split('\n'))
    if (!line.contains("\t13000\t141"))
      catalogue += line + '\n';
  WriteTestCatalogue(Root(), catalogue +
                                 "\n6\t13000\t14101\tRated current\n60\t13000\t14101\tIn\n600\t13000\t14101\tA\n"
                                 "6\t13000\t14102\tBreaking capacity\n60\t13000\t14102\tIcu and more\n"
                                 "600\t13000\t14102\tkA\n6\t13000\t14103\tUndefined\n6\t13000\t14104\tLater\n");
  TUserDefinedField field;
  field.Typecode = tcSwitch;
  field.Caption = "Test date";
  field.Symbol = "TD";
  field.FieldType = ftUdfString;
  field.MaxChars = 10;
  field.TabOrder = window->Network()->UserDefinedFields->NextTabOrder(tcSwitch);
  window->Network()->UserDefinedFields->AddField(field);
  const int number = window->Network()->UserDefinedFields->GetFieldsOfType(tcSwitch).GetItem(0)->Number();
  UseDialog([&](TResultTreeForm &form) {
    Pick(form, {"Element Data", "Switches", "Circuit Breakers"});
    EXPECT_FALSE(form.Chk_ShowUnits->isVisibleTo(&form));
    EXPECT_EQ(form.DrawGrid1->columnCount(), 3);
    const auto &rows = form.Rows();
    ASSERT_EQ(rows.size(), 3u);
    // A symbol too long for its column is left out; the list ends at "Undefined".
    EXPECT_EQ((std::vector<QString>{rows[0].Description, rows[0].Symbol, rows[0].Units}),
              (std::vector<QString>{"Rated current", "In", "A"}));
    EXPECT_EQ((std::vector<QString>{rows[1].Description, rows[1].Symbol, rows[1].Units}),
              (std::vector<QString>{"Breaking capacity", "", "kA"}));
    EXPECT_EQ(rows[2].Description, "Test date");
    EXPECT_EQ(rows[2].Symbol, "TD");
    EXPECT_EQ(rows[2].Item, 500 + number);
    form.But_SelectAll->click();
    EXPECT_EQ(ItemsOf(form.Selection(), stElementData, 141), (std::set<int>{1, 2, 3, 4, 500 + number}));
    form.CancelButton->click();
  });
}

TEST_F(ResultTreeFormTest, TheMakeAndBreakAnalyserIsListedOnlyWhereOffered) {
  ASSERT_NE(StartWithSample(), nullptr);
  for (const bool offered : {false, true}) {
    Main->MakeAndBreakEnabled = offered;
    UseDialog([offered](TResultTreeForm &form) {
      QStringList studies;
      for (int i = 0; i < form.ResultTreeView->topLevelItemCount(); ++i)
        studies << form.ResultTreeView->topLevelItem(i)->text(0);
      EXPECT_EQ(studies.contains("Make and Break Duty Analyser"), offered);
      EXPECT_EQ(studies.first(), "Element Data");
      form.CancelButton->click();
    });
  }
}

} // namespace
