/*
 * Gives the trip-unit forms their shared frame: trip-unit models for the base form and an extra
 * page control on the device page. A derived form captions the single tab, fills Tab_TU1, makes
 * its grid with AddValueGrid and tests the list's size with CheckValueCount.
 */
#include "libraryforms/records/LibraryMStageTripUnit.h"

#include "components/PageControl.h"
#include "components/foundation/mtCheck.h"
#include "protection/models/DynamicGrid.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

TLibraryMStageTripUnitForm::TLibraryMStageTripUnitForm(QWidget *owner)
    : TLibraryMStageProtDeviceForm(std::make_unique<TMsNetDevice_TripUnit>(),
                                   std::make_unique<TMsDevice_TripUnit>(true),
                                   std::make_unique<TMsDevice_TripUnit>(true), owner) {
  QFrame *bevel = NewBevel("Bevel1");
  auto *flags = static_cast<QGridLayout *>(GroupBox3->layout());
  flags->addWidget(bevel, flags->rowCount(), 0, 1, 2);
  Panel4 = new QWidget(Pan_DeviceAttributes);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto *column = new QVBoxLayout(Panel4);
  column->setContentsMargins(0, 0, 0, 0);
  Panel5 = new QWidget(Panel4);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  PageControl4 = new TPageControl(Panel4);
  PageControl4->setObjectName(QStringLiteral("PageControl4"));
  Tab_TU1 = new QWidget(PageControl4);
  Tab_TU1->setObjectName(QStringLiteral("Tab_TU1"));
  // The caption stays empty until a derived form sets it by index 0.
  PageControl4->addTab(Tab_TU1, QString());
  column->addWidget(Panel5);
  column->addWidget(PageControl4, 1);
  AddDeviceGroup(Panel4);
  // Comes after AddDeviceGroup because a stretch factor is only taken for a widget already in the
  // layout.
  static_cast<QVBoxLayout *>(Pan_DeviceAttributes->layout())->setStretchFactor(Panel4, 1);
}

TMsDevice_TripUnit &TLibraryMStageTripUnitForm::TripUnit() const { return static_cast<TMsDevice_TripUnit &>(Device()); }

bool TLibraryMStageTripUnitForm::LoadWindow() {
  const bool loaded = TLibraryMStageProtDeviceForm::LoadWindow();
  // Only a new record takes its subclass from the form; in the other modes the device keeps what
  // it has.
  if (EditMode == emAdd)
    TripUnit().SetSubclass(SubClass);
  return loaded;
}

// The panel must not have a layout yet, since Qt refuses a second one and the grid would stay
// unplaced. The panel owns the grid as its parent.
TTuSettingGrid *TLibraryMStageTripUnitForm::AddValueGrid(QWidget *panel, const char *name, const QString &heading) {
  auto *grid = new TTuSettingGrid(panel);
  grid->setObjectName(QString::fromLatin1(name));
  grid->SetCellText(0, 0, heading);
  (new QVBoxLayout(panel))->addWidget(grid);
  return grid;
}

// A count of 0 fails and 1 passes; a failure brings up the first device page and focuses the grid.
bool TLibraryMStageTripUnitForm::CheckValueCount(int count, const QString &name, QWidget *grid) {
  return Check([&] { TmtCheck::MustBeGreaterInt(count, 0, name, {}, {}); }, grid, PageControl1, 0);
}
