#pragma once

class QWidget;

// The help pages of the cable withstand characteristic and of its status, installed under
// the configuration folder, shown in the HTML viewer over the form.
void ShowCableWithstandHelp(QWidget *form);
void ShowCableWithstandStatusHelp(QWidget *form);
