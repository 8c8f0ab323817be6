#include "components/FormStatePersist.h"

#include "foundation/FormRoutines.h"
#include "foundation/Utils.h"
#include "platform/base/Folders.h"
#include "platform/registry/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int FormEdgeKept = 50;
// The end of a move or size is taken to be this long after its last step.
constexpr int MoveEndDelayMs = 250;

QRect FormVirtualDesktop() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->virtualGeometry() : QRect();
}

int FormRectRight(const QRect &r) { return r.x() + r.width(); }
int FormRectBottom(const QRect &r) { return r.y() + r.height(); }

// Whether the point lies in the rectangle, its right and bottom edges excluded.
bool FormPointInRect(int x, int y, const QRect &r) { return x >= r.x() && x < FormRectRight(r) && y >= r.y() && y < FormRectBottom(r); }

} // namespace

TFormStatePersist::TFormStatePersist(QWidget *AOwner) : QObject(AOwner), FFrm(AOwner) {
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  const QString folder = Folders::UserConfigFolder();
  QDir().mkpath(folder);
  FINIFileName = folder + QLatin1Char('/') + program + QStringLiteral(".ini");
  if (!QFileInfo::exists(FINIFileName)) {
    QFile empty(FINIFileName);
    empty.open(QIODevice::WriteOnly);
  }
  FINIFile = std::make_unique<TIniFile>(FINIFileName);
}

TFormStatePersist::~TFormStatePersist() = default;

TFormStatePersist *TFormStatePersist::CreateAtRunTime(QObject *AOwner) {
  if (!AOwner)
    throw EFormStatePersist(QStringLiteral("TFormStatePersist.Create: AOwner is not assigned."));
  auto *form = qobject_cast<QWidget *>(AOwner);
  if (!form || !form->isWindow())
    throw EFormStatePersist(QStringLiteral("TFormStatePersist.Create: AOwner must be a TForm."));
  auto *persist = new TFormStatePersist(form);
  persist->FINISectionName = form->objectName();
  persist->HookForm();
  return persist;
}

void TFormStatePersist::Loaded() {
  FINISectionName = SectionName.trimmed().isEmpty() ? (FFrm ? FFrm->objectName() : QString()) : SectionName;
  if (AutoSaveRestore)
    HookForm();
}

void TFormStatePersist::HookForm() {
  if (!FFrm || FHooked)
    return;
  FHooked = true;
  FMoveEndTimer = new QTimer(this);
  FMoveEndTimer->setSingleShot(true);
  FMoveEndTimer->setInterval(MoveEndDelayMs);
  connect(FMoveEndTimer, &QTimer::timeout, this, &TFormStatePersist::ExitSizeMove);
  FFrm->installEventFilter(this);
  Restore();
}

void TFormStatePersist::ReloadIniFile() {
  // Other forms write the same file; each read and save starts from what is on disk.
  FINIFile = std::make_unique<TIniFile>(FINIFileName);
}

void TFormStatePersist::UpdateIniFile() {
  if (!FSaving)
    FINIFile->UpdateFile();
}

double TFormStatePersist::ReadValue(const QString &AValueName, double ADefaultValue) const {
  const QString text = FINIFile->ReadString(FINISectionName, AValueName, QString());
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (ok)
    return value;
  const double local = QLocale().toDouble(text.trimmed(), &ok);
  return ok ? local : ADefaultValue;
}

int TFormStatePersist::ReadValue(const QString &AValueName, int ADefaultValue) const {
  return FINIFile->ReadInteger(FINISectionName, AValueName, ADefaultValue);
}

bool TFormStatePersist::ReadValue(const QString &AValueName, bool ADefaultValue) const {
  return FINIFile->ReadInteger(FINISectionName, AValueName, ADefaultValue ? -1 : 0) == -1;
}

QString TFormStatePersist::ReadValue(const QString &AValueName, const QString &ADefaultValue) const {
  return FINIFile->ReadString(FINISectionName, AValueName, ADefaultValue);
}

QString TFormStatePersist::ReadValue(const QString &AValueName, const char *ADefaultValue) const {
  return ReadValue(AValueName, QString::fromUtf8(ADefaultValue));
}

void TFormStatePersist::WriteValue(const QString &AValueName, double AValue) {
  FINIFile->WriteString(FINISectionName, AValueName, QString::number(AValue, 'g', 15));
  UpdateIniFile();
}

void TFormStatePersist::WriteValue(const QString &AValueName, int AValue) {
  FINIFile->WriteInteger(FINISectionName, AValueName, AValue);
  UpdateIniFile();
}

void TFormStatePersist::WriteValue(const QString &AValueName, bool AValue) {
  FINIFile->WriteInteger(FINISectionName, AValueName, AValue ? -1 : 0);
  UpdateIniFile();
}

