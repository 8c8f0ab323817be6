#pragma once

#include <QRect>
#include <QStringList>

class QWidget;

// The one calculation window of the process behind the C entry points. The window itself is
// made the first time it is shown; position and texts given before that are kept for it.
class TCalcWindow
{
public:
    static TCalcWindow &Instance();

    void Show();
    void SetCaption(const QString &caption);
    void ShowProgress(int maximum, const QString &text);
    void MoveProgress(int position);
    void HideProgress();
    void AddMessage(const QString &text);
    void EnableClose(bool enabled);
    bool IsShown() const;
    void SetFocus();
    QRect Position() const;
    void SetPosition(const QRect &position);
    void Close();
    // Back to what a new process has: no window, no position kept, nothing logged.
    void Reset();

    // Every call that reached the window since the latest run opened it, in order, as "Name"
    // or "Name: argument": what a study asked of it, for the program's diagnostics and its tests.
    const QStringList &CallLog() const { return FCallLog; }
    void ClearCallLog() { FCallLog.clear(); }
    void Log(const QString &call) { FCallLog << call; }

    // The window, null until it is first shown.
    QWidget *Widget() const;

private:
    TCalcWindow() = default;
    void EnsureWidget();

    class TWindow;
    TWindow *FWindow = nullptr;
    QRect FPosition;
    QStringList FCallLog;
};
