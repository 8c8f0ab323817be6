#include "diagram/NetDiagWin.h"

#include "components/listings/Frm_StudyListing.h"
#include "diagram/DiagramStreams.h"
#include "diagram/PropertyPopups.h"
#include "diagram/ResultForms.h"
#include "diagram/ResultsLoader.h"
#include "diagram/SummaryResultsPanel.h"
#include "diagram/TrackBarForm.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"

#include <QDateTime>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariant>

#include <map>

namespace {

std::map<int, TResultsLoaderMaker> &ResultsLoaderMakers() {
  static std::map<int, TResultsLoaderMaker> makers;
  return makers;
}

// The types whose display is kept when the same type is shown again: only the labels change.
bool KeepsDisplayOnReshow(int shownType, int newType) {
  return shownType == newType && (newType == stProtectionCoordination || newType == stG54 || newType == stHarmonicInjection);
}

// Label styles 1 and 2 are drawn as the arrowheads at the ends of the element's line.
uint8_t &ResultLabelStyle(TElementHeaderRec &header, int label) {
  return label == 1 ? header.DirectionFirst : label == 2 ? header.DirectionLast : header.ThirdLabelStyle;
}

// The time as a file date: two seconds a step, so two backups may share it.
uint32_t ResultsBackupFileDate(const QDateTime &time) {
  const QDate d = time.date();
  const QTime t = time.time();
  return uint32_t(d.year() - 1980) << 25 | uint32_t(d.month()) << 21 | uint32_t(d.day()) << 16 |
         uint32_t(t.hour()) << 11 | uint32_t(t.minute()) << 5 | uint32_t(t.second() / 2);
}

// "~" prefix "_" file date ".tmp" in the user's private work folder; a name taken already
// (a second backup within the same two seconds) gets a counter, so no backup overwrites
// another. The file is created here, empty, so that the name stays this caller's.
QString WriteResultsBackupFile(const QString &prefix, const QByteArray &bytes) {
  const QString folder = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(folder);
  const QString stem = folder + QStringLiteral("/~%1_%2").arg(prefix).arg(ResultsBackupFileDate(QDateTime::currentDateTime()));
  for (int n = 0;; ++n) {
    const QString name = stem + (n == 0 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".tmp");
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(QStringLiteral("Unable to write the backup file %1: %2").arg(name, file.errorString()));
      return name;
    }
    if (!QFile::exists(name))
      throw Exception(QStringLiteral("Unable to create the backup file %1: %2").arg(name, file.errorString()));
  }
}

// Study types whose results are shown by their own forms rather than by a summary box; those
// forms belong to their studies.
bool ShownByResultForms(int studyType) {
  return studyType == stHarmonicInjection || studyType == stHarmonicImpedance || studyType == stG54 ||
         studyType == stArcFlash || studyType == stProtectionAnalyser || studyType == stMakeBreakDutyAnalyser ||
         studyType == 104;
}

// A press on the summary box or one of its labels starts the box's move; moves and releases
// go on to the window in its co-ordinates.
class TSummaryPanelMouse : public QObject {
public:
  explicit TSummaryPanelMouse(TNetDiagWin &window) : QObject(&window), FWindow(window) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *widget = qobject_cast<QWidget *>(watched);
    const QEvent::Type type = event->type();
    if (!widget || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
      return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint client = widget->mapTo(&FWindow, mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress) {
      if (FWindow.Mode() == TNetDiagWin::ModeMoveSummary)
        FWindow.FormMouseDown(client, mouse->button());
      else if (mouse->button() == Qt::LeftButton && FWindow.Mode() != TNetDiagWin::ModePick)
        FWindow.MoveSummaryBoxClick(client);
      else if (mouse->button() == Qt::RightButton && FWindow.Mode() != TNetDiagWin::ModePick)
        FWindow.ShowSummaryBoxPopup(client);
    } else if (type == QEvent::MouseMove) {
      FWindow.FormMouseMove(client, mouse->buttons());
    } else {
      FWindow.FormMouseUp(client, mouse->button());
    }
    return true;
  }

private:
  TNetDiagWin &FWindow;
};

} // namespace

