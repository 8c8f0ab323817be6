// The make-and-break analysis window's library: it works out the duties of the chosen busbars'
// breakers from the data state's two internal fault surveys, writes the analysis listing into
// the user's work folder and shows the duties, each breaker over its duty marked.

#include "companions/common/CompanionExport.h"

#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Folders.h"
#include "platform/base/WholeFile.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/MakeBreakDuty.h"
#include "studies/WexholtSelectedBusbarColl.h"

#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// The duties of one analysis, one row per breaker (a busbar without breakers has a row of its
// own); a breaker over its duty is drawn in red.
class TMakeBreakDutyWindow : public QDialog {
public:
  TMakeBreakDutyWindow() {
    setObjectName(QStringLiteral("Frm_MakeBreakDuties"));
    setWindowTitle(QStringLiteral("Make and Break Duty Analysis"));
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Lab_Summary"));
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid_Duties"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->hide();
    const QStringList headings{QStringLiteral("Busbar"),          QStringLiteral("kV"),
                               QStringLiteral("Breaker"),         QStringLiteral("Opening time (s)"),
                               QStringLiteral("Make duty (kA)"),  QStringLiteral("Making rating (kA)"),
                               QStringLiteral("Break duty (kA)"), QStringLiteral("Breaking rating (kA)"),
                               QStringLiteral("Assessment")};
    Grid->setColumnCount(int(headings.size()));
    Grid->setHorizontalHeaderLabels(headings);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(Grid, 1);
    resize(900, 400);
  }

  void ShowDuties(const QString &networkName, const std::vector<TBusbarDuty> &duties) {
    Grid->setRowCount(0);
    int over = 0;
    const auto number = [](double value, int decimals = 3) { return QString::number(value, 'f', decimals); };
    for (const TBusbarDuty &busbar : duties) {
      const auto addRow = [&](const QStringList &cells, bool overDuty) {
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        for (int col = 0; col < cells.size(); ++col) {
          auto *item = new QTableWidgetItem(cells[col]);
          if (overDuty)
            item->setForeground(Qt::red);
          Grid->setItem(row, col, item);
        }
      };
      const QString kv = number(busbar.Kv, 3);
      if (!busbar.Surveyed) {
        addRow({busbar.Name, kv, QString(), QString(), QString(), QString(), QString(), QString(),
                QStringLiteral("No survey result")},
               false);
        continue;
      }
      if (busbar.Breakers.empty())
        addRow({busbar.Name, kv, QStringLiteral("(none)"), QString(), number(busbar.PeakKa), QString(), QString(),
                QString(), QStringLiteral("No breaker")},
               false);
      for (const TBreakerDuty &b : busbar.Breakers) {
        over += b.OverDuty() ? 1 : 0;
        addRow({busbar.Name, kv, b.Name, number(b.OpeningTime), number(b.MakeDutyKa), number(b.MakingRatingKa),
                number(std::max(b.BreakDuty3phKa, b.BreakDuty1phKa)), number(b.BreakingRating3phKa),
                b.OverDuty() ? QStringLiteral("OVER-DUTY") : QStringLiteral("Within rating")},
               b.OverDuty());
      }
    }
    Grid->resizeColumnsToContents();
    Summary->setText(QStringLiteral("Network %1: %2 busbar(s) analysed, %3 breaker(s) over duty.")
                         .arg(networkName)
                         .arg(duties.size())
                         .arg(over));
  }

  QLabel *Summary = nullptr;
  QTableWidget *Grid = nullptr;
};

struct TWexholtState {
  std::unique_ptr<TMakeBreakDutyWindow> Window;
  TCompanionSlotCallback DismissWindow{};
  int32_t Slot = 0;
};

TWexholtState &State() {
  static TWexholtState state;
  return state;
}

QString NetworkName(int networkId, int stateId, int recType) {
  TTable nt(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, networkId));
  nt.SetReadOnly(true);
  nt.Open();
  return nt.FindKey({networkId, stateId, recType}) ? nt.FieldByName(QStringLiteral("NAME")).AsString() : QString();
}

// The busbars chosen for the study, in the order the study keeps them.
std::vector<int> ChosenBusbars(int networkId, int stateId, int studySeq) {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, networkId, stateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (!ss.FindKey({networkId, stateId, MakeBreakStudyCode, studySeq, 0}))
    throw ECompanionStatus(CompanionFailed, "The make and break study " + std::to_string(studySeq) + " is not stored.");
  const std::optional<std::vector<int>> busbars =
      TWexholtSelectedBusbarColl::SeqNosOfBlob(ss.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes());
  if (!busbars)
    throw ECompanionStatus(CompanionFailed, "The busbars stored with the make and break study are damaged.");
  return *busbars;
}

void Analyse(int32_t networkId, int32_t stateId, int32_t studySeq, bool writeListing) {
  const std::vector<TBusbarDuty> duties = AnalyseMakeBreakDuties(networkId, stateId, ChosenBusbars(networkId, stateId, studySeq));
  const QString network = NetworkName(networkId, 0, 1);
  if (writeListing) {
    // Written whole or not at all: the study takes the file as the analysis's.
    if (QString reason;
        !WriteWholeFile(QDir(Folders::UserWorkFolder()).filePath(QLatin1String(MakeBreakListingName)),
                        MakeBreakListing(network, NetworkName(networkId, stateId, 2), duties).toUtf8(), &reason))
      throw ECompanionStatus(CompanionFailed, "The make and break listing cannot be written: " + reason.toStdString());
  }
  TWexholtState &state = State();
  if (!state.Window)
    state.Window = std::make_unique<TMakeBreakDutyWindow>();
  state.Window->ShowDuties(network, duties);
}

} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT int32_t CleanUp() {
  return CompanionGuard([] { State().Window.reset(); });
}
COMPANION_EXPORT int32_t Hide() {
  return CompanionGuard([] {
    if (State().Window)
      State().Window->hide();
  });
}
COMPANION_EXPORT int32_t MoveWindowToShowPoint(int32_t x, int32_t y) {
  return CompanionGuard([&] {
    if (State().Window)
      State().Window->move(x, y);
  });
}
COMPANION_EXPORT int32_t Show() {
  return CompanionGuard([] {
    if (!State().Window)
      throw ECompanionStatus(CompanionFailed, "No make and break analysis has been worked out.");
    State().Window->show();
    State().Window->raise();
  });
}
COMPANION_EXPORT int32_t SetFocus() {
  return CompanionGuard([] {
    if (State().Window)
      State().Window->activateWindow();
  });
}
COMPANION_EXPORT int32_t Setup(TCompanionSlotCallback dismissWindow, TCompanionSlotCallback, TCompanionElementCallback,
                               TCompanionSlotCallback, TCompanionSlotCallback, int32_t slot) {
  return CompanionGuard([&] {
    State().DismissWindow = dismissWindow;
    State().Slot = slot;
  });
}
COMPANION_EXPORT int32_t Load(int32_t networkId, int32_t stateId, int32_t studySeq) {
  return CompanionGuard([&] { Analyse(networkId, stateId, studySeq, false); });
}
COMPANION_EXPORT int32_t Calculate(int32_t networkId, int32_t stateId, int32_t studySeq, const char *, const char *,
                                   double) {
  return CompanionGuard([&] { Analyse(networkId, stateId, studySeq, true); });
}
