#include "components/calvisk/CalcWindow.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The messages of a run: a failing run lists hundreds of thousands, so they are texts in a
// model that the list view draws only where it is on screen, not an item widget per line.
class TCalcMessages : public QAbstractListModel
{
public:
    explicit TCalcMessages(QListView *view)
        : QAbstractListModel(view)
        , FView(view)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(FTexts.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(FTexts.size()) || role != Qt::DisplayRole)
            return {};
        return FTexts[size_t(index.row())];
    }

    void Append(const QString &text)
    {
        const int row = int(FTexts.size());
        beginInsertRows({}, row, row);
        FTexts.push_back(text);
        endInsertRows();
        const int width = Width(text);
        if (width > FWidest) {
            FWidest = width;
            FWidestRow = row;
            FWider = true;
        }
    }

    // The list draws every row at the size of its first; the widest message decides the width.
    int WidestRow() const { return FWidestRow; }

    // Whether a message wider than all before came since the last call.
    bool TakeWider() { return std::exchange(FWider, false); }

    void Clear()
    {
        beginResetModel();
        FTexts.clear();
        FWidths.clear();
        FWidest = 0;
        FWidestRow = 0;
        FWider = false;
        endResetModel();
    }

private:
    // A failing run lists a few forms of message over and over with other numbers ("Busbar 12
    // is not connected..."), and shaping each to measure it would cost more than all else
    // the window does. The figures of a font are as wide as one another (tabular figures, as
    // fonts set them for columns of numbers), so a message is as wide as its form with every
    // figure a zero, and each form is measured once. A font whose figures differ in width has
    // every message measured.
    int Width(const QString &text)
    {
        const QFont font = FView->font();
        if (!FWidthsFontKnown || font != FWidthsFont) {
            FWidthsFont = font;
            FWidthsFontKnown = true;
            FWidths.clear();
            const QFontMetrics metrics(font);
            FTabularFigures = true;
            for (char figure = '1'; figure <= '9'; ++figure)
                FTabularFigures = FTabularFigures && metrics.horizontalAdvance(QChar(figure)) == metrics.horizontalAdvance(QChar('0'));
        }
        if (!FTabularFigures)
            return FView->fontMetrics().horizontalAdvance(text);
        QString form = text;
        for (QChar &c : form)
            if (c >= QChar('1') && c <= QChar('9'))
                c = QChar('0');
        const auto known = FWidths.constFind(form);
        if (known != FWidths.cend())
            return *known;
        // Bounded: a run whose every message has a form of its own measures each once.
        if (FWidths.size() >= MaxMeasuredForms)
            FWidths.clear();
        const int width = FView->fontMetrics().horizontalAdvance(form);
        FWidths.insert(form, width);
        return width;
    }

    static constexpr qsizetype MaxMeasuredForms = 4096;

    QListView *FView;
    QHash<QString, int> FWidths;
    QFont FWidthsFont;
    bool FWidthsFontKnown = false;
    bool FTabularFigures = true;
    std::vector<QString> FTexts;
    int FWidest = 0;
    int FWidestRow = 0;
    bool FWider = false;
};

// Rows as wide as the widest message, so a long one is read whole by scrolling sideways
// rather than cut short with an ellipsis. The list asks the size of its first row only.
class TCalcMessageDelegate : public QStyledItemDelegate
{
public:
    TCalcMessageDelegate(TCalcMessages *messages, QObject *parent)
        : QStyledItemDelegate(parent)
        , FMessages(messages)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int widest = FMessages->WidestRow();
        if (index.row() == widest || widest >= FMessages->rowCount())
            return QStyledItemDelegate::sizeHint(option, index);
        return QStyledItemDelegate::sizeHint(option, FMessages->index(widest, 0));
    }

private:
    TCalcMessages *FMessages;
};

// How long the list may go without showing the newest message while a run keeps adding them.
constexpr int MessagePaintIntervalMs = 40;

// In the bottom right corner, clear of the diagram's summary box at its bottom left, of the
// overview at its top right and of the element bar at its left.
QPoint DefaultCalcWindowPlace(const QRect &window, const QRect &workArea)
{
    return {std::max(workArea.left(), workArea.left() + workArea.width() - window.width()),
            std::max(workArea.top(), workArea.top() + workArea.height() - window.height())};
}

} // namespace

