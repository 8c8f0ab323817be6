/*
 * Runs the dialog that pairs a phase and an earth trip unit for a circuit breaker. Setup comes
 * first: it copies the caller's combination into FTripUnit and stores the library name and folder
 * that selecting and viewing need. A Select button goes through OpenReleaseMenu, which stores the
 * side in FSide, then SelectKey and ApplyKey. Key choices change FTripUnit at once, while the
 * name, description and rating label stay in their edits until But_OKClick has passed Check. The
 * caller's own combination is not written here; it reads the result through TripUnit().
 */
#include "libraryforms/records/Frm_CbTripUnit.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelRelayPD.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/DynamicGrid.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsDevice.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These limits go to the line edits, and Qt also cuts text set by code to them. A key name of 15
// characters that ApplyKey proposes therefore arrives as its first 12.
constexpr int CombinationNameLength = 12;
constexpr int CombinationDescriptionLength = 80;
constexpr int RatingLabelLength = 30;

// Indexed by TSide, whose values start at 1, so entry 0 is padding. The words are also part of the
// widgets' object names, by which ShowSide finds them, so they must not be translated or reworded
// on their own.
const char *const SideNames[] = {"", "Phase", "Earth"};

// The key selection of each release type, and the value column a key must hold above 0 to
// offer each side's protection.
struct TReleaseRow {
  // SelectKey looks a row up by this value, so each subclass that a menu handler passes needs its
  // row here.
  int Subclass;
  // Makes the selection form for a given owner. The same pointer also tells the form and the
  // library data wizard which kind of key is wanted.
  TLibKeySelClass FormClass;
};
const TReleaseRow ReleaseRows[] = {
    {MsElectronicTripUnit, &LibKeySelClass<TFrm_LibKeySelTripUnitElectronicPD>},
    {MsThermalMagneticTripUnit, &LibKeySelClass<TFrm_LibKeySelTripUnitThermalMagneticPD>},
    {MsMagneticTripUnit, &LibKeySelClass<TFrm_LibKeySelTripUnitMagneticPD>},
};
// Indexed by TSide like SideNames: a selection for earth asks for keys with INTVAL5 above 0, one
// for phase for INTVAL2.
const char *const SideColumns[] = {"", "INTVAL2", "INTVAL5"};

// Indexed by the side just selected, not by the side being offered: entry 1, after a phase
// selection, asks about earth.
const char *const BothSidesQuestions[] = {
    "",
    "The trip unit you have selected provides earth protection as well as phase. Would you like to use it for earth "
    "protection as well?",
    "The trip unit you have selected provides phase protection as well as earth. Would you like to use it for phase "
    "protection as well?"};

int OtherSide(int side) { return side == TFrm_CbTripUnit::sdPhase ? TFrm_CbTripUnit::sdEarth : TFrm_CbTripUnit::sdPhase; }

// As in Unit, a side other than sdPhase counts as earth.
bool OffersSide(TTripUnit &unit, int side) {
  return side == TFrm_CbTripUnit::sdPhase ? unit.HasPhaseElement() : unit.HasEarthElement();
}

// A null list counts as empty, so null and empty are equal. Values are compared position by
// position: 100, 160 against 160, 100 is a difference although both hold the same ratings.
bool SameRatings(const TTuRatingColl *a, const TTuRatingColl *b) {
  const int count = a ? a->Count() : 0;
  if (count != (b ? b->Count() : 0))
    return false;
  for (int i = 0; i < count; ++i)
    if (!FloatsEqual(a->GetValue(i), b->GetValue(i), 0))
      return false;
  return true;
}

// The object name matters here, since ShowSide keeps no pointer to these labels and searches for
// them by name.
QLabel *ValueLabel(QWidget *parent, const QString &name) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

QPushButton *Button(QWidget *parent, const QString &name, const char *caption) {
  auto *button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
  // take the Enter key. Turning that off leaves Enter to the default button, OK.
  button->setAutoDefault(false);
  return button;
}

} // namespace

