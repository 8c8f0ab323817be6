#include "components/calvisk/CalcWindow.h"
#include "components/calvisk/CalcWindowRun.h"
#include "components/calvisk/Calvisk.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <QLabel>
#include <QAbstractItemModel>
#include <QListView>
#include <QScrollBar>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class CalviskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a window never shown, as in a new process.
        TCalcWindow::Instance().Reset();
    }

    template <typename T>
    T *Part(const char *name)
    {
        QWidget *window = TCalcWindow::Instance().Widget();
        return window ? window->findChild<T *>(name) : nullptr;
    }

    static int Status()
    {
        int status = -1;
        CalcWindowStatus(&status);
        return status;
    }
};

// A run as a study makes it: open, caption, progress, messages, then the two end calls.
TEST_F(CalviskTest, StudyRunShowsProgressAndMessagesAndStaysUpAfterwards)
{
    const int steps = 17;
    const int position = 5;
    const unsigned char enabled = 1;
    ShowCalcWindow();
    FormCaption("Fault Study on Network: Sub\xE9 A");
    ShowProgressBar(&steps, "Checking fault capability");
    MoveProgressBar(&position);
    PutMessage("INFORMATION - first");
    PutMessage("second");

    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(TCalcWindow::Instance().Widget()->windowTitle(), QString::fromUtf8("Fault Study on Network: Subé A"));
    ASSERT_TRUE(Part<QProgressBar>("ProgressBar"));
    EXPECT_FALSE(Part<QProgressBar>("ProgressBar")->isHidden());
    EXPECT_EQ(Part<QProgressBar>("ProgressBar")->maximum(), 17);
    EXPECT_EQ(Part<QProgressBar>("ProgressBar")->value(), 5);
    EXPECT_EQ(Part<QLabel>("Label_Progress")->text(), "Checking fault capability");
    EXPECT_EQ(Part<QListView>("List_Messages")->model()->rowCount(), 2);
    EXPECT_FALSE(Part<QPushButton>("But_Close")->isEnabled());

    HideProgressBar();
    EnableCloseButton(&enabled);
    EXPECT_TRUE(Part<QProgressBar>("ProgressBar")->isHidden());
    EXPECT_TRUE(Part<QPushButton>("But_Close")->isEnabled());
    EXPECT_EQ(Status(), 0) << "the window stays up until the user closes it";
    EXPECT_FALSE(TCalcWindow::Instance().Widget()->windowFlags() & Qt::WindowStaysOnTopHint)
        << "the diagram with its results may come over the window";

    const QStringList expected = {"ShowCalcWindow", QString::fromUtf8("FormCaption: Fault Study on Network: Subé A"),
                                  "ShowProgressBar: 17 Checking fault capability", "MoveProgressBar: 5",
                                  "PutMessage: INFORMATION - first", "PutMessage: second", "CalcWindowStatus",
                                  "HideProgressBar", "EnableCloseButton: 1", "CalcWindowStatus"};
    EXPECT_EQ(TCalcWindow::Instance().CallLog(), expected);
}

// A run moves the bar once per element; the bar shows each per cent of the way and its end,
// painted as often as that, not once per element.
TEST_F(CalviskTest, ABarOfManyStepsIsPaintedByThePerCent)
{
    struct TPaintCount : QObject {
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            Paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    const int steps = 20000;
    ShowCalcWindow();
    ShowProgressBar(&steps, "Loading data...");
    QApplication::processEvents();
    QProgressBar *bar = Part<QProgressBar>("ProgressBar");
    ASSERT_TRUE(bar);
    bar->installEventFilter(&counter);
    for (int position = 1; position <= steps; ++position) {
        MoveProgressBar(&position);
        ASSERT_LT(position - bar->value(), steps / 100) << position;
    }
    EXPECT_EQ(bar->value(), steps);
    EXPECT_GT(counter.Paints, 0);
    EXPECT_LE(counter.Paints, 101);
}

// The log of a long-running program holds the latest run, not every run it ever made.
TEST_F(CalviskTest, EachRunStartsTheCallLogAfresh)
{
    const int position = 3;
    for (const char *caption : {"First run", "Second run"}) {
        ShowCalcWindow();
        FormCaption(caption);
        MoveProgressBar(&position);
    }
    EXPECT_EQ(TCalcWindow::Instance().CallLog(),
              (QStringList{"ShowCalcWindow", "FormCaption: Second run", "MoveProgressBar: 3"}));
}

TEST_F(CalviskTest, UserClosesOnlyOnceTheRunHasEnabledTheButton)
{
    ShowCalcWindow();
    TCalcWindow::Instance().Widget()->close();
    EXPECT_EQ(Status(), 0) << "a running study keeps its window";

    const unsigned char enabled = 1;
    EnableCloseButton(&enabled);
    Part<QPushButton>("But_Close")->click();
    EXPECT_EQ(Status(), 1);

    ShowCalcWindow();
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Part<QListView>("List_Messages")->model()->rowCount(), 0) << "a new run starts empty";
    EXPECT_FALSE(Part<QPushButton>("But_Close")->isEnabled());
}

TEST_F(CalviskTest, PositionRoundTripsBeforeAndAfterTheWindowExists)
{
    SetWindowPosition(40, 60, 500, 300);
    int left = 0, top = 0, width = 0, height = 0;
    GetWindowPosition(&left, &top, &width, &height);
    EXPECT_EQ(QRect(left, top, width, height), QRect(40, 60, 500, 300));

    ShowCalcWindow();
    SetWindowPosition(70, 80, 520, 310);
    CloseCalcWindow();
    GetWindowPosition(&left, &top, &width, &height);
    EXPECT_EQ(QRect(left, top, width, height), QRect(70, 80, 520, 310));
    EXPECT_EQ(Status(), 1);
}