void RegisterResultsLoader(int studyType, TResultsLoaderMaker maker) {
  if (maker)
    ResultsLoaderMakers()[studyType] = std::move(maker);
  else
    ResultsLoaderMakers().erase(studyType);
}

std::unique_ptr<TResultsLoader> CreateResultsLoader(int studyType, TNetDiagWin &window) {
  const auto it = ResultsLoaderMakers().find(studyType);
  return it == ResultsLoaderMakers().end() ? nullptr : it->second(window);
}

void SetElementResults(TNetDiagWin &window, int32_t typeCode, int32_t seqNo, const QStringList *lines,
                       int32_t packedFlags) {
  window.SetElementResults(typeCode, seqNo, lines, packedFlags);
}

void TNetDiagWin::SetElementResults(int32_t typeCode, int32_t seqNo, const QStringList *lines, int32_t packedFlags) {
  TElementHeaderRec *header = FHeaders->FindElement(typeCode, seqNo);
  if (!header)
    return;
  header->DisplayFlags = uint8_t(packedFlags & 0xFF);
  if (header->DisplayFlags & (dfFlashElement | dfFlashResults))
    FFlashing = true;
  if (typeCode == tcProtectionDevice)
    return;
  const int label = ((packedFlags >> 8) & 0xFF) + 1;
  if (label < 1 || label > 3)
    return;
  ResultLabelStyle(*header, label) = uint8_t((packedFlags >> 16) & 0xFF);
  TDrawElementRec *rec = FNetwork->DrawRecords ? FNetwork->DrawRecords->FindElement(typeCode, seqNo) : nullptr;
  if (!lines || !rec)
    return;
  header->ResultTexts[size_t(label - 1)] = *lines;
  header->ResultLineCount = uint8_t(std::min<qsizetype>(lines->size(), 255));
  if (TElement *handler = ElementHandler(typeCode))
    handler->SetResultHotspots(*rec, *header, label, *FHotspots);
}

void TNetDiagWin::ShowResults(int studyType, int studySeq, int stage) {
  const auto &mayStart = DiagramWindowHooks().PostProtectionStudyMayStart;
  if (studyType == stProtectionCoordination && FMode != ModeProtectionResults && FMode != ModeStabilityPick &&
      mayStart && !mayStart(*this)) {
    ShowInfoMessage(QStringLiteral("Another single-line is already displaying protection results."));
    return;
  }
  if (const auto &show = DiagramWindowHooks().ShowResults) {
    FShownStudyType = studyType;
    FShownStudySeq = studySeq;
    FShownStudyStage = stage;
    show(*this, studyType, studySeq, stage);
    return;
  }
  TWaitCursor cursor;
  FLoadingResults = true;
  FResultsIdle = false;
  try {
    ShowStudyResults(studyType, studySeq, stage);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ShowResults"), QStringLiteral("Error loading on-screen results"),
                         MessageOf(e));
  }
  FLoadingResults = false;
  FResultsIdle = true;
  FOwner.RefreshDatabaseExplorer();
}

