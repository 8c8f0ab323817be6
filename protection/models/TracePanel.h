#pragma once

#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QTimer;
class TGraphPointColl;
class TqvUpDown;

KAVRO_EXCEPTION(ETracePanel, Exception)

// The small window in which the user picks the curve to trace, each name in its curve's colour.
class TSeriesSelectionForm : public QDialog {
  Q_OBJECT
public:
  explicit TSeriesSelectionForm(QWidget *AOwner);
  void FormCreate();
  void AddSeries(const QString &AName, TColor AColour);
  void cb_SeriesNamesClick();
  // 0 when nothing was chosen.
  int ChosenIndex() const { return FChosen; }
  TColor SeriesColour(int AEntry) const;

  QComboBox *cb_SeriesNames;

private:
  std::vector<TColor> FColours;
  int FChosen = 0;
};

// Walks one curve of a graph point by point: a strip below the graph shows the point's
// number and values and a cross-hair marks it on the graph. The owner registers its curves
// and hands over the points of the traced one when asked; its paint box draws the cross-hair
// after the graph (DrawCrossHair), since a widget paints only in its paint event.
class TTracePanel : public QObject {
  Q_OBJECT
public:
  using TNeedData = std::function<void(TTracePanel *ASender, int ACurve, QRect &APlot, TGraphPointColl &APoints)>;
  static constexpr int MaxCurves = 20;

  // Raises ETracePanel when the paint box has no parent panel.
  TTracePanel(QWidget *AOwnerPanel, QWidget *APaintBox, QMenu *APopupMenu);
  ~TTracePanel() override;

  void AddCurve(const QString &AName, TColor AColour);
  void ClearCurves();
  void StartTrace();
  void StartTraceOfCurve(int AIndex);
  void HideTrace();
  void LoadData(int APosition);
  void ShowPoint();
  void DrawCrossHair(QPainter &APainter) const;

  int TracedCurve() const { return FCurve; }
  QFrame *Strip() const { return FStrip; }
  TqvUpDown *UpDown() const { return FUpDown; }
  QLabel *PointLabel() const { return FPointLabel; }
  QLabel *ValueLabel() const { return FValueLabel; }
  TGraphPointColl &Points() { return *FPoints; }

  TNeedData OnNeedData;
  QString Xlabel = QStringLiteral("X");
  QString Ylabel = QStringLiteral("Y");

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void UpDownClick();

  QPointer<QWidget> FPaintBox;
  QPointer<QWidget> FParent;
  QTimer *FTimer;
  QFrame *FStrip;
  TqvUpDown *FUpDown;
  QLabel *FPointLabel;
  QLabel *FValueLabel;
  int FClickCount = 0;
  std::unique_ptr<TGraphPointColl> FPoints;
  QRect FPlot;
  int FCurve = 0;
  QStringList FNames;
  std::vector<TColor> FColours;
};
