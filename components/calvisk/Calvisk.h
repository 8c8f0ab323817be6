#pragma once

// The calculation window that the studies show while an engine runs: a caption, a progress
// bar with its text, a list of messages and a close button. The studies call it through these
// plain C entry points, the same ones a study engine library would use. Texts are
// zero-terminated Windows-1252 strings; arguments marked by reference are pointers to the
// caller's variable. A null pointer is ignored.

#define CALVISK_EXPORT extern "C" __attribute__((visibility("default")))

CALVISK_EXPORT void ShowCalcWindow();
CALVISK_EXPORT void FormCaption(const char *caption);
CALVISK_EXPORT void ShowProgressBar(const int *maximum, const char *text);
CALVISK_EXPORT void MoveProgressBar(const int *position);
CALVISK_EXPORT void HideProgressBar();
CALVISK_EXPORT void PutMessage(const char *text);
CALVISK_EXPORT void EnableCloseButton(const unsigned char *enabled);
// 0 while the window is shown, 1 when it is not (never opened, closed by the user or by
// CloseCalcWindow).
CALVISK_EXPORT void CalcWindowStatus(int *status);
CALVISK_EXPORT void CalcWindowSetFocus();
CALVISK_EXPORT void GetWindowPosition(int *left, int *top, int *width, int *height);
CALVISK_EXPORT void SetWindowPosition(int left, int top, int width, int height);
CALVISK_EXPORT void CloseCalcWindow();
