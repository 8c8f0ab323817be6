#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class TArcFlashFault;
class TArcFlashFaultColl;
class TQRBand;
class TQRImage;
class TQRLabel;
class TQRShape;
class TQuickRep;

// The rows a hazard label can carry, top to bottom.
enum class TArcFlashLabelRow { FlashProtBoundary, IncidentEnergy, PPEClothing, HRC, ShockHazard, LimitedApproach,
                               RestrictedApproach, ProhibitedApproach, BoltedFaultCurrent, DateOfAnalysis, EquipmentID };

// How a label form differs from the plain first-edition one: its header, its rows, whether
// the incident energy is bold and whether the short rows' values sit further left.
struct TArcFlashLabelStyle {
  int LabelFormat = 2; // 0 European, 1 American, 2 the plain format
  bool Later = false;  // edition 2 and later
  std::vector<TArcFlashLabelRow> Rows;
  bool EnergyBold = false;
  bool NarrowCaptions = false;
  // The style of the format for a study of the edition.
  static TArcFlashLabelStyle For(int ALabelFormat, int AEdition);
};

// A sheet of hazard warning labels, printed or previewed without Word: four labels to an A4
// page in two columns, either one label for every location of a study or the label of one
// location at a chosen place of the page (0 top left, 1 bottom left, 2 top right, 3 bottom
// right). One form serves every label format and edition; the named subclasses choose the style.
class TFrm_ArcFlashLabelPrint : public QWidget {
  Q_OBJECT
public:
  TFrm_ArcFlashLabelPrint();
  ~TFrm_ArcFlashLabelPrint() override;

  // The label of the fault at the position; the run date and the templates folder (where
  // the symbol pictures are) serve the forms that print or show them.
  void PrepareSingleLabel(TArcFlashFault &AFault, int APosition, const QString &ATitle, const QString &ACredit,
                          const QString &ARunDate = {}, const QString &ATemplatesFolder = {});
  void PrepareAllLabels(TArcFlashFaultColl &AFaults, const QString &ACredit, const QString &ATitle,
                        const QString &ARunDate = {}, const QString &ATemplatesFolder = {});
  // Returns when the preview window has closed.
  void Preview();
  void Print();

  TQuickRep &ArcFlashLabelReport() const { return *FReport; }
  const TArcFlashLabelStyle &Style() const { return FStyle; }
  const QString &DocumentName() const { return FDocumentName; }
  int RecordIndex() const { return FIndex; }
  TQRBand *QRBand_Detail = nullptr;
  TQRLabel *Label(const QString &AName) const;
  TQRShape *Shape(const QString &AName) const;
  TQRImage *Image(const QString &AName) const;

  void FormCreate();
  void FormClose();
  void ArcFlashLabelReportBeforePrint(TQuickRep &ASender, bool &APrintReport);
  void ArcFlashLabelReportNeedData(QObject *ASender, bool &AMoreData);

protected:
  TFrm_ArcFlashLabelPrint(int ALabelFormat, int AEdition);
  // The label of the fault, or a blank place on the page without one.
  virtual void FillLabel(const TArcFlashFault *AFault);
  virtual void SetFixedCaptions();

private:
  void Build();
  void BuildHeader(double &ATop);
  void BuildRows(double ATop);
  void FillRows(const TArcFlashFault &AFault);
  void FillHeadlines(const TArcFlashFault &AFault);
  void SetDetailEnabled(bool AEnabled);
  QString DefaultDocumentName(bool AAll) const;
  void LoadSymbol(TQRImage *AImage, const char *AFileName) const;

  TArcFlashLabelStyle FStyle;
  std::unique_ptr<TQuickRep> FReport;
  TArcFlashFault *FFault = nullptr;
  TArcFlashFaultColl *FFaults = nullptr;
  int FPosition = 0;
  int FIndex = 0;
  QString FDocumentName, FRunDate, FTemplatesFolder;
};

class TFrm_ArcFlashLabelPrint_2015 : public TFrm_ArcFlashLabelPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashLabelPrint_2015() : TFrm_ArcFlashLabelPrint(2, 2) {}
};

class TFrm_ArcFlashLabelPrint_American : public TFrm_ArcFlashLabelPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashLabelPrint_American() : TFrm_ArcFlashLabelPrint(1, 1) {}
};

class TFrm_ArcFlashLabelPrint_American_2015 : public TFrm_ArcFlashLabelPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashLabelPrint_American_2015() : TFrm_ArcFlashLabelPrint(1, 2) {}
};

class TFrm_ArcFlashLabelPrint_European : public TFrm_ArcFlashLabelPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashLabelPrint_European() : TFrm_ArcFlashLabelPrint(0, 1) {}
};

// The later edition's European label: a category without a safe PPE shows a red band across
// the label in place of the prohibition symbol.
class TFrm_ArcFlashLabelPrint_European_2015 : public TFrm_ArcFlashLabelPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashLabelPrint_European_2015() : TFrm_ArcFlashLabelPrint(0, 2) {}

protected:
  void FillLabel(const TArcFlashFault *AFault) override;
};

// The label form of a label format (0 European, 1 American, anything else the plain format)
// for a study of the edition.
std::unique_ptr<TFrm_ArcFlashLabelPrint> NewArcFlashLabelPrint(int ALabelFormat, int AEdition);
