#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TTransientChangeColl;

// A read-only list of whole rows under the headings.
QTableWidget *MakeTransientListGrid(QWidget *parent, const QStringList &headings, const char *name);
// The event list's grid: its headings, and one row per event (its number in the whole list,
// time, element kind, element name and caption).
QTableWidget *MakeTransientEventGrid(QWidget *parent, const char *name);
void FillTransientEventGrid(QTableWidget &grid, const TTransientChangeColl &events, const std::vector<int> &rows);

// The events that lie after the study's end, listed before the run so the user may stop
// and move them: Yes (the default) runs without them, No goes back to the set-up.
class TFrm_TransientEventsAfterStudyEnds : public QDialog {
  Q_OBJECT
public:
  TFrm_TransientEventsAfterStudyEnds(QWidget *owner, const TTransientChangeColl &events, const std::vector<int> &late);

  QLabel *Lab_NotExecuted = nullptr, *Lab_Continue = nullptr;
  QTableWidget *EventGrid = nullptr;
  QPushButton *But_Yes = nullptr, *But_No = nullptr;
};

// The list positions of the events later than the end time.
std::vector<int> EventsAfterEnd(const TTransientChangeColl &events, double endTime);
// True when no event lies after the end, or the user chose to go on without them.
bool ConfirmEventsAfterStudyEnds(QWidget *owner, const TTransientChangeColl &events, double endTime);