// Builds the widgets and an empty combination, but shows no data; that waits for Setup. The empty
// combination is also what a null argument to Setup leaves in place.
TFrm_CbTripUnit::TFrm_CbTripUnit(QWidget *owner) : QDialog(owner), FTripUnit(std::make_unique<TCbTripUnit>()) {
  setObjectName(QStringLiteral("Frm_CbTripUnit"));
  setWindowTitle(QStringLiteral("Circuit Breaker Trip Unit"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  auto *layout = new QVBoxLayout(this);
  for (const char *text : {"This form enables you to combine a pair of trip units to form a single item offering both "
                           "phase and earth protection. The pair are then associated with your circuit breaker as a "
                           "single entity.",
                           "It is not necessary to select a trip unit for both phase and earth.  However, it is "
                           "necessary to select at least one of them."}) {
    auto *label = new QLabel(QString::fromLatin1(text), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto *properties = new QGroupBox(QStringLiteral("Properties for this Combination of Trip Units"), this);
  auto *grid = new QGridLayout(properties);
  Ed_Name = new QLineEdit(properties);
  Ed_Name->setObjectName(QStringLiteral("Ed_Name"));
  Ed_Name->setMaxLength(CombinationNameLength);
  Ed_Description = new QLineEdit(properties);
  Ed_Description->setObjectName(QStringLiteral("Ed_Description"));
  Ed_Description->setMaxLength(CombinationDescriptionLength);
  Lab_RatingInfo = new QLabel(QStringLiteral("Your combination of trip units defines an Electronic device. Use this "
                                             "list to define the ratings that this combination should employ."),
                              properties);
  Lab_RatingInfo->setObjectName(QStringLiteral("Lab_RatingInfo"));
  Lab_RatingInfo->setWordWrap(true);
  // A wrapped label in a grid is given one line's height unless it asks for its three.
  Lab_RatingInfo->setMinimumHeight(3 * Lab_RatingInfo->fontMetrics().lineSpacing() + 4);
  Lab_RatingLabel = new QLabel(QStringLiteral("Label to be used to describe rating:"), properties);
  Lab_RatingLabel->setObjectName(QStringLiteral("Lab_RatingLabel"));
  Ed_RatingLabel = new QLineEdit(properties);
  Ed_RatingLabel->setObjectName(QStringLiteral("Ed_RatingLabel"));
  Ed_RatingLabel->setMaxLength(RatingLabelLength);
  Lab_RatingLabel->setBuddy(Ed_RatingLabel);
  Pan_Rating = new QWidget(properties);
  Pan_Rating->setObjectName(QStringLiteral("Pan_Rating"));
  RatingGrid = new TTuSettingGrid(Pan_Rating);
  RatingGrid->setObjectName(QStringLiteral("RatingGrid"));
  RatingGrid->SetCellText(0, 0, QStringLiteral("(A)"));
  (new QVBoxLayout(Pan_Rating))->addWidget(RatingGrid);
  Pan_Rating->layout()->setContentsMargins(0, 0, 0, 0);
  Pan_Rating->setFixedWidth(110);
  Pan_Rating->setMinimumHeight(110);
  grid->addWidget(new QLabel(QStringLiteral("Name:"), properties), 0, 0);
  grid->addWidget(Ed_Name, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Description:"), properties), 1, 0);
  grid->addWidget(Ed_Description, 1, 1, 1, 2);
  grid->addWidget(Lab_RatingInfo, 2, 0, 1, 2);
  grid->addWidget(Pan_Rating, 2, 2, 3, 1);
  grid->addWidget(Lab_RatingLabel, 3, 0);
  grid->addWidget(Ed_RatingLabel, 3, 1);
  grid->setRowStretch(2, 1);
  layout->addWidget(properties);
  // Both sides are built by one pass each, so a widget added here appears in both groups. The
  // suffix keeps their object names apart.
  for (int side : {sdPhase, sdEarth}) {
    const QString suffix = QString::fromLatin1(SideNames[side]);
    auto *group = new QGroupBox(QStringLiteral("Trip Unit to use for %1 Protection").arg(suffix), this);
    group->setObjectName(QStringLiteral("Gb_") + suffix);
    auto *sideGrid = new QGridLayout(group);
    const char *captions[] = {"Library Key Name:", "Description:", "Type of Release:"};
    const char *values[] = {"Lab_KeyName", "Lab_Description", "Lab_ReleaseType"};
    for (int row = 0; row < 3; ++row) {
      sideGrid->addWidget(new QLabel(QString::fromLatin1(captions[row]), group), row, 0);
      // Gives names such as Lab_KeyNamePhase_val. ShowSide puts the same three parts together
      // again, so a change here must be made there too.
      sideGrid->addWidget(ValueLabel(group, QString::fromLatin1(values[row]) + suffix + QStringLiteral("_val")), row, 1);
    }
    sideGrid->setColumnStretch(1, 1);
    auto *buttons = new QVBoxLayout;
    QPushButton *select = Button(group, QStringLiteral("But_Select") + suffix, "Select...");
    QPushButton *view = Button(group, QStringLiteral("But_View") + suffix, "View...");
    QPushButton *deselect = Button(group, QStringLiteral("But_Deselect") + suffix, "Deselect...");
    buttons->addWidget(select);
    buttons->addWidget(view);
    buttons->addWidget(deselect);
    sideGrid->addLayout(buttons, 0, 2, 3, 1);
    layout->addWidget(group);
    (side == sdPhase ? But_SelectPhase : But_SelectEarth) = select;
    (side == sdPhase ? But_ViewPhase : But_ViewEarth) = view;
    (side == sdPhase ? But_DeselectPhase : But_DeselectEarth) = deselect;
  }
  But_OK = Button(this, QStringLiteral("But_OK"), "&OK");
  But_OK->setDefault(true);
  But_Cancel = Button(this, QStringLiteral("But_Cancel"), "&Cancel");
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(But_OK);
  bottom->addWidget(But_Cancel);
  layout->addLayout(bottom);
  // One menu serves both sides. Its actions tell the release type alone; the side comes from
  // FSide.
  puReleaseType = new QMenu(this);
  puReleaseType->setObjectName(QStringLiteral("puReleaseType"));
  miReleaseElectronic = puReleaseType->addAction(QStringLiteral("Electronic Release"));
  miReleaseElectronic->setObjectName(QStringLiteral("miReleaseElectronic"));
  miReleaseThermalMagnetic = puReleaseType->addAction(QStringLiteral("Thermal-magnetic Release"));
  miReleaseThermalMagnetic->setObjectName(QStringLiteral("miReleaseThermalMagnetic"));
  miReleaseMagnetic = puReleaseType->addAction(QStringLiteral("Magnetic Release"));
  miReleaseMagnetic->setObjectName(QStringLiteral("miReleaseMagnetic"));
  // The menu opens from a click or from the keyboard, below the button.
  connect(But_SelectPhase, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_SelectPhaseMouseUp);
  connect(But_SelectEarth, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_SelectEarthMouseUp);
  connect(But_ViewPhase, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_ViewPhaseClick);
  connect(But_ViewEarth, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_ViewEarthClick);
  connect(But_DeselectPhase, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_DeselectPhaseClick);
  connect(But_DeselectEarth, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_DeselectEarthClick);
  connect(miReleaseElectronic, &QAction::triggered, this, &TFrm_CbTripUnit::miReleaseElectronicClick);
  connect(miReleaseThermalMagnetic, &QAction::triggered, this, &TFrm_CbTripUnit::miReleaseThermalMagneticClick);
  connect(miReleaseMagnetic, &QAction::triggered, this, &TFrm_CbTripUnit::miReleaseMagneticClick);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_CbTripUnit::But_OKClick);
  // Rejecting needs no undo: the edits and key choices have touched the dialog's copy, not the
  // caller's combination.
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header merely forward-declares TCbTripUnit, and the unique_ptr needs
// the full type to delete it.
TFrm_CbTripUnit::~TFrm_CbTripUnit() = default;

void TFrm_CbTripUnit::Setup(TCbTripUnit *combination, const TCbTripUnitColl &combinations,
                            const QString &libraryFolder, const QString &libraryName) {
  // The collection is kept by address for the name test in Check, so it must outlive the use of
  // this dialog.
  FCombinations = &combinations;
  FLibraryFolder = libraryFolder;
  FLibraryName = libraryName;
  if (combination)
    FTripUnit->Assign(*combination);
  FTripUnit->SetLibrary(libraryName, libraryFolder);
  // The keys are looked up again in this library: their versions and deleted flags are now.
  FTripUnit->Phase.SetKeyId(FTripUnit->Phase.KeyId());
  FTripUnit->Earth.SetKeyId(FTripUnit->Earth.KeyId());
  Ed_Name->setText(FTripUnit->Name());
  Ed_Description->setText(FTripUnit->Description());
  Ed_RatingLabel->setText(FTripUnit->GetRatingLabel());
  // The grid gets the address of the copy's own rating list. FTripUnit must therefore not be
  // replaced by another object while the grid uses it; Setup assigns into the existing one.
  RatingGrid->SetSettingList(&FTripUnit->Ratings);
  RatingGrid->RefreshFromColl();
  ShowSide(sdPhase);
  ShowSide(sdEarth);
  UpdateRatingControls();
}

// The View buttons are left as ShowSide set them, so the library data of a chosen key can still be
// looked at. The renamed Cancel button still rejects, which tells the caller that there is nothing
// to take.
void TFrm_CbTripUnit::SetReadOnly() {
  But_Cancel->setText(QStringLiteral("&Close"));
  But_OK->hide();
  for (QLineEdit *edit : {Ed_Name, Ed_Description, Ed_RatingLabel})
    edit->setReadOnly(true);
  for (QPushButton *button : {But_SelectPhase, But_DeselectPhase, But_SelectEarth, But_DeselectEarth})
    button->setEnabled(false);
  RatingGrid->SetEditable(false);
}

// Although the method is const, it returns a reference through which the callers change the copy,
// because a const unique_ptr does not make its object const.
TTripUnit &TFrm_CbTripUnit::Unit(int side) const { return side == sdPhase ? FTripUnit->Phase : FTripUnit->Earth; }

// Must be called after each change of a side's key, since the labels are not bound to the unit. A
// side without a key gets empty texts and a disabled View button.
void TFrm_CbTripUnit::ShowSide(int side) {
  const QString suffix = QString::fromLatin1(SideNames[side]);
  const auto label = [this, &suffix](const char *name) {
    return findChild<QLabel *>(QString::fromLatin1(name) + suffix + QStringLiteral("_val"));
  };
  TTripUnit &unit = Unit(side);
  QLabel *labels[] = {label("Lab_KeyName"), label("Lab_Description"), label("Lab_ReleaseType")};
  findChild<QPushButton *>(QStringLiteral("But_View") + suffix)->setEnabled(unit.HasKey());
  const QString texts[] = {unit.HasKey() ? unit.GetName() : QString(), unit.HasKey() ? unit.GetDescription() : QString(),
                           unit.HasKey() ? unit.GetReleaseTypeText() : QString()};
  // Red marks a key that has been deleted from the library; the View button stays enabled for it,
  // and ViewKey explains the case.
  const QString colour = unit.KeyDeleted() ? QStringLiteral("color: red") : QStringLiteral("color: blue");
  for (int i = 0; i < 3; ++i) {
    labels[i]->setText(texts[i]);
    labels[i]->setStyleSheet(colour);
  }
}

// Only an electronic pair has ratings of its own: both units electronic, or one electronic
// and the other side empty.
bool TFrm_CbTripUnit::RatingControlsEnabled() const {
  // An empty side is accepted before its subclass is asked for, so GetSubclass is read just for a
  // unit that has a key.
  const auto electronicOrEmpty = [this](int side) {
    return !Unit(side).HasKey() || Unit(side).GetSubclass() == MsElectronicTripUnit;
  };
  // The first test is needed because two empty sides would both pass electronicOrEmpty. Electronic
  // with an empty side gives true, electronic with thermal-magnetic false, and two empty sides
  // false.
  return (Unit(sdPhase).HasKey() || Unit(sdEarth).HasKey()) && electronicOrEmpty(sdPhase) &&
         electronicOrEmpty(sdEarth);
}

// Follows each key change, from Setup, ApplyKey and Deselect. It enables or greys the controls
// without clearing them, so ratings and a label already entered come back into use if the pair
// becomes electronic again before OK.
void TFrm_CbTripUnit::UpdateRatingControls() {
  const bool enabled = RatingControlsEnabled();
  for (QWidget *w : std::initializer_list<QWidget *>{Lab_RatingInfo, Lab_RatingLabel, Ed_RatingLabel})
    w->setEnabled(enabled);
  RatingGrid->SetEnabled(enabled);
}

void TFrm_CbTripUnit::OpenReleaseMenu(int side, QPushButton *button) {
  // The side is stored before the menu opens: popup returns at once, and the menu handler that
  // calls SelectKey runs later with the release type as its sole argument.
  FSide = side;
  puReleaseType->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TFrm_CbTripUnit::But_SelectPhaseMouseUp() { OpenReleaseMenu(sdPhase, But_SelectPhase); }
void TFrm_CbTripUnit::But_SelectEarthMouseUp() { OpenReleaseMenu(sdEarth, But_SelectEarth); }
// The three handlers differ in the subclass alone; the side is the one that OpenReleaseMenu stored
// last.
void TFrm_CbTripUnit::miReleaseElectronicClick() { SelectKey(MsElectronicTripUnit); }
void TFrm_CbTripUnit::miReleaseThermalMagneticClick() { SelectKey(MsThermalMagneticTripUnit); }
void TFrm_CbTripUnit::miReleaseMagneticClick() { SelectKey(MsMagneticTripUnit); }

// Lets the user pick a key of the release type for the side in FSide, or create one when the
// library has none to show, and passes it to ApplyKey. Errors from the form, the wizard or
// ApplyKey are shown here and do not reach the Qt event loop.
void TFrm_CbTripUnit::SelectKey(int subclass) {
  try {
    const TReleaseRow *row = std::find_if(std::begin(ReleaseRows), std::end(ReleaseRows),
                                          [subclass](const TReleaseRow &r) { return r.Subclass == subclass; });
    // The unique_ptr owns the form although this dialog is its parent. It is deleted at the end of
    // the block, and Qt then takes it off the parent's list of children, so it is not deleted
    // twice.
    std::unique_ptr<TFrm_LibKeySel> form(row->FormClass(this));
    form->SetFormClass(row->FormClass);
    form->SetLibrary(1, FLibraryName, FLibraryFolder);
    // The cast relies on each form class in ReleaseRows deriving from TFrm_LibKeySelTripUnitPD; a
    // row with another form would break it.
    static_cast<TFrm_LibKeySelTripUnitPD &>(*form).SetRequiredPositiveColumn(QString::fromLatin1(SideColumns[FSide]));
    // 0 stands for no choice. It remains when the selection is cancelled, when no wizard is
    // installed and when the wizard creates nothing, and the side then keeps its present key.
    int keyId = 0;
    if (form->LoadKeys()) {
      if (form->exec() == QDialog::Accepted)
        keyId = form->SelectedKey().KeyId();
    } else {
      ShowInfoMessage(QStringLiteral("This library does not contain any trip unit library keys."));
      TLibKeyCreated created;
      const auto &wizard = LibraryKeyCalls().AcquireLibraryDataWizard;
      if (wizard && wizard(row->FormClass, FLibraryName, FLibraryFolder, subclass, tcProtectionDevice, created))
        keyId = created.KeyId;
    }
    // A key just created by the wizard takes the same path as one picked from the list, so the
    // same questions and defaults follow.
    if (keyId > 0)
      ApplyKey(FSide, keyId);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// Sets the key of one side and, if the other side is empty, offers the same key for that too. With
// earth empty, a phase key that also has an earth element leads to the question, and Yes puts the
// one key id on both sides. A key already present on the other side is left alone and no question
// is asked.
void TFrm_CbTripUnit::ApplyKey(int side, int keyId) {
  TTripUnit &unit = Unit(side);
  unit.SetKeyId(keyId);
  ShowSide(side);
  const int other = OtherSide(side);
  if (!Unit(other).HasKey()) {
    if (OffersSide(unit, other) && ConfirmYesNo(QString::fromLatin1(BothSidesQuestions[side]))) {
      Unit(other).SetKeyId(keyId);
      ShowSide(other);
    }
    // Runs when the other side was empty on entry, even if the question has filled it since. A
    // name the user has typed is kept; with an empty name, the description is replaced along with
    // it.
    if (Ed_Name->text().isEmpty()) {
      Ed_Name->setText(unit.GetName());
      Ed_Description->setText(unit.GetDescription());
    }
  }
  UpdateRatingControls();
}

// Clears the one side and leaves the name, the description and the ratings as they are.
void TFrm_CbTripUnit::Deselect(int side) {
  Unit(side).ClearKey();
  ShowSide(side);
  UpdateRatingControls();
}

void TFrm_CbTripUnit::But_DeselectPhaseClick() { Deselect(sdPhase); }
void TFrm_CbTripUnit::But_DeselectEarthClick() { Deselect(sdEarth); }

// Shows the library data of a side's key. The tests run from the cheapest on: a deleted key and an
// absent viewer are reported before the library is opened.
void TFrm_CbTripUnit::ViewKey(int side) {
  try {
    TTripUnit &unit = Unit(side);
    if (unit.KeyDeleted()) {
      ShowInfoMessage(QStringLiteral("This trip unit has been deleted from the library and it is therefore not "
                                     "possible to view its data."));
      return;
    }
    const auto &view = LibraryKeyCalls().ViewLibraryKeyData;
    if (!view) {
      ShowInfoMessage(QStringLiteral("Viewing a trip unit's library data is not available."));
      return;
    }
    TLibDBTables library;
    if (!library.OpenLibraryTables(FLibraryName, FLibraryFolder, false, true, false, false))
      return;
    // The viewer is handed the open tables and no key id, so the key's record has to be located
    // before the call.
    if (!library.LocateKeyRecord(unit.KeyId(), unit.KeyVersion(), 0))
      throw Exception(QStringLiteral("The trip unit's key %1 is not in the library.").arg(unit.KeyId()));
    view(tcProtectionDevice, unit.GetSubclass(), library);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_CbTripUnit::But_ViewPhaseClick() { ViewKey(sdPhase); }
void TFrm_CbTripUnit::But_ViewEarthClick() { ViewKey(sdEarth); }

// Tests the combination as it stands: keys and ratings come from the copy, the name, description
// and label from the edits. It changes no data, so a refused OK leaves all entries for correction.
bool TFrm_CbTripUnit::Check() {
  TTripUnit &phase = FTripUnit->Phase;
  TTripUnit &earth = FTripUnit->Earth;
  const bool both = phase.HasKey() && earth.HasKey();
  const auto tmOrMagnetic = [](int subclass) {
    return subclass == MsThermalMagneticTripUnit || subclass == MsMagneticTripUnit;
  };
  const QString name = Ed_Name->text().trimmed();
  const QString description = Ed_Description->text();
  // An entry with the same Id is this combination itself, so confirming it unchanged is not
  // refused. Without a collection the index is -1 and no name counts as taken.
  const auto nameTaken = [&] {
    const int index = FCombinations ? FCombinations->IndexOfNames(name, description) : -1;
    return index >= 0 && FCombinations->GetItem(index)->Id != FTripUnit->Id;
  };
  const bool electronic = RatingControlsEnabled();
  // One rule: a test that returns true when the rule is broken, the message for it, and the
  // control to focus, null where no single control is to blame.
  struct TRule {
    std::function<bool()> Fails;
    const char *Message;
    QWidget *Focus;
  };
  const TRule rules[] = {
      {[&] { return !phase.HasKey() && !earth.HasKey(); },
       "Please select a trip unit to be used for phase or earth protection.", nullptr},
      {[&] { return phase.HasKey() && !phase.HasPhaseElement(); },
       "The trip unit you have selected for phase protection does not provide this facility. Please select another.",
       nullptr},
      {[&] { return earth.HasKey() && !earth.HasEarthElement(); },
       "The trip unit you have selected for earth protection does not provide this facility. Please select another.",
       nullptr},
      {[&] { return both && phase.GetSubclass() != earth.GetSubclass(); },
       "Please ensure that the type of release for the phase and earth trip units is the same", nullptr},
      {[&] {
         // The rule before this one has made sure that both release types are equal, so testing
         // the phase unit's type is enough. Ratings of 100, 160 against 100, 200 are refused; an
         // electronic pair is let through, as it uses its own ratings.
         return both && tmOrMagnetic(phase.GetSubclass()) && !SameRatings(phase.GetRatingList(), earth.GetRatingList());
       },
       "The ratings associated with the phase and earth trip units are not the same. Please select devices whose "
       "ratings are the same.",
       nullptr},
      {[&] { return name.isEmpty(); }, "Please specify a name for this trip unit combination.", Ed_Name},
      {nameTaken,
       "A trip unit combination with this name and description has already been associated with the circuit breaker. "
       "Please specify a different name and/or description.",
       Ed_Name},
      {[&] { return electronic && FTripUnit->Ratings.Count() == 0; },
       "Please specify at least one rating for this trip unit combination.", RatingGrid},
      {[&] { return electronic && Ed_RatingLabel->text().trimmed().isEmpty(); },
       "Please specify a label that will be used to describe the rating.", Ed_RatingLabel},
  };
  // Stops at the first broken rule, so the user sees one message at a time and a rule may rely on
  // those before it.
  for (const TRule &rule : rules)
    if (rule.Fails()) {
      ShowInfoMessage(QString::fromLatin1(rule.Message));
      if (rule.Focus)
        rule.Focus->setFocus();
      return false;
    }
  return true;
}

// Moves the edits into the copy once Check has passed. The name is trimmed as in Check, so the
// name stored is the name tested.
void TFrm_CbTripUnit::But_OKClick() {
  try {
    if (!Check())
      return;
    FTripUnit->SetName(Ed_Name->text().trimmed());
    FTripUnit->SetDescription(Ed_Description->text());
    // For an electronic pair just the label needs storing, since Check has read the ratings from
    // the copy itself. For other pairs any ratings and label left from an earlier electronic
    // choice are dropped.
    if (RatingControlsEnabled())
      FTripUnit->RatingLabel = Ed_RatingLabel->text().trimmed();
    else {
      // The pair's ratings are those of its trip units' devices.
      FTripUnit->Ratings.Clear();
      FTripUnit->RatingLabel.clear();
    }
    // Reached when nothing has thrown; after an error the dialog stays open.
    accept();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}