void TNetDiagWin::ShowStudyResults(int studyType, int studySeq, int stage) {
  // The harmonic displays keep their result views, which then show the stage or order anew.
  bool refreshViews = false;
  if (FShownStudyType > 0) {
    refreshViews = KeepsDisplayOnReshow(FShownStudyType, studyType) && studyType != stProtectionCoordination;
    if (KeepsDisplayOnReshow(FShownStudyType, studyType))
      ClearElementResults();
    else if (studyType != stMakeBreakDutyAnalyser)
      ClearDiagramResults(studyType != FShownStudyType || studySeq != FShownStudySeq);
  }
  if (studyType <= 0) {
    if (FElementDataShown)
      ShowElementData();
    return;
  }
  ReadStudySetupValues(studyType, studySeq, stage);
  bool startsPostProtection = false;
  if (TTable(QString(WorkingDBAlias), GetERTableName()).Exists()) {
    FShownStudyType = studyType;
    FShownStudySeq = studySeq;
    FShownStudyStage = stage;
    startsPostProtection =
        studyType == stProtectionCoordination && FMode != ModeProtectionResults && FMode != ModeStabilityPick;
    if (startsPostProtection)
      SetMode(ModeProtectionResults);
    LoadElementResults();
    // The summary box comes after the labels, so that a box shown for the first time finds
    // them in place and keeps clear of them.
    ShowSummaryResults(studyType, studySeq, stage);
    if (refreshViews)
      RefreshResultViewsOf(*this, stage);
  }
  FNetwork->LoadStudyTexts(*FHeaders, stage, studySeq, studyType, FStateId, *FHotspots);
  RecalcDiagramExtent();
  // The loaders write each element's highlight whole, the grey of a dead area included.
  RefreshGreyOut(false);
  PaintAndShow();
  FOwner.SetActiveDiagramWindow(this);
  FOwner.UpdateDiagramCaptions();
  FOwner.ReloadCompanionWindows(*this);
  // The study steps through the stages of the display now complete.
  if (startsPostProtection)
    if (const auto &start = DiagramWindowHooks().StartPostProtectionStudy)
      start(*this);
}

// The set-up and summary values the display and the study forms read back from the window.
void TNetDiagWin::ReadStudySetupValues(int studyType, int studySeq, int stage) {
  FStudySetupValue1 = FStudySetupValue2 = -1;
  const auto readRow = [&](TNetworkTableKind kind, const QVariantList &key, const std::function<void(TTable &)> &read) {
    TTable table(QString(WorkingDBAlias), WorkingTableName(kind, NetworkID(), FStateId));
    table.SetReadOnly(true);
    table.Open();
    table.SetRange(key, key);
    table.First();
    if (!table.Eof())
      read(table);
  };
  const QVariantList setupKey{NetworkID(), FStateId, studyType, studySeq};
  if (studyType == stFault || studyType == stProtectionCoordination)
    readRow(TNetworkTableKind::SS, setupKey, [&](TTable &ss) {
      FStudySetupValue1 = ss.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
      if (studyType == stFault)
        FStudySetupValue2 = ss.FieldByName(QStringLiteral("INTVAL6")).AsInteger();
    });
  if ((studyType == stHarmonicInjection || studyType == stG54) && FReshowOption == 0) {
    readRow(TNetworkTableKind::SR, {NetworkID(), FStateId, studyType, studySeq, stage},
            [&](TTable &sr) { FHarmonicSummaryValue = sr.FieldByName(QStringLiteral("INTVAL1")).AsInteger(); });
    FShownHarmonic = 1;
    FReshowOption = 1;
  }
  if (studyType == stTransientStability) {
    if (FGraphicsBackupFile.isEmpty())
      BackupGraphics(true);
    readRow(TNetworkTableKind::SR, {NetworkID(), FStateId, studyType, studySeq, 0},
            [&](TTable &sr) { FStudySetupValue1 = sr.FieldByName(QStringLiteral("INTVAL4")).AsInteger(); });
  }
}

void TNetDiagWin::LoadElementResults() {
  std::unique_ptr<TResultsLoader> loader = CreateResultsLoader(FShownStudyType, *this);
  if (!loader)
    return;
  TTable er(QString(WorkingDBAlias), GetERTableName());
  er.SetReadOnly(true);
  // A label shows a few of a result row's many columns.
  er.SetReadFieldsOnDemand(true);
  er.Open();
  const QVariantList key{NetworkID(), FStateId, FShownStudyType, FShownStudySeq, FShownStudyStage};
  er.SetRange(key, key);
  loader->LoadResults(er);
}

void TNetDiagWin::SetShownHarmonic(int order) {
  FShownHarmonic = order;
  ShowResults(FShownStudyType, FShownStudySeq, FShownStudyStage);
}

void TNetDiagWin::ReshowResults(int option) {
  FReshowOption = option;
  ShowResults(FShownStudyType, FShownStudySeq, FShownStudyStage);
}

