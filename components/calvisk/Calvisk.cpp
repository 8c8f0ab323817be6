/*
 * Turns the plain C calls of a study into calls on the process's one calculation window. Each
 * argument is unpacked first, then CalviskWindow logs the call and hands back the window that
 * carries it out. A run begins with ShowCalcWindow, which restarts the log.
 */
#include "components/calvisk/Calvisk.h"

#include "components/calvisk/CalcWindow.h"
#include "platform/base/CodePage.h"

#include <cstring>

namespace {

// A null text becomes an empty string, so the call is still logged and carried out.
QString CalviskText(const char *text)
{
    return text ? FromWindows1252(text, qsizetype(std::strlen(text))) : QString();
}

// The call is logged before the window acts, so the log also holds calls that change nothing, such
// as a focus request while the window is hidden.
TCalcWindow &CalviskWindow(const QString &call)
{
    TCalcWindow &window = TCalcWindow::Instance();
    window.Log(call);
    return window;
}

} // namespace

// Each run opens the window: the log keeps the calls of the latest run only, so that it does
// not grow for the life of the program.
void ShowCalcWindow()
{
    // Cleared before logging, so "ShowCalcWindow" is itself the first entry of the new log.
    TCalcWindow::Instance().ClearCallLog();
    CalviskWindow("ShowCalcWindow").Show();
}

void FormCaption(const char *caption)
{
    const QString text = CalviskText(caption);
    CalviskWindow("FormCaption: " + text).SetCaption(text);
}

void ShowProgressBar(const int *maximum, const char *text)
{
    const QString caption = CalviskText(text);
    const int steps = maximum ? *maximum : 0;
    // The caption is filled in last, so a "%1" inside it stays as it is.
    CalviskWindow(QString("ShowProgressBar: %1 %2").arg(steps).arg(caption)).ShowProgress(steps, caption);
}

void MoveProgressBar(const int *position)
{
    if (!position)
        return;
    CalviskWindow(QLatin1String("MoveProgressBar: ") + QString::number(*position)).MoveProgress(*position);
}

void HideProgressBar()
{
    CalviskWindow("HideProgressBar").HideProgress();
}

void PutMessage(const char *text)
{
    const QString message = CalviskText(text);
    CalviskWindow("PutMessage: " + message).AddMessage(message);
}

void EnableCloseButton(const unsigned char *enabled)
{
    if (!enabled)
        return;
    CalviskWindow(QString("EnableCloseButton: %1").arg(*enabled ? 1 : 0)).EnableClose(*enabled != 0);
}

void CalcWindowStatus(int *status)
{
    if (status)
        *status = CalviskWindow("CalcWindowStatus").IsShown() ? 0 : 1;
}

void CalcWindowSetFocus()
{
    CalviskWindow("CalcWindowSetFocus").SetFocus();
}

void GetWindowPosition(int *left, int *top, int *width, int *height)
{
    const QRect position = CalviskWindow("GetWindowPosition").Position();
    if (left)
        *left = position.left();
    if (top)
        *top = position.top();
    if (width)
        *width = position.width();
    if (height)
        *height = position.height();
}

void SetWindowPosition(int left, int top, int width, int height)
{
    // A width or height below 1 makes an invalid rectangle, which is logged but leaves the
    // position unchanged.
    CalviskWindow(QString("SetWindowPosition: %1 %2 %3 %4").arg(left).arg(top).arg(width).arg(height))
        .SetPosition(QRect(left, top, width, height));
}

void CloseCalcWindow()
{
    CalviskWindow("CloseCalcWindow").Close();
}