// A study runs its engine on the user-interface thread, so the window gets no chance to
// paint between calls: each change repaints the control it touched at once. The message list
// is the exception: a run may add a message per element, so it is brought to its last line
// and repainted at most every few frames, and once more when the run gives the events back.
// The window comes to the front when a run starts, and may then go behind the diagram whose
// results the user reads.
class TCalcWindow::TWindow : public QWidget
{
public:
    TWindow()
        : QWidget(nullptr, Qt::Window)
    {
        setObjectName("CalcWindow");
        FProgressText = new QLabel(this);
        FProgressText->setObjectName("Label_Progress");
        FProgress = new QProgressBar(this);
        FProgress->setObjectName("ProgressBar");
        FMessages = new QListView(this);
        FMessages->setObjectName("List_Messages");
        FMessages->setUniformItemSizes(true);
        FMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FMessageTexts = new TCalcMessages(FMessages);
        FMessages->setModel(FMessageTexts);
        FMessages->setItemDelegate(new TCalcMessageDelegate(FMessageTexts, FMessages));
        FShowLastMessage.setSingleShot(true);
        QObject::connect(&FShowLastMessage, &QTimer::timeout, this, [this] { ShowLastMessage(false); });
        FClose = new QPushButton(QStringLiteral("Close"), this);
        FClose->setObjectName("But_Close");
        FClose->setEnabled(false);
        QObject::connect(FClose, &QPushButton::clicked, this, [this] { hide(); });

        auto *layout = new QVBoxLayout(this);
        layout->addWidget(FProgressText);
        layout->addWidget(FProgress);
        layout->addWidget(FMessages, 1);
        layout->addWidget(FClose, 0, Qt::AlignRight);
        HideProgress();
        resize(480, 320);
    }

    void ShowProgress(int maximum, const QString &text)
    {
        FProgressText->setText(text);
        FProgress->setRange(0, qMax(0, maximum));
        FProgress->setValue(0);
        FProgressText->show();
        FProgress->show();
        repaint();
        FSinceProgressPaint.start();
    }

    // A run moves the bar once per element. A move of less than a per cent of the bar (the
    // step of the percentage it shows) waits for the next; a per cent reached sooner than the
    // messages' paint interval after the last painted one is taken without painting (the
    // next paint shows it), so a fast run paints the bar a few times, not a hundred. Its ends
    // are always painted.
    void MoveProgress(int position)
    {
        const int lowest = FProgress->minimum(), highest = FProgress->maximum();
        const int value = qBound(lowest, position, highest);
        const qint64 moved = qAbs(qint64(value) - FProgress->value());
        const bool end = value == lowest || value == highest;
        if (!end && moved * 100 < qint64(highest) - lowest)
            return;
        if (end || !FSinceProgressPaint.isValid() || FSinceProgressPaint.elapsed() >= MessagePaintIntervalMs) {
            FProgress->setValue(value);
            FSinceProgressPaint.start();
            return;
        }
        FProgress->setUpdatesEnabled(false);
        FProgress->setValue(value);
        FProgress->setUpdatesEnabled(true);
    }

    void HideProgress()
    {
        FProgressText->hide();
        FProgress->hide();
    }

    void AddMessage(const QString &text)
    {
        FMessageTexts->Append(text);
        if (!FSinceMessagePaint.isValid() || FSinceMessagePaint.elapsed() >= MessagePaintIntervalMs)
            ShowLastMessage(true);
        else if (!FShowLastMessage.isActive())
            FShowLastMessage.start(0);
    }

    void ClearMessages()
    {
        FShowLastMessage.stop();
        FSinceMessagePaint.invalidate();
        FMessageTexts->Clear();
    }

    void EnableClose(bool enabled) { FClose->setEnabled(enabled); }

    // A window never placed before goes to the bottom right corner of the screen it is on,
    // frame and all. The window manager frames a window only once it is shown, so the place
    // is taken after the show and once more when the window is first painted on the screen,
    // by which time its frame is known.
    void PlaceWhenShown(bool place) { FPlaceWhenPainted = place; }
    bool PlacePending() const { return FPlaceWhenPainted; }

