/*
 * Asks for the subclass of a new library key with a drop-down list whose item order carries the
 * meaning. The base class builds the widgets, and each derived constructor calls SetChoices with
 * its texts and the subclass of its first item. OK closes the dialog only when an item is
 * selected, after which GetSubclass adds the item's index to that first subclass. Inserting,
 * removing or reordering items therefore changes the subclass numbers that the dialog returns.
 */
#include "libraryforms/LibKeySelSubclassSelection.h"

#include "components/FormStatePersist.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_LibKeySel_SubclassSelection::TFrm_LibKeySel_SubclassSelection(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_LibKeySel_SubclassSelection"));
  setWindowTitle(QStringLiteral("Element Type Selection Form"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(349, 94);

  Lab_Type = new QLabel(this);
  Lab_Type->setObjectName(QStringLiteral("Lab_Type"));
  Lab_Type->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Cb_Type = new QComboBox(this);
  Cb_Type->setObjectName(QStringLiteral("Cb_Type"));
  // Shown while the current index is -1, the state in which SetChoices leaves the box.
  Cb_Type->setPlaceholderText(QStringLiteral("Please select a type..."));
  Lab_Type->setBuddy(Cb_Type);
  auto *row = new QHBoxLayout;
  row->addWidget(Lab_Type);
  row->addWidget(Cb_Type, 1);

  Pan_Footer = new QWidget(this);
  Pan_Footer->setObjectName(QStringLiteral("Pan_Footer"));
  But_OK = new QPushButton(QStringLiteral("OK"), Pan_Footer);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("Cancel"), Pan_Footer);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *footer = new QHBoxLayout(Pan_Footer);
  footer->addStretch();
  footer->addWidget(But_OK);
  footer->addWidget(But_Cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addStretch();
  layout->addWidget(Pan_Footer);

  // OK goes through But_OKClick instead of straight to accept, so that a missing choice can keep
  // the dialog open. Cancel needs no check.
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->AutoPosition = false;
  FormStatePersist1->Resize = false;
  FormStatePersist1->Loaded();
}

TFrm_LibKeySel_SubclassSelection::~TFrm_LibKeySel_SubclassSelection() = default;

// Looks up one text per reference and keeps the order given, because the position in the list
// later decides the subclass.
QStringList TFrm_LibKeySel_SubclassSelection::MessageItems(std::initializer_list<TMessageRef> messages) {
  QStringList items;
  for (const TMessageRef &m : messages)
    items << GetMessageText(m.Type, m.Context, m.Number);
  return items;
}

void TFrm_LibKeySel_SubclassSelection::SetChoices(const QString &caption, const QString &label,
                                                  const QStringList &items, int firstSubclass) {
  setWindowTitle(caption);
  Lab_Type->setText(label);
  // Old items are removed first, so that calling this again replaces the choices and indexes start
  // at 0.
  Cb_Type->clear();
  Cb_Type->addItems(items);
  // A combo box can select its first item by itself when items are added. Clearing the selection
  // makes the user choose deliberately and lets But_OKClick detect that nothing was chosen.
  Cb_Type->setCurrentIndex(-1);
  FFirstSubclass = firstSubclass;
}

// Meaningful only after the dialog was accepted. Without a selection the index is -1 and the
// result is one below the first subclass, for example 16 for trip units or -1 for series elements.
int TFrm_LibKeySel_SubclassSelection::GetSubclass() const { return Cb_Type->currentIndex() + FFirstSubclass; }

void TFrm_LibKeySel_SubclassSelection::But_OKClick() {
  // The return leaves the dialog open with its state unchanged, so the user can choose and press
  // OK again.
  if (Cb_Type->currentIndex() < 0) {
    ShowInfoMessage(QStringLiteral("Please select a type from the drop-down box."));
    return;
  }
  accept();
}

TFrm_LibKeySel_SubclassSelection_Shunt::TFrm_LibKeySel_SubclassSelection_Shunt(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // The 22 items stand for subclasses 1 to 22. "Fixed PQ - MW/MVAr" at index 0 gives 1, "Fixed
  // Admittance - G/B (pu on study base)" at index 8 gives 9, and "Special - Controlled Shunt" at
  // index 21 gives 22.
  SetChoices(QStringLiteral("Shunt Type Selection Form"), QStringLiteral("Shunt Type:"),
             {QStringLiteral("Fixed PQ - MW/MVAr"),
              QStringLiteral("Fixed PQ - MW/Power Factor"),
              QStringLiteral("Fixed PQ - MVA/Power Factor"),
              QStringLiteral("Fixed PQ - MVA/MW"),
              QStringLiteral("Fixed PQ - kW/KVAr"),
              QStringLiteral("Fixed PQ - kW/Power Factor"),
              QStringLiteral("Fixed PQ - kVA/Power Factor"),
              QStringLiteral("Fixed PQ - kVA/kW"),
              QStringLiteral("Fixed Admittance - G/B (pu on study base)"),
              QStringLiteral("Fixed Admittance - G/B (% on study base)"),
              QStringLiteral("Fixed Admittance - G/B (pu on rating)"),
              QStringLiteral("Fixed Admittance - G/B (% on rating)"),
              QStringLiteral("Fixed Admittance - G/B (S)"),
              QStringLiteral("Fixed Impedance - R/X (pu on study base)"),
              QStringLiteral("Fixed Impedance - R/X (% on study base)"),
              QStringLiteral("Fixed Impedance - R/X (pu on rating)"),
              QStringLiteral("Fixed Impedance - R/X (% on rating)"),
              QStringLiteral("Fixed Impedance - R/X (Ohms)"),
              QStringLiteral("Constant Current - I (A)"),
              QStringLiteral("Constant Current - I (kA)"),
              QStringLiteral("Special - Tressal Arc Furnace"),
              QStringLiteral("Special - Controlled Shunt")},
             1);
}

TFrm_LibKeySel_SubclassSelection_Machine::TFrm_LibKeySel_SubclassSelection_Machine(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Motor gives 1 and Generator gives 2.
  SetChoices(QStringLiteral("Machine Type Selection Form"), QStringLiteral("Machine Type:"),
             {QStringLiteral("Motor"), QStringLiteral("Generator")}, 1);
}

TFrm_LibKeySel_SubclassSelection_Tx::TFrm_LibKeySel_SubclassSelection_Tx(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Numbering starts at 2 here, so the three catalogue texts stand for subclasses 2, 3 and 4. The
  // texts come from the message catalogue, yet the result depends on their position alone and not
  // on the wording.
  SetChoices(QStringLiteral("Transformer Type Selection Form"), QStringLiteral("Transformer Type:"),
             MessageItems({{5, 8020, 45}, {5, 8020, 46}, {5, 8020, 47}}), 2);
}

TFrm_LibKeySel_SubclassSelection_SeriesElement::TFrm_LibKeySel_SubclassSelection_SeriesElement(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Starts at 0, so the item index is itself the subclass: 0, 1 or 2.
  SetChoices(QStringLiteral("Series Element Type Selection"), QStringLiteral("Series Element Type:"),
             MessageItems({{5, 8011, 5}, {5, 8011, 6}, {5, 8011, 7}}), 0);
}

TFrm_LibKeySel_SubclassSelection_HarmonicData::TFrm_LibKeySel_SubclassSelection_HarmonicData(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Two choices with subclasses 0 and 1; message 70 must stay ahead of message 71 to keep them.
  SetChoices(QStringLiteral("Harmonic Data Type Selection"), QStringLiteral("Harmonic Data Type:"),
             MessageItems({{5, 8026, 70}, {5, 8026, 71}}), 0);
}

TFrm_LibKeySel_SubclassSelection_TimeVariantFunction::TFrm_LibKeySel_SubclassSelection_TimeVariantFunction(
    QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Message 152 gives subclass 0 and message 153 gives 1.
  SetChoices(QStringLiteral("Time Variant Function Type Selection"), QStringLiteral("Time Variant Function Type:"),
             MessageItems({{5, 8020, 152}, {5, 8020, 153}}), 0);
}

TFrm_LibKeySel_SubclassSelection_WindTurbineModel::TFrm_LibKeySel_SubclassSelection_WindTurbineModel(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Message 149 gives subclass 0 and message 150 gives 1.
  SetChoices(QStringLiteral("Wind Turbine Model Type Selection"), QStringLiteral("Wind Turbine Model Type:"),
             MessageItems({{5, 8020, 149}, {5, 8020, 150}}), 0);
}

TFrm_LibKeySel_SubclassSelection_Switch::TFrm_LibKeySel_SubclassSelection_Switch(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Six breaker types numbered from 1: "Air Circuit Breaker" gives 1 and "Ring Main Unit Circuit
  // Breaker" gives 6.
  SetChoices(QStringLiteral("Circuit Breaker Type Selection Form"), QStringLiteral("Circuit Breaker Type:"),
             {QStringLiteral("Air Circuit Breaker"), QStringLiteral("Moulded Case Circuit Breaker"),
              QStringLiteral("Vacuum Circuit Breaker"), QStringLiteral("Oil Circuit Breaker"),
              QStringLiteral("SF6 Circuit Breaker"), QStringLiteral("Ring Main Unit Circuit Breaker")},
             1);
}

TFrm_LibKeySel_SubclassSelection_TripUnit::TFrm_LibKeySel_SubclassSelection_TripUnit(QWidget *owner)
    : TFrm_LibKeySel_SubclassSelection(owner) {
  // Starts at 17 to agree with the trip unit key selections: Electronic is 17, Thermal-magnetic 18
  // and Magnetic 19. A change to this order or start has to be made there too, or new keys would
  // be listed under another release type.
  SetChoices(QStringLiteral("Trip Unit Type Selection Form"), QStringLiteral("Type of Trip Unit:"),
             {QStringLiteral("Electronic Release"), QStringLiteral("Thermal-magnetic Release"),
              QStringLiteral("Magnetic Release")},
             17);
}