void TFormStatePersist::WriteValue(const QString &AValueName, const QString &AValue) {
  FINIFile->WriteString(FINISectionName, AValueName, AValue);
  UpdateIniFile();
}

void TFormStatePersist::WriteValue(const QString &AValueName, const char *AValue) {
  WriteValue(AValueName, QString::fromUtf8(AValue));
}

void TFormStatePersist::DeleteValue(const QString &AValueName) {
  FINIFile->DeleteKey(FINISectionName, AValueName);
  UpdateIniFile();
}

void TFormStatePersist::ScaleConstraints(QWidget *AForm, double ADpi) {
  if (ADpi == 96.0)
    return;
  AForm->setMinimumHeight(ScaleToDpi(AForm->minimumHeight(), ADpi));
  AForm->setMinimumWidth(ScaleToDpi(AForm->minimumWidth(), ADpi));
}

int TFormStatePersist::RestoredExtent(int AStored, int ACurrent, int ADesktop, int AMinimum, int AMaximum) {
  if (AStored > ADesktop)
    return ADesktop;
  if (AMinimum > 0 && AStored < AMinimum)
    return AMinimum;
  if (AMaximum > 0 && AStored > AMaximum)
    return AMaximum;
  return AStored > 0 || AMinimum > 0 ? AStored : ACurrent;
}

void TFormStatePersist::Restore() {
  if (!FFrm)
    return;
  FRestoring = true;
  ReloadIniFile();
  const QScreen *screen = QGuiApplication::primaryScreen();
  ScaleConstraints(FFrm, screen ? screen->logicalDotsPerInch() : 96.0);
  const QPoint place = FFrm->pos();
  // A form never closed before opens at its designed size, or the size its contents ask for,
  // and centred on its owner (BeforeShow), not in the screen's corner.
  FPlaceStored = ReadValue(QStringLiteral("Left"), NoValue) != NoValue && ReadValue(QStringLiteral("Top"), NoValue) != NoValue;
  const QSize designed = FFrm->testAttribute(Qt::WA_Resized) ? FFrm->size() : FFrm->sizeHint().expandedTo(FFrm->size());
  const int top = ReadValue(QStringLiteral("Top"), place.y());
  const int left = ReadValue(QStringLiteral("Left"), place.x());
  const int width = ReadValue(QStringLiteral("Width"), designed.width());
  const int height = ReadValue(QStringLiteral("Height"), designed.height());
  const int state = ReadValue(QStringLiteral("WindowState"), 0);
  if (OnRestoreExtraData)
    OnRestoreExtraData(*this);
  const QRect desktop = FormVirtualDesktop();
  if (Resize) {
    auto limit = [](int v) { return v >= QWIDGETSIZE_MAX ? 0 : v; };
    FFrm->resize(
        RestoredExtent(width, FFrm->width(), desktop.width(), FFrm->minimumWidth(), limit(FFrm->maximumWidth())),
        RestoredExtent(height, FFrm->height(), desktop.height(), FFrm->minimumHeight(),
                       limit(FFrm->maximumHeight())));
  }
  if (AutoPosition && FPlaceStored) {
    FFrm->move(left, top);
    TTaskbarInfo taskbar;
    ReadTaskbarInfo(taskbar);
    FFrm->move(KeepClearOfTaskbar(QRect(FFrm->pos(), FFrm->size()), taskbar, desktop.width()).topLeft());
  }
  const Qt::WindowStates others = FFrm->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  FFrm->setWindowState(state == 2 ? others | Qt::WindowMaximized : others);
  FRestoring = false;
}

void TFormStatePersist::Save() {
  if (!FFrm)
    return;
  // A file marked read-only keeps what it holds, whoever runs the program.
  if (QFileInfo::exists(FINIFileName) && !(QFile::permissions(FINIFileName) & QFileDevice::WriteOwner))
    return;
  try {
    ReloadIniFile();
    FSaving = true;
    const bool placed = FFrm->isMaximized() || FFrm->isMinimized();
    const QRect normal = placed && FFrm->normalGeometry().isValid() ? FFrm->normalGeometry()
                                                                    : QRect(FFrm->pos(), FFrm->size());
    WriteValue(QStringLiteral("Top"), normal.top());
    WriteValue(QStringLiteral("Left"), normal.left());
    WriteValue(QStringLiteral("Width"), normal.width());
    WriteValue(QStringLiteral("Height"), normal.height());
    WriteValue(QStringLiteral("WindowState"), FFrm->isMinimized() ? 1 : (FFrm->isMaximized() ? 2 : 0));
    if (OnSaveExtraData)
      OnSaveExtraData(*this);
    FSaving = false;
    FINIFile->UpdateFile();
  } catch (...) {
    FSaving = false;
  }
}

