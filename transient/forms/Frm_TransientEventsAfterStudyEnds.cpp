#include "transient/forms/Frm_TransientEventsAfterStudyEnds.h"

#include "components/FormStatePersist.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "network/StudyData.h"
#include "transient/core/TransientChangeRec.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QTableWidget *MakeTransientListGrid(QWidget *parent, const QStringList &headings, const char *name) {
  auto *grid = new QTableWidget(0, int(headings.size()), parent);
  grid->setObjectName(QLatin1String(name));
  grid->setHorizontalHeaderLabels(headings);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  return grid;
}

QTableWidget *MakeTransientEventGrid(QWidget *parent, const char *name) {
  QStringList headings;
  for (int n : {39, 40, 44, 42, 43})
    headings << GetMessageText(5, 8027, n);
  return MakeTransientListGrid(parent, headings, name);
}

void FillTransientEventGrid(QTableWidget &grid, const TTransientChangeColl &events, const std::vector<int> &rows) {
  grid.setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    const std::optional<TTransientChangeRec> e = events.GetItem(rows[size_t(r)]);
    if (!e)
      continue;
    const QStringList cells{QString::number(rows[size_t(r)] + 1), FloatToGeneral5(e->Time()),
                            ElementTypeName(e->TypeCode(), 0), e->ElementName().trimmed(), e->Caption().trimmed()};
    for (int c = 0; c < cells.size(); ++c)
      grid.setItem(r, c, new QTableWidgetItem(cells[c]));
  }
}

TFrm_TransientEventsAfterStudyEnds::TFrm_TransientEventsAfterStudyEnds(QWidget *owner,
                                                                       const TTransientChangeColl &events,
                                                                       const std::vector<int> &late)
    : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_TransientEventsAfterStudyEnds"));
  setWindowTitle(QStringLiteral("Events After Study Ends"));
  auto *column = new QVBoxLayout(this);
  Lab_NotExecuted = new QLabel(
      QStringLiteral("The following events will not be executed as their event time is after the study will be completed."),
      this);
  Lab_NotExecuted->setWordWrap(true);
  column->addWidget(Lab_NotExecuted);
  EventGrid = MakeTransientEventGrid(this, "EventGrid");
  FillTransientEventGrid(*EventGrid, events, late);
  EventGrid->resizeColumnsToContents();
  column->addWidget(EventGrid, 1);
  Lab_Continue = new QLabel(QStringLiteral("Would you like to continue with the study?"), this);
  column->addWidget(Lab_Continue);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  But_Yes = new QPushButton(QStringLiteral("Yes"), this);
  But_Yes->setObjectName(QStringLiteral("But_Yes"));
  But_Yes->setDefault(true);
  But_No = new QPushButton(QStringLiteral("No"), this);
  But_No->setObjectName(QStringLiteral("But_No"));
  buttons->addWidget(But_Yes);
  buttons->addWidget(But_No);
  column->addLayout(buttons);
  connect(But_Yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_No, &QPushButton::clicked, this, &QDialog::reject);
  resize(560, 300);
  auto *placement = TFormStatePersist::CreateAtRunTime(this);
  placement->AutoCenterInOwner = true;
}

std::vector<int> EventsAfterEnd(const TTransientChangeColl &events, double endTime) {
  std::vector<int> late;
  for (int i = 0; i < events.Count(); ++i)
    if (events.GetItem(i)->Time() > endTime)
      late.push_back(i);
  return late;
}

bool ConfirmEventsAfterStudyEnds(QWidget *owner, const TTransientChangeColl &events, double endTime) {
  const std::vector<int> late = EventsAfterEnd(events, endTime);
  if (late.empty())
    return true;
  TFrm_TransientEventsAfterStudyEnds dialog(owner, events, late);
  return dialog.exec() == QDialog::Accepted;
}