// Labels, their styles except the third's, and their hot spots go; protection devices and texts
// keep theirs, but every element's highlight is cleared.
void TNetDiagWin::ClearElementResults() {
  for (int i = 0; i < FHeaders->Count(); ++i) {
    TElementHeaderRec &header = *FHeaders->GetItem(i);
    try {
      header.DisplayFlags = 0;
      if (header.Typecode == tcProtectionDevice || header.Typecode == tcText)
        continue;
      header.ResultLineCount = 0;
      for (auto &texts : header.ResultTexts)
        texts.reset();
      header.DirectionFirst = header.DirectionLast = 0;
      for (int kind = hkResultLabel1; kind < hkResultLabel1 + 3; ++kind)
        FHotspots->RemoveHotspot(header.Typecode, header.SeqNo, kind);
    } catch (const std::exception &e) {
      int placed = 0;
      ShowErrorMessage(FormatMessageText(2, 6000, 18,
                                         {MessageOf(e), QString::number(header.SeqNo), QString::number(header.Typecode)},
                                         placed));
      break;
    }
  }
  FFlashing = false;
  RefreshGreyOut(false);
  CloseStudyListingForm();
  RecalcDiagramExtent();
  DiscardUnsavedResults();
}

// A study run whose set-up says its results are not kept leaves nothing behind once its
// display is taken off, unless the display is being rebuilt by a run of that study.
bool TNetDiagWin::ResultsUnsaved() const {
  if (!FResultsIdle || FShownStudyType < 2 || FShownStudySeq <= 0)
    return false;
  TTable ss(QString(WorkingDBAlias), GetSSTableName());
  if (!ss.Exists())
    return false;
  ss.SetReadOnly(true);
  ss.Open();
  if (!ss.FindKey({NetworkID(), FStateId, FShownStudyType, FShownStudySeq, 0}))
    return false;
  const TField &save = ss.FieldByName(QStringLiteral("SAVERESULTS"));
  return !save.IsNull() && !save.AsBoolean();
}

void TNetDiagWin::DiscardUnsavedResults() {
  if (!ResultsUnsaved())
    return;
  for (TNetworkTableKind kind : {TNetworkTableKind::ER, TNetworkTableKind::SR}) {
    TQuery query(WorkingDBAlias);
    PrepareShownStudyQuery(query, QStringLiteral("DELETE"), WorkingTableName(kind, NetworkID(), FStateId));
    query.ExecSQL();
  }
}

void TNetDiagWin::ClearDiagramResults(bool closeForms) {
  // Another study takes the companion windows with its forms; another stage of the same study
  // keeps them, and the display reloads them.
  if (closeForms)
    FOwner.ReleaseCompanionWindows(*this);
  if (const auto &show = DiagramWindowHooks().ShowResults) {
    if (FShownStudyType != 0)
      show(*this, 0, 0, 0);
    FShownStudyType = FShownStudySeq = 0;
    return;
  }
  SetMode(ModeSelect);
  if (closeForms)
    ClosePropertyPopupsOf(*this);
  ClearElementResults();
  if (FShownStudyType > 0)
    FNetwork->DeleteStudyTexts(*FHeaders, FStateId, FShownStudyType, FShownStudySeq, FShownStudyStage);
  if (FSummaryPanel)
    FSummaryPanel->hide();
  FSummaryBox = {};
  // The extent the labels' clearing worked out still held the study's texts and summary box.
  RecalcDiagramExtent();
  FElementDataShown = false;
  FFlashPhase = false;
  CloseStudyForms();
  FReshowOption = 0;
  if (FShownStudyType == stTransientStability && !FGraphicsBackupFile.isEmpty())
    RestoreGraphics(FGraphicsBackupFile);
  FShownStudyType = FShownStudySeq = 0;
  FPromptText.clear();
  PaintAndShow();
  if (FOwner.ActiveWindow() == this)
    FOwner.SetActiveDiagramWindow(this);
  FOwner.ClearStudyNames();
  FOwner.UpdateDiagramCaptions();
  if (const auto &free = DiagramWindowHooks().FreePostProtectionStudy)
    free(*this);
}

