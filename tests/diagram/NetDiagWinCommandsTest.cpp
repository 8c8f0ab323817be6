#include "diagram/NetDiagWin.h"

#include "components/qvGrid.h"
#include "diagram/ElementClipboard.h"
#include "diagram/FrameOps.h"
#include "diagram/Frm_BusbarThickness.h"
#include "diagram/NameSearchForm.h"
#include "network/Busbar.h"
#include "network/forms/BusbarResize.h"
#include "network/core/ClipboardFormats.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/MasterNetworkTable.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

using TItemKey = std::pair<int32_t, int32_t>;

// The fixture network in its window, reached through the main window's Edit menu as a person
// would: the menu opens (its rules enable the items), then the item is clicked.
class NetDiagWinCommandsTest : public ListedDiagramWindowTest {
protected:
  void EditMenu(const char *item, const char *subMenu = nullptr) {
    for (const char *menu : {"m_3_0", subMenu})
      if (menu)
        emit Main->findChild<QMenu *>(QLatin1String(menu))->aboutToShow();
    Main->Command(QLatin1String(item))->trigger();
  }
  // Selects machine 1; the mouse then leaves over the background on its way to the menu.
  void SelectMachine(TNetDiagWin &window) {
    Main->SetActiveDiagramWindow(&window);
    window.HitTest({310, 210});
    window.SelectElement(true);
    window.HitTest({20, 20});
    ASSERT_EQ(window.HitItem(), nullptr);
  }
  static QByteArray OnClipboard(const char *format) {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QLatin1String(format)) : QByteArray();
  }
  // The element on the clipboard; (0, 0) for none.
  static TItemKey ElementOnClipboard() {
    TSingleElementClip clip;
    if (!clip.FromBytes(OnClipboard(CF_KAVRO_SECF)))
      return {0, 0};
    return {clip.Typecode, clip.SeqNo};
  }
  // Answers the modal form that the next command opens.
  template <class TForm> void AnswerForm(std::function<void(TForm &)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
      if (auto *form = dynamic_cast<TForm *>(QApplication::activeModalWidget()))
        answer(*form);
    });
  }

};

TEST_F(NetDiagWinCommandsTest, AnElementCopiedInOneWindowIsPastedInAnotherThroughTheEditMenu) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  SelectMachine(*Window);
  Main->PasteTimerTimer();
  EXPECT_FALSE(Main->Command("SBut_Paste")->isEnabled()) << "nothing of ours on the clipboard yet";
  EditMenu("m_3_12");
  EXPECT_EQ(ElementOnClipboard(), TItemKey(tcInductionMachine, 1));

  Main->SetActiveDiagramWindow(second);
  Main->PasteTimerTimer();
  EXPECT_TRUE(Main->Command("SBut_Paste")->isEnabled());
  EditMenu("m_3_9");
  EXPECT_EQ(second->Mode(), TNetDiagWin::ModeAdd);
  EXPECT_TRUE(second->Pasting());
  ASSERT_NE(second->AddEntries(), nullptr);
  EXPECT_EQ(second->AddEntries()->GetItem(0)->Typecode, tcInductionMachine);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

