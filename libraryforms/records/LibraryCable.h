/*
 * Declares the cable variant of the line record form: it overrides the load, change test, pre-post
 * and check steps and holds the widgets they work on. The curve object and the manufacturer list
 * are owned through unique_ptr, while the graph is kept as a plain pointer. Callers get the form
 * from the factory function at the end, as a pointer to the base form.
 */
#pragma once

#include "libraryforms/records/LibraryLine.h"

class QCheckBox;
class QLineEdit;
class QToolButton;
class TManufacturerList;
class TqvMPGraphBox;
class TqvMessagesLookupComboBox;
class TWithstandCurve_Cable;

// The record form of cable keys: the line form with the cable's manufacturer, its construction
// on the "General Information" page and the conductor's short-time withstand drawn from them.
class TLibraryCableForm : public TLibraryLineForm {
  Q_OBJECT
public:
  explicit TLibraryCableForm(QWidget *owner = nullptr);
  // Needs a body in a source file, because the unique_ptr members hold types that are only forward
  // declared here.
  ~TLibraryCableForm() override;

  bool LoadWindow() override;
  bool RecordHasChanged() override;
  void BeforePost() override;

  void Tab_WithstandShow();
  void Chk_ShowOneSecondIsqrTClick();
  void Img_HelpClick();

  QLabel *Label_PuLength;
  TqvMessagesLookupComboBox *Cbo_PuLength;
  QLabel *Label_NumOfCores;
  TqvMessagesLookupComboBox *Cbo_NumOfCores;
  QLabel *Label_Armour;
  TqvMessagesLookupComboBox *Cbo_Armour;
  QLabel *Label_Sheath;
  TqvMessagesLookupComboBox *Cbo_Sheath;
  QGroupBox *GroupBox6;
  QLabel *Label_ConductorMaterial;
  TqvMessagesLookupComboBox *Cbo_ConductorMaterial;
  QLabel *Label_Insulation;
  TqvMessagesLookupComboBox *Cbo_Insulation;
  QLabel *Label_csa;
  TDBEdit *DBEdit_csa;
  QLabel *Label_csaUnits;
  TqvMessagesLookupComboBox *Cbo_csaUnits;
  QWidget *Tab_Withstand;
  QWidget *Pan_Graph;
  QLabel *Lab_NoData;
  QLabel *Label_OneSecondIsqrT;
  QLineEdit *Ed_OneSecondIsqrT;
  QCheckBox *Chk_ShowOneSecondIsqrT;
  QToolButton *Img_Help;

  // Dereferences the pointer without a test, so FWithstand must be set before the first call.
  TWithstandCurve_Cable &Withstand() const { return *FWithstand; }
  TqvMPGraphBox *Graph() const { return FGraph; }

protected:
  std::vector<TLibraryCheck> Checks() override;

private:
  std::unique_ptr<TManufacturerList> FManufacturers;
  std::unique_ptr<TWithstandCurve_Cable> FWithstand;
  TqvMPGraphBox *FGraph = nullptr;
  QString FShownManufacturer;
};

std::unique_ptr<TLibraryForm> MakeLibraryCableForm(int subClass, QWidget *owner);