// The forms that show one study's results belong to that display and go with it.
void TNetDiagWin::CloseStudyForms() {
  if (FTrackBarForm)
    FTrackBarForm->close();
  CloseResultForms(*this);
}

// Without the labels' loader the command says so and leaves the display as it is.
void TNetDiagWin::ShowElementData() {
  std::unique_ptr<TResultsLoader> loader = CreateResultsLoader(stElementData, *this);
  if (!loader) {
    ShowNotAvailableYet(QStringLiteral("The element data labels"));
    return;
  }
  ClearDiagramResults(true);
  TWaitCursor cursor;
  TTable ed(QString(WorkingDBAlias), GetEDTableName());
  ed.SetReadOnly(true);
  ed.SetIndexName(QString::fromLatin1(ElementIndexName));
  ed.SetFilter(QStringLiteral("(CONTROL > -1) And (RECTYPE > -1)"));
  ed.SetFiltered(true);
  ed.Open();
  loader->LoadResults(ed);
  RefreshGreyOut(false);
  PaintAndShow();
  FElementDataShown = true;
}

void TNetDiagWin::ToggleElementResultsClick() {
  if (!FHitItem || FShownStudyType <= 0)
    return;
  TElementHeaderRec *header = FHeaders->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
  TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
  if (!header || !rec)
    return;
  header->ResultsHidden = header->ResultsHidden ? 0 : 1;
  rec->Changed = 1;
  PaintAndShow();
  SetChangeFlag(ChangeFlags() | 1);
}

void TNetDiagWin::SetAllResultLabelsShown(bool show) {
  for (int i = 0; i < FHeaders->Count(); ++i) {
    TElementHeaderRec &header = *FHeaders->GetItem(i);
    if (TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(header.Typecode, header.SeqNo)) {
      header.ResultsHidden = show ? 0 : 1;
      rec->Changed = 1;
    }
  }
  PaintAndShow();
}

// The box's corner comes a quarter of the client area from the top left at any zoom.
void TNetDiagWin::ScrollToSummaryBox() {
  if (FShownStudyType <= 0)
    return;
  TTable sr(QString(WorkingDBAlias), GetSRTableName());
  sr.SetReadOnly(true);
  sr.Open();
  if (!sr.FindKey({NetworkID(), FStateId, FShownStudyType, FShownStudySeq, FShownStudyStage, 0}))
    return;
  const QSize client = ClientSize();
  const int x = sr.FieldByName(QStringLiteral("SUMMARYBOX_X")).AsInteger();
  const int y = sr.FieldByName(QStringLiteral("SUMMARYBOX_Y")).AsInteger();
  SetScrollOrigin({x - int(std::lround((client.width() / 4) / FView.Zoom)),
                   y - int(std::lround((client.height() / 4) / FView.Zoom))});
}

// A statement over the rows of the shown study run in one of the state's tables, the key bound.
void TNetDiagWin::PrepareShownStudyQuery(TQuery &query, const QString &head, const QString &tableName) const {
  query.SetSQL(QStringList{head + QStringLiteral(" FROM %1").arg(SqlIdentifier(tableName)),
                           QStringLiteral("WHERE (NETID=:NetId)"), QStringLiteral("AND (STATEID=:StateId)"),
                           QStringLiteral("AND (STUDYTYPE=:StudyType)"), QStringLiteral("AND (STUDYSEQ=:StudySeq)")});
  query.ParamByName(QStringLiteral("NetId")).SetAsInteger(NetworkID());
  query.ParamByName(QStringLiteral("StateId")).SetAsInteger(FStateId);
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(FShownStudyType);
  query.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(FShownStudySeq);
}

// The Results menu names the impedance study's window after the survey report when that is
// the window shown.
QString TNetDiagWin::HarmonicSurveyReportCaption() const {
  const QWidget *form = FindResultForm(*this, stHarmonicImpedance);
  return form && form->inherits("TFrm_HarmonicSurveyReport") ? form->windowTitle() : QString();
}

