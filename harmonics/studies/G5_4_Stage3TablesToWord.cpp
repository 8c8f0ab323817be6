#include "harmonics/studies/G5_4_Stage3TablesToWord.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "harmonics/studies/VoltageTable.h"
#include "office/MSWord.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int SelectedColumn = 2;
constexpr int DialogAbove = 4; // tables published at once without the dialog

QString KvText(float kv) { return FloatToGeneral5(kv); }

} // namespace

TG5_4_Stage3TablesToWord::TG5_4_Stage3TablesToWord(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("G5_4_Stage3TablesToWord"));
  setWindowTitle(QStringLiteral("Publish Tables in Microsoft Word"));
  setFixedWidth(362);
  setMinimumHeight(280);
  auto *layout = new QVBoxLayout(this);
  Lab_Text = new QLabel(QStringLiteral("Publishing multiple tables in Microsoft Word can take a great deal of time. The "
                                       "list below enables you to select which busbar tables should be published in "
                                       "Microsoft Word."),
                        this);
  Lab_Text->setWordWrap(true);
  layout->addWidget(Lab_Text);
  Grid = new QTableWidget(0, 3, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("Busbar ID"), QStringLiteral("Rated kV"), QStringLiteral("Selected")});
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->setColumnWidth(1, 60);
  Grid->setColumnWidth(SelectedColumn, 50);
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(Grid, 1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  ProgressBar2->setRange(0, 50);
  layout->addWidget(ProgressBar1);
  layout->addWidget(ProgressBar2);
  auto *buttons = new QHBoxLayout;
  const auto button = [this, buttons](QPushButton *&b, const char *name, const char *caption) {
    b = new QPushButton(QLatin1String(caption), this);
    b->setObjectName(QLatin1String(name));
    buttons->addWidget(b);
  };
  button(But_SelectAll, "But_SelectAll", "Select All");
  button(But_ClearAll, "But_ClearAll", "Clear All");
  buttons->addStretch(1);
  button(But_SendToWord, "But_SendToWord", "Publish in Word");
  button(But_Cancel, "But_Cancel", "Cancel");
  But_SendToWord->setDefault(true);
  layout->addLayout(buttons);
  connect(But_SelectAll, &QPushButton::clicked, this, [this] { SetAllSelected(true); });
  connect(But_ClearAll, &QPushButton::clicked, this, [this] { SetAllSelected(false); });
  connect(But_SendToWord, &QPushButton::clicked, this, [this] { But_SendToWordClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, [this] { But_CancelClick(); });
}

void TG5_4_Stage3TablesToWord::Prepare(QProgressBar *callerBar, const std::vector<TVoltageTableBox *> &boxes,
                                       const TNames &names) {
  FBoxes = boxes;
  FNames = names;
  Grid->setRowCount(int(boxes.size()));
  for (int r = 0; r < int(boxes.size()); ++r) {
    Grid->setItem(r, 0, new QTableWidgetItem(boxes[size_t(r)]->BusbarName));
    Grid->setItem(r, 1, new QTableWidgetItem(KvText(boxes[size_t(r)]->RatedKV)));
    auto *tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    tick->setCheckState(Qt::Checked);
    Grid->setItem(r, SelectedColumn, tick);
  }
  FBar = int(boxes.size()) > DialogAbove || !callerBar ? ProgressBar1 : callerBar;
}

int TG5_4_Stage3TablesToWord::SelectedCount() const {
  int count = 0;
  for (int r = 0; r < Grid->rowCount(); ++r)
    count += Grid->item(r, SelectedColumn)->checkState() == Qt::Checked;
  return count;
}

void TG5_4_Stage3TablesToWord::SetAllSelected(bool ticked) {
  for (int r = 0; r < Grid->rowCount(); ++r)
    Grid->item(r, SelectedColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TG5_4_Stage3TablesToWord::showEvent(QShowEvent *event) {
  FBusy = false;
  FCancelled = false;
  QDialog::showEvent(event);
}

QString TG5_4_Stage3TablesToWord::PublishTables() {
  const int selected = SelectedCount();
  const TWaitCursor hourglass;
  struct TBusy {
    TG5_4_Stage3TablesToWord &Dialog;
    explicit TBusy(TG5_4_Stage3TablesToWord &dialog) : Dialog(dialog) { Dialog.FBusy = true; }
    ~TBusy() {
      Dialog.FBusy = false;
      Dialog.FBar->hide();
    }
  } busy(*this);
  FBar->setRange(0, std::max(1, selected));
  FBar->setValue(0);
  FBar->show();
  TMSWord::TakeHandedOverFiles();
  {
    TMSWord word;
    if (!word.OpenDoc(FNames.TemplateFile))
      return {};
    TMSWordDoc &document = word.ActiveDoc();
    const QString pcc =
        FNames.PccConnectionName + QStringLiteral(" (") + (FBoxes.empty() ? QString() : KvText(FBoxes[0]->RatedKV)) +
        QStringLiteral("kV)");
    const std::pair<const char *, QString> bookmarks[] = {{"NetworkName", FNames.NetworkName},
                                                           {"DataStateName", FNames.DataStateName},
                                                           {"StudyName", FNames.StudyName},
                                                           {"PCC", pcc}};
    for (const auto &[bookmark, text] : bookmarks)
      document.FillBookmark(QLatin1String(bookmark), text, false);
    word.CloseHeaderFooterPane();
    // The template's empty busbar table, copied for each further table.
    document.Tables().Items(1)->Copy();
    int table = 1;
    for (size_t b = 0; b < FBoxes.size() && !FCancelled; ++b) {
      if (Grid->item(int(b), SelectedColumn)->checkState() != Qt::Checked)
        continue;
      const TVoltageTableBox &box = *FBoxes[b];
      FBar->setValue(FBar->value() + 1);
      ProgressBar2->setValue(0);
      PublishVoltageTableToWord(*box.Table, *document.Tables().Items(table), ProgressBar2);
      document.Tables().Items(table)->SetCellValue(1, 2, box.BusbarName + QStringLiteral(" (") + KvText(box.RatedKV) +
                                                          QStringLiteral("kV)"));
      if (table < selected) {
        document.GoToEnd();
        document.InsertPageBreak();
        document.Paste();
        ++table;
      }
      // Cancel is seen between tables.
      QCoreApplication::processEvents();
    }
    document.GoToStart();
    word.SetShowOnDestroy(true);
    word.SetVisible(true);
  }
  const QStringList written = TMSWord::TakeHandedOverFiles();
  FPublished = written.isEmpty() ? QString() : written.last();
  return FPublished;
}

void TG5_4_Stage3TablesToWord::But_SendToWordClick() {
  if (SelectedCount() == 0) {
    ShowInfoMessage(QStringLiteral("Please select at least one table."));
    return;
  }
  PublishTables();
  accept();
}

void TG5_4_Stage3TablesToWord::But_CancelClick() {
  if (FBusy)
    FCancelled = true;
  else
    reject();
}

QString PublishStage3Tables(QProgressBar *bar, const std::vector<TVoltageTableBox *> &boxes,
                            const TG5_4_Stage3TablesToWord::TNames &names, QWidget *parent) {
  TG5_4_Stage3TablesToWord dialog(parent);
  dialog.Prepare(bar, boxes, names);
  if (int(boxes.size()) > DialogAbove) {
    dialog.exec();
    return dialog.Published();
  }
  return dialog.PublishTables();
}