TEST_F(CalviskTest, NullArgumentsAndOutOfRangeValuesAreHarmless)
{
    const int steps = 10;
    const int beyond = 25;
    ShowCalcWindow();
    FormCaption(nullptr);
    PutMessage(nullptr);
    ShowProgressBar(nullptr, nullptr);
    MoveProgressBar(nullptr);
    EnableCloseButton(nullptr);
    CalcWindowStatus(nullptr);
    GetWindowPosition(nullptr, nullptr, nullptr, nullptr);
    ShowProgressBar(&steps, "x");
    MoveProgressBar(&beyond);
    EXPECT_EQ(Part<QProgressBar>("ProgressBar")->value(), 10);
    SetWindowPosition(0, 0, -5, 0);
    EXPECT_GT(TCalcWindow::Instance().Position().width(), 0) << "an empty rectangle is not a position";
}

} // namespace

// Never placed before, the window opens in the bottom right corner of the screen with its
// frame inside the screen, not reaching below it by the frame the window manager adds.
TEST_F(CalviskTest, FirstShownWindowLiesInsideTheScreenFrameAndAll)
{
    ShowCalcWindow();
    QApplication::processEvents();
    QWidget *window = TCalcWindow::Instance().Widget();
    ASSERT_TRUE(window && window->windowHandle());
    const QRect frame = window->windowHandle()->frameGeometry();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_GT(frame.size().height(), window->height()) << "the platform frames its windows";
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.right(), screen.right());
    EXPECT_EQ(frame.bottom(), screen.bottom());
}

TEST_F(CalviskTest, EscapeClosesTheWindowOnceTheRunAllowsIt)
{
    const unsigned char enabled = 1;
    ShowCalcWindow();
    QWidget *window = TCalcWindow::Instance().Widget();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_EQ(Status(), 0) << "a running study keeps its window";
    EnableCloseButton(&enabled);
    QApplication::sendEvent(window, &escape);
    EXPECT_EQ(Status(), 1);
}

// A message longer than the list is wide is read whole by scrolling sideways, never cut short
// with an ellipsis, whether it comes first, among short ones or after the list was shown.
TEST_F(CalviskTest, ALongMessageIsShownWholeNotCutShort)
{
    const QString longText = "Powers: a branch end, winding, shunt or induction machine states what it takes from its "
                             "busbar; a generator or infeed what it gives, so the sums balance at every busbar";
    for (int longAt : {0, 1, 3}) {
        SCOPED_TRACE(longAt);
        ShowCalcWindow();
        QListView *list = Part<QListView>("List_Messages");
        ASSERT_TRUE(list);
        list->parentWidget()->resize(480, 320);
        for (int i = 0; i < 4; ++i) {
            PutMessage(i == longAt ? longText.toLatin1().constData() : "Load flow");
            QApplication::processEvents();
        }
        const QModelIndex index = list->model()->index(longAt, 0);
        ASSERT_EQ(index.data().toString(), longText);
        EXPECT_GE(list->visualRect(index).width(), list->fontMetrics().horizontalAdvance(longText))
            << "the row is as wide as its text";
        EXPECT_GT(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways to the rest";
        CloseCalcWindow();
    }
}

// A failing run lists one form of message many times with other numbers: each is shown whole,
// the one with the most figures deciding the width, wherever it comes.
TEST_F(CalviskTest, MessagesOfOneFormWithOtherNumbersAreEachShownWhole)
{
    const std::vector<QByteArray> texts = {"ERROR - Element Busbar 1 is not connected to a source",
                                           "ERROR - Element Busbar 88 is not connected to a source",
                                           "ERROR - Element Busbar 1234567 is not connected to a source",
                                           "ERROR - Element Busbar 99 is not connected to a source",
                                           "ERROR - Element Busbar 1 is not connected to source 4444444444"};
    ShowCalcWindow();
    QListView *list = Part<QListView>("List_Messages");
    ASSERT_TRUE(list);
    for (const QByteArray &text : texts)
        PutMessage(text.constData());
    QApplication::processEvents();
    ASSERT_EQ(list->model()->rowCount(), int(texts.size()));
    for (int row = 0; row < int(texts.size()); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        EXPECT_GE(list->visualRect(index).width(), list->fontMetrics().horizontalAdvance(index.data().toString()))
            << texts[size_t(row)].constData();
    }
    CloseCalcWindow();
}

// A run holds the window from showing it: one that stops with an error, part way through its
// steps, still leaves the bar hidden and the window closable.
TEST_F(CalviskTest, ARunEndingInAnExceptionLeavesTheBarHiddenAndTheCloseButtonEnabled)
{
    const int steps = 4;
    const int position = 2;
    try {
        const TCalcWindowRun run;
        ShowProgressBar(&steps, "Loading devices");
        MoveProgressBar(&position);
        throw std::runtime_error("the engine refused a record");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(TCalcWindow::Instance().CallLog(),
              (QStringList{"ShowCalcWindow", "ShowProgressBar: 4 Loading devices", "MoveProgressBar: 2",
                           "HideProgressBar", "EnableCloseButton: 1"}));
    EXPECT_TRUE(Part<QProgressBar>("ProgressBar")->isHidden());
    EXPECT_TRUE(Part<QPushButton>("But_Close")->isEnabled());
    CloseCalcWindow();
}