QRect TFormStatePersist::SnapToDesktop(const QRect &AForm, const QRect &ADesktop) {
  QRect r = AForm;
  if (r.x() < ADesktop.x() - r.width() + FormEdgeKept)
    r.moveLeft(ADesktop.x() - r.width() + FormEdgeKept);
  else if (r.x() > FormRectRight(ADesktop) - FormEdgeKept)
    r.moveLeft(FormRectRight(ADesktop) - FormEdgeKept);
  if (r.y() < ADesktop.y())
    r.moveTop(ADesktop.y());
  else if (r.y() > FormRectBottom(ADesktop) - FormEdgeKept)
    r.moveTop(FormRectBottom(ADesktop) - FormEdgeKept);
  return r;
}

QRect TFormStatePersist::CentreInOwner(const QRect &AForm, const QRect &AOwner, const QRect &AWorkArea) {
  return CentredInArea(AForm, AOwner, AWorkArea);
}

QRect TFormStatePersist::ClampToArea(const QRect &AForm, const QRect &AArea) {
  QRect r = AForm;
  if (r.x() < AArea.x())
    r.moveLeft(AArea.x());
  else if (r.x() > FormRectRight(AArea) - FormEdgeKept)
    r.moveLeft(FormRectRight(AArea) - r.width());
  if (r.y() > FormRectBottom(AArea) - FormEdgeKept)
    r.moveTop(FormRectBottom(AArea) - r.height());
  else if (r.y() < AArea.y())
    r.moveTop(AArea.y());
  return r;
}

QRect TFormStatePersist::KeepClearOfTaskbar(const QRect &AForm, const TTaskbarInfo &ATaskbar, int ADesktopWidth) {
  QRect r = AForm;
  const QRect &bar = ATaskbar.Rect;
  if (bar.isEmpty())
    return r;
  const int testX = r.x() < 0 ? FormRectRight(r) : r.x();
  switch (ATaskbar.Position) {
  case tpLeft:
    if (r.x() < 0 && FormPointInRect(FormRectRight(r), r.y(), bar.adjusted(0, 0, FormEdgeKept, 0)))
      r.moveLeft(FormRectRight(bar) + FormEdgeKept - r.width());
    break;
  case tpTop:
    if (FormPointInRect(testX, r.y(), bar))
      r.moveTop(FormRectBottom(bar));
    break;
  case tpBottom:
    if (FormPointInRect(testX, r.y(), bar.adjusted(0, -FormEdgeKept, 0, 0)))
      r.moveTop(bar.y() - FormEdgeKept);
    break;
  case tpRight:
    if (FormRectRight(r) > ADesktopWidth && FormPointInRect(r.x(), r.y(), bar.adjusted(-FormEdgeKept, 0, 0, 0)))
      r.moveLeft(bar.x() - FormEdgeKept);
    break;
  default:
    break;
  }
  return r;
}

void TFormStatePersist::ExitSizeMove() {
  if (!FFrm)
    return;
  const QRect desktop = FormVirtualDesktop();
  QRect r = SnapToDesktop(QRect(FFrm->pos(), FFrm->size()), desktop);
  TTaskbarInfo taskbar;
  ReadTaskbarInfo(taskbar);
  r = KeepClearOfTaskbar(r, taskbar, desktop.width());
  if (r.topLeft() != FFrm->pos())
    FFrm->move(r.topLeft());
}

void TFormStatePersist::BeforeShow() {
  if (!FFrm || !FFrm->isWindow())
    return;
  QRect r(FFrm->pos(), FFrm->size());
  const QScreen *screen = FFrm->screen();
  const QRect workArea = screen ? screen->availableGeometry() : QRect();
  QWidget *owner = FFrm->parentWidget() ? FFrm->parentWidget()->window() : nullptr;
  const bool unplaced = !FPlaceStored && !FFrm->testAttribute(Qt::WA_Moved);
  if (unplaced && !owner)
    owner = QApplication::activeWindow() != FFrm ? QApplication::activeWindow() : nullptr;
  if ((AutoCenterInOwner || unplaced) && owner) {
    r = CentreInOwner(r, OwnerPlacementArea(owner), workArea);
  } else if (unplaced && !workArea.isEmpty()) {
    r = CentreInOwner(r, workArea, workArea);
  } else {
    r = ClampToArea(r, FormVirtualDesktop());
    if (QGuiApplication::screens().size() > 1 && !workArea.isEmpty())
      r = ClampToArea(r, workArea);
  }
  if (r.topLeft() != FFrm->pos())
    FFrm->move(r.topLeft());
}

bool TFormStatePersist::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FFrm) {
    switch (event->type()) {
    case QEvent::Close:
      Save();
      break;
    case QEvent::Show:
      BeforeShow();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (!FRestoring && FFrm->isVisible() && event->spontaneous())
        FMoveEndTimer->start();
      break;
    default:
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}