    void PlaceOnScreen()
    {
        const QScreen *screen = this->screen();
        if (!screen)
            return;
        const QRect frame = windowHandle() ? windowHandle()->frameGeometry() : frameGeometry();
        const QPoint place = DefaultCalcWindowPlace(frame, screen->availableGeometry());
        if (place != frame.topLeft())
            move(place);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Paint && FPlaceWhenPainted && windowHandle() && windowHandle()->isExposed()) {
            FPlaceWhenPainted = false;
            PlaceOnScreen();
        }
        return QWidget::event(event);
    }

    // Escape does what the close button does, once the run allows it.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (FClose->isEnabled())
                hide();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // While a study still runs, the engine is talking to the window: the user may close it
    // only once the study has enabled the close button.
    void closeEvent(QCloseEvent *event) override
    {
        if (FClose->isEnabled())
            event->accept();
        else
            event->ignore();
    }

private:
    void ShowLastMessage(bool now)
    {
        if (FMessageTexts->TakeWider())
            FMessages->doItemsLayout();
        FMessages->scrollToBottom();
        if (now)
            FMessages->repaint();
        else
            FMessages->viewport()->update();
        FSinceMessagePaint.start();
    }

    QLabel *FProgressText;
    QProgressBar *FProgress;
    QListView *FMessages;
    TCalcMessages *FMessageTexts;
    QPushButton *FClose;
    QTimer FShowLastMessage;
    QElapsedTimer FSinceMessagePaint;
    QElapsedTimer FSinceProgressPaint;
    bool FPlaceWhenPainted = false;
};

TCalcWindow &TCalcWindow::Instance()
{
    static TCalcWindow window;
    return window;
}

QWidget *TCalcWindow::Widget() const
{
    return FWindow;
}

void TCalcWindow::EnsureWidget()
{
    if (FWindow)
        return;
    FWindow = new TWindow;
    if (FPosition.isValid())
        FWindow->setGeometry(FPosition);
    else
        FWindow->PlaceWhenShown(true);
    // The window belongs to the process, not to a form: it goes when the application does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, FWindow, [this] {
        delete FWindow;
        FWindow = nullptr;
    });
}

void TCalcWindow::Show()
{
    EnsureWidget();
    // A new run starts from an empty window that the user cannot close.
    FWindow->ClearMessages();
    FWindow->HideProgress();
    FWindow->EnableClose(false);
    FWindow->show();
    if (FWindow->PlacePending())
        FWindow->PlaceOnScreen();
    FWindow->raise();
    FWindow->repaint();
}

void TCalcWindow::SetCaption(const QString &caption)
{
    EnsureWidget();
    FWindow->setWindowTitle(caption);
}

void TCalcWindow::ShowProgress(int maximum, const QString &text)
{
    EnsureWidget();
    FWindow->ShowProgress(maximum, text);
}

void TCalcWindow::MoveProgress(int position)
{
    EnsureWidget();
    FWindow->MoveProgress(position);
}

void TCalcWindow::HideProgress()
{
    EnsureWidget();
    FWindow->HideProgress();
}

void TCalcWindow::AddMessage(const QString &text)
{
    EnsureWidget();
    FWindow->AddMessage(text);
}

void TCalcWindow::EnableClose(bool enabled)
{
    EnsureWidget();
    FWindow->EnableClose(enabled);
}

bool TCalcWindow::IsShown() const
{
    return FWindow && FWindow->isVisible();
}

void TCalcWindow::SetFocus()
{
    if (!IsShown())
        return;
    FWindow->raise();
    FWindow->activateWindow();
}

QRect TCalcWindow::Position() const
{
    return FWindow ? FWindow->geometry() : FPosition;
}

void TCalcWindow::SetPosition(const QRect &position)
{
    if (!position.isValid())
        return;
    FPosition = position;
    if (!FWindow)
        return;
    FWindow->PlaceWhenShown(false);
    FWindow->setGeometry(position);
}

void TCalcWindow::Reset()
{
    delete FWindow;
    FWindow = nullptr;
    FPosition = QRect();
    FCallLog.clear();
}

void TCalcWindow::Close()
{
    if (!FWindow)
        return;
    FPosition = FWindow->geometry();
    FWindow->hide();
}