// With a frame placed, Copy takes the block inside it instead of an element.
TEST_F(NetDiagWinCommandsTest, CopyWithAFramePlacedCopiesTheBlock) {
  Main->SetActiveDiagramWindow(Window);
  Window->CreateFrameOps();
  Window->SetMode(TNetDiagWin::ModeBlock);
  Window->FrameOps()->SetFrame(50, 50, 400, 300);
  Window->FrameOps()->SetPlaced();
  Boxes.QueueAnswer(mbYes);
  EditMenu("m_3_12");
  TDiagramBlockClip block;
  ASSERT_TRUE(block.FromBytes(OnClipboard(CF_KAVRO_BLCF)));
  for (const TItemKey key : {TItemKey(tcBusbar, 1), TItemKey(tcInductionMachine, 1)})
    EXPECT_NE(std::find(block.Entries.begin(), block.Entries.end(), key), block.Entries.end()) << key.first;
  EXPECT_EQ(ElementOnClipboard(), TItemKey(0, 0));
  EXPECT_EQ(Window->FrameOps(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

// Cut and Delete take the selected element once it is confirmed; only Cut leaves it on the
// clipboard.
TEST_F(NetDiagWinCommandsTest, CutAndDeleteRemoveTheSelectedElement) {
  struct {
    const char *Item;
    TMessageButton Answer;
    TItemKey OnClipboard;
    bool Removed;
  } const cases[] = {
      {"m_3_13", mbNo, {0, 0}, false},
      {"m_3_11", mbNo, {0, 0}, false},
      {"m_3_11", mbYes, {tcInductionMachine, 1}, true},
  };
  for (const auto &c : cases) {
    QGuiApplication::clipboard()->clear();
    Boxes.Clear();
    Boxes.QueueAnswer(c.Answer);
    SelectMachine(*Window);
    EditMenu(c.Item);
    EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcInductionMachine, 1) == nullptr, c.Removed) << c.Item;
    EXPECT_EQ(ElementOnClipboard(), c.OnClipboard) << c.Item;
    EXPECT_EQ(Boxes.Texts().size(), 1u) << c.Item;
  }
}

// Network Properties, the background's Network item and a double click on the background all
// open the network's data-entry dialog; the captions follow a renaming.
TEST_F(NetDiagWinCommandsTest, NetworkPropertiesOpenTheDataEntryDialog) {
  Main->SetActiveDiagramWindow(Window);
  EditMenu("m_3_7");
  EXPECT_EQ(Boxes.Texts(),
            std::vector<QString>{"The network properties dialog is not available in this version of KAVRO."});
  int opened = 0;
  DiagramWindowHooks().EditNetworkProperties = [&](TNetDiagWin &window) {
    ++opened;
    window.Network()->NetworkName = QStringLiteral("Renamed");
  };
  EditMenu("m_3_7");
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(Window->windowTitle().contains("Renamed")) << Window->windowTitle().toStdString();
  Window->HitTest({20, 20});
  Window->FormDblClick({20, 20});
  EXPECT_EQ(opened, 2);
}

// Find > Element opens the name search: typing narrows the list, and the row selected is
// brought into view and flashes. Asking again while it is open brings the same search forward.
TEST_F(NetDiagWinCommandsTest, FindElementBringsTheElementTypedIntoView) {
  NameSearchState() = {};
  Main->SetActiveDiagramWindow(Window);
  EditMenu("m_3_61", "m_3_6");
  TNameSearchForm *search = RunningNameSearch();
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  search->Ed_SearchItem->setText("b");
  EXPECT_EQ(search->Model().rowCount(), 2);
  search->Ed_SearchItem->setText("bb2");
  ASSERT_EQ(search->Model().rowCount(), 1);
  search->LV_Element->selectionModel()->select(search->Model().index(0, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(TItemKey(Window->FocusedTypeCode(), Window->FocusedSeqNo()), TItemKey(tcBusbar, 2));
  // Busbar 2 lies at (1400, 1100), far outside the 400 by 300 window until it is found.
  EXPECT_TRUE(QRect(Window->ScrollOrigin(), Window->ClientSize()).contains(QPoint(1400, 1100)));
  EXPECT_TRUE(Window->Flashing());
  EditMenu("m_3_61", "m_3_6");
  EXPECT_EQ(RunningNameSearch(), search);
  search->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(RunningNameSearch(), nullptr);
  NameSearchState() = {};
}

// Bus thickness gives every busbar of the network the thickness chosen on OK; Cancel changes
// nothing.
TEST_F(NetDiagWinCommandsTest, BusThicknessGoesToEveryBusbarOnOK) {
  UseHandlers({{tcBusbar, Make<TBusbar>()}});
  Main->SetActiveDiagramWindow(Window);
  const auto thickness = [this](int32_t seqNo) { return Window->Network()->DrawRecords->FindElement(tcBusbar, seqNo)->Height; };
  ASSERT_EQ(thickness(1), 6);
  struct {
    int Chosen;
    bool OK;
    int Expected;
  } const cases[] = {{12, false, 6}, {12, true, 12}};
  for (const auto &c : cases) {
    QString sizeLabel;
    AnswerForm<TFrm_BusbarThickness>([&](TFrm_BusbarThickness &form) {
      sizeLabel = form.Lab_Size->text();
      form.BusbarSize->SetThickness(c.Chosen);
      (c.OK ? form.OKButton : form.CancelButton)->click();
    });
    EditMenu("m_3_1");
    EXPECT_EQ(sizeLabel, "(4 pixels)");
    EXPECT_EQ(thickness(1), c.Expected) << c.OK;
    EXPECT_EQ(thickness(2), c.Expected) << c.OK;
    EXPECT_EQ((Window->ChangeFlags() & ChangeFlagGraphics) != 0, c.OK);
  }
}

// The frame's Adjust Busbar Thickness: No goes back to the frame, OK thickens the busbars
// inside it and ends the block operation.
TEST_F(NetDiagWinCommandsTest, TheFramesBusbarThicknessKeepsTheFrameOnNo) {
  UseHandlers({{tcBusbar, Make<TBusbar>()}});
  Window->CreateFrameOps();
  Window->SetMode(TNetDiagWin::ModeBlock);
  TFrameOps &ops = *Window->FrameOps();
  ops.SetFrame(50, 50, 400, 300);
  ops.SetPlaced();
  AnswerForm<TFrm_BusbarThicknessFrameOp>([](TFrm_BusbarThicknessFrameOp &form) { form.But_No->click(); });
  ops.BusbarThicknessFrameClick();
  ASSERT_EQ(Window->FrameOps(), &ops);
  AnswerForm<TFrm_BusbarThicknessFrameOp>([](TFrm_BusbarThicknessFrameOp &form) {
    form.BusbarSize->SetThickness(10);
    form.OKButton->click();
  });
  ops.BusbarThicknessFrameClick();
  EXPECT_EQ(Window->FrameOps(), nullptr);
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusbar, 1)->Height, 10);
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusbar, 2)->Height, 6) << "outside the frame";
}

} // namespace
