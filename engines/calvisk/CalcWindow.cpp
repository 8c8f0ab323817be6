#include "engines/calvisk/CalcWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// A study runs its engine on the user-interface thread, so the window gets no chance to
// paint between calls: each change repaints the control it touched at once.
class TCalcWindow::TWindow : public QWidget
{
public:
    TWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
    {
        setObjectName("CalcWindow");
        FProgressText = new QLabel(this);
        FProgressText->setObjectName("Label_Progress");
        FProgress = new QProgressBar(this);
        FProgress->setObjectName("ProgressBar");
        FMessages = new QListWidget(this);
        FMessages->setObjectName("List_Messages");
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
    }

    void MoveProgress(int position)
    {
        FProgress->setValue(qBound(FProgress->minimum(), position, FProgress->maximum()));
        FProgress->repaint();
    }

    void HideProgress()
    {
        FProgressText->hide();
        FProgress->hide();
    }

    void AddMessage(const QString &text)
    {
        FMessages->addItem(text);
        FMessages->scrollToBottom();
        FMessages->repaint();
    }

    void EnableClose(bool enabled) { FClose->setEnabled(enabled); }

protected:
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
    QLabel *FProgressText;
    QProgressBar *FProgress;
    QListWidget *FMessages;
    QPushButton *FClose;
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
    FWindow->findChild<QListWidget *>("List_Messages")->clear();
    FWindow->HideProgress();
    FWindow->EnableClose(false);
    FWindow->show();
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
    if (FWindow)
        FWindow->setGeometry(position);
}

void TCalcWindow::Close()
{
    if (!FWindow)
        return;
    FPosition = FWindow->geometry();
    FWindow->hide();
}