QString TNetDiagWin::LookupStudyTitle() const {
  if (FShownStudySeq <= 0)
    return {};
  TQuery query(WorkingDBAlias);
  PrepareShownStudyQuery(query, QStringLiteral("SELECT STUDY_TITLE"), GetSSTableName());
  query.Open();
  return query.Eof() ? QString() : query.FieldByName(QStringLiteral("STUDY_TITLE")).AsString();
}

// The listing is a window of its own beside the diagram; it goes with the display.
void TNetDiagWin::ShowStudyListingForm(int count) {
  CloseStudyListingForm();
  try {
    auto listing = std::make_unique<TFrm_StudyListing>(this);
    listing->setAttribute(Qt::WA_DeleteOnClose);
    // A results form that writes its own listing numbers it; the form's number stands.
    const QWidget *form = FindResultForm(*this, FShownStudyType);
    const QVariant number = form ? form->property(ResultFormListingNumber) : QVariant();
    if (number.isValid())
      count = number.toInt();
    if (!listing->LoadStudyListing(NetworkID(), FStateId, count, FShownStudySeq, FShownStudyType))
      return;
    FStudyListing = listing.release();
    FStudyListing->show();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ShowStudyListingForm"), QString(), MessageOf(e));
  }
}

void TNetDiagWin::CloseStudyListingForm() {
  if (FStudyListing)
    FStudyListing->close();
}

QString TNetDiagWin::BackupGraphics(bool keep) {
  TWaitCursor cursor;
  const QString name = WriteResultsBackupFile(QStringLiteral("WE"), StoreHeaders(*FHeaders));
  FGraphicsBackupFile = keep ? name : QString();
  return name;
}

void TNetDiagWin::RestoreGraphics(const QString &name) {
  RestoreCollection(name, [this](const QByteArray &bytes) { LoadHeaders(bytes, *FHeaders); });
  FGraphicsBackupFile.clear();
}

QString TNetDiagWin::BackupHotspots() const {
  TWaitCursor cursor;
  return WriteResultsBackupFile(QStringLiteral("HS"), FHotspots->SaveToBlob());
}

void TNetDiagWin::RestoreHotspots(const QString &name) {
  RestoreCollection(name, [this](const QByteArray &bytes) { FHotspots->LoadFromBlob(bytes); });
}

QString TNetDiagWin::BackupProtLinks() const {
  TWaitCursor cursor;
  return WriteResultsBackupFile(QStringLiteral("PL"), StoreProtLinks(*FProtLinks));
}

void TNetDiagWin::RestoreProtLinks(const QString &name) {
  RestoreCollection(name, [this](const QByteArray &bytes) { LoadProtLinks(bytes, *FProtLinks); });
}

QString TNetDiagWin::BackupNetworkElements() const {
  TWaitCursor cursor;
  return WriteResultsBackupFile(QStringLiteral("NE"), StoreDrawRecords(*FNetwork->DrawRecords));
}

// The line segments follow the records they were made from.
void TNetDiagWin::RestoreNetworkElements(const QString &name) {
  const bool restored =
      RestoreCollection(name, [this](const QByteArray &bytes) { LoadDrawRecords(bytes, *FNetwork->DrawRecords); });
  if (!restored)
    return;
  FNetwork->Segments = std::make_unique<TSegmentColl>();
  FNetwork->RefreshSegments();
}

// The backup is read whole before the collection is touched, so a damaged file leaves it as
// it was. The file has served once restored.
bool TNetDiagWin::RestoreCollection(const QString &name, const std::function<void(const QByteArray &)> &load) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowInfoMessage(QStringLiteral("TNetDiagWin.RestoreCollection: Unable to locate file: ") + name);
    return false;
  }
  TWaitCursor cursor;
  load(file.readAll());
  file.close();
  QFile::remove(name);
  return true;
}

QWidget *TNetDiagWin::SummaryPanel() {
  if (!FSummaryPanel) {
    FSummaryPanel = CreateSummaryPanel(*this);
    auto *mouse = new TSummaryPanelMouse(*this);
    FSummaryPanel->installEventFilter(mouse);
    for (QWidget *part : FSummaryPanel->findChildren<QWidget *>())
      part->installEventFilter(mouse);
  }
  return FSummaryPanel;
}

