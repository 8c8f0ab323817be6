#pragma once

#include "arcflash/common/ArcFlashRoutines.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class TFrm_HTMLViewer;
class TMSWordDoc;
class TqvMessagesLookupComboBox;

// The hazard label options: the label format, the template labels are published with and
// the units of distances and energies. A chosen template is checked before it is accepted.
class TFrm_ArcFlashLabelOptions : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_ArcFlashLabelOptions(QWidget *AOwner);
  ~TFrm_ArcFlashLabelOptions() override;

  int LabelEdition() const { return FLabelEdition; }
  void SetLabelEdition(int AEdition) { FLabelEdition = AEdition; }
  bool TemplateAccepted() const { return FTemplateAccepted; }
  QString GetTemplateLocation() const;
  void SetTemplateLocation(const QString &APath);
  int GetUnits() const;
  void SetUnits(int AUnits);

  // Picks a template (through the file chooser); a different file becomes the template
  // only when its check accepts it.
  void SelectTemplate();
  bool CheckTemplate(const QString &APath);
  void CheckHeadlineBookmarks(TMSWordDoc &ADocument);
  bool CheckLabelTable(TMSWordDoc &ADocument);
  // Offers the default template of the new format.
  void ChangeLabelFormat(const QString &AFormatText);

  virtual bool TemplateHasBookmarks(TMSWordDoc &ADocument) = 0;
  virtual QString GetProgramFolder() const = 0;
  virtual int GetLabelFormat() const = 0;
  virtual QString GetLabelFormatText() const = 0;
  virtual QString GetTemplatesFolder() const = 0;
  virtual void SetLabelFormat(int AFormat) = 0;
  virtual void ShowCustomTemplateInfo() = 0;

  // The file chooser of "Select...": given the start folder and file, the chosen path or
  // an empty text.
  std::function<QString(const QString &, const QString &)> ChooseTemplateFile;

public slots:
  void But_TemplateSelectClick();
  void But_TemplateDefaultClick();
  void But_ViewCustomTemplateInfoClick();
  void But_ViewLabelFormatInfoClick();
  void But_OKClick();

protected:
  void ShowInfoPage(const QString &AFileName, const QString &ATitle);
  QWidget *FormatRow() const { return FFormatRow; }
  void ClearTemplateAccepted() { FTemplateAccepted = false; }

private:
  int FLabelEdition = 3;
  bool FTemplateAccepted = false;
  QLabel *FTemplateLocation;
  QRadioButton *FMetric;
  QRadioButton *FImperial;
  QWidget *FFormatRow;
  std::unique_ptr<TFrm_HTMLViewer> FViewer;
};

// The options dialog of the program: formats from the message catalogue, folders from the
// installation, templates recognised by the bookmark names of the owner's edition.
class TFrm_ArcFlashLabelOptions_Main : public TFrm_ArcFlashLabelOptions {
  Q_OBJECT
public:
  // ABookmarkEdition: the edition of the results window that owns the dialog, 1 for any
  // other owner.
  TFrm_ArcFlashLabelOptions_Main(QWidget *AOwner, int ABookmarkEdition);

  int BookmarkEdition() const { return FBookmarkEdition; }
  bool TemplateHasBookmarks(TMSWordDoc &ADocument) override;
  QString GetProgramFolder() const override;
  int GetLabelFormat() const override;
  QString GetLabelFormatText() const override;
  QString GetTemplatesFolder() const override;
  void SetLabelFormat(int AFormat) override;
  void ShowCustomTemplateInfo() override;

public slots:
  void Cbo_LabelFormat_MainChange();

private:
  int FBookmarkEdition;
  TqvMessagesLookupComboBox *FLabelFormat;
};


// Shows the label options as both callers do: the dialog of the owner's bookmark edition
// starts from the choices, and from the study's label edition when one is given (0: the
// dialog's own); on OK the choices take what the user chose. False on Cancel, the choices
// untouched.
bool EditArcFlashLabelOptions(QWidget *AOwner, int ABookmarkEdition, int ALabelEdition,
                              TArcFlashLabelChoices &AChoices);
// Lets the program options dialog open the label options.
void InstallArcFlashOptionsEditor();