// The summary row decides: a study shown by its own forms gets no box, the others the box of
// their panel class when the row has lines for it.
void TNetDiagWin::ShowSummaryResults(int studyType, int studySeq, int stage) {
  FSummaryBox = {};
  TTable sr(QString(WorkingDBAlias), GetSRTableName());
  sr.Open();
  if (!sr.FindKey({NetworkID(), FStateId, studyType, studySeq, stage, 0}))
    return;
  if (studyType == stProtectionCoordination && studySeq == 0 && stage == 0)
    return;
  if (studyType == stHarmonicInjection)
    ShowHarmonicOrders();
  if (ShownByResultForms(studyType)) {
    FShowResultForms = false;
    if (HasResultForm(studyType))
      ShowResultForm(*this, studyType);
    return;
  }
  SummaryPanel()->hide();
  std::unique_ptr<TSummaryResultsPanel> panel = SummaryPanelFor(studyType, *this);
  if (panel && panel->LoadPanel(sr, studyType, studySeq, stage))
    ShowSummaryPanel(*panel, sr);
  // The transient study's graph comes forward, or opens for the study, when asked for outside a run.
  if (studyType == stTransientStability && FMode != ModeTransient && FShowResultForms && HasResultForm(studyType))
    ShowResultForm(*this, studyType);
}

void TNetDiagWin::ShowSummaryPanel(TSummaryResultsPanel &panel, TTable &sr) {
  panel.LayoutPanel();
  panel.FillLabels();
  panel.PlaceBox(sr);
  GrowExtent(FSummaryBoxPos + QPoint(int(std::lround(FSummaryPanel->width() / FView.Zoom)),
                                     int(std::lround(FSummaryPanel->height() / FView.Zoom))));
  UpdateScrollBars();
  FSummaryPanel->show();
}

// The labels of the harmonic shown are on the diagram whether or not its orders can be
// stepped through.
void TNetDiagWin::ShowHarmonicOrders() {
  try {
    ShowTrackBarForm(*this);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TNetDiagWin::SetSummaryBoxPos(QPoint pos) {
  FSummaryBoxPos = pos;
  if (FSummaryPanel)
    FSummaryPanel->move(FView.ToClient(pos));
}

void TNetDiagWin::RedrawSummaryBox() { PaintAndShow(); }

void TNetDiagWin::RedrawSummaryBox(QPainter &canvas) {
  if (!FSummaryPanel || FSummaryPanel->isHidden())
    return;
  FSummaryPanel->move(FView.ToClient(FSummaryBoxPos));
  DrawFaultArrow(FSummaryBox, canvas, FView.Zoom, FView.Origin);
}

void TNetDiagWin::MoveSummaryBoxClick(QPoint client) {
  if (!FSummaryPanel || FSummaryPanel->isHidden() || FMode == ModePick)
    return;
  FMovingSummary = SummaryPanelFor(FShownStudyType, *this);
  if (!FMovingSummary)
    return;
  FSummaryMoveFrom = client;
  FMovingSummary->StartBoxMove();
  SetMode(ModeMoveSummary);
  update();
}

void TNetDiagWin::EndSummaryBoxMove() {
  if (FMovingSummary) {
    try {
      FMovingSummary->EndBoxMove();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
    FMovingSummary.reset();
  }
  SetMode(FPreviousMode == ModeMoveSummary ? ModeSelect : FPreviousMode);
  UpdateScrollBars();
  PaintAndShow();
}

void TNetDiagWin::XorSummaryOutline(QRect client) {
  QPainter canvas(&FImage);
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setPen(QPen(BackgroundColour(), 1, Qt::DotLine));
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(client.adjusted(0, 0, -1, -1));
}

void TNetDiagWin::GrowExtent(QPoint to) {
  FNetwork->Extent = {std::max(FNetwork->Extent.x(), to.x()), std::max(FNetwork->Extent.y(), to.y())};
}
