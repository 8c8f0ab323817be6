#include "components/reports/FrmPreview.h"

#include "components/FormStatePersist.h"
#include "components/reports/qvPreview.h"

#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char *const Magnifications[] = {"200%",        "150%",         "100%",        "75%",      "50%", "25%",
                                      "10%",         "Paper Width",  "Paper Height", "Single Page", "All Pages"};

} // namespace

TFrm_Preview::TFrm_Preview(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_Preview"));
  setWindowTitle(QStringLiteral("Print Preview"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(450, 300);
  resize(800, 600);
  auto *tools = new QToolBar(this);
  const auto action = [this, tools](const char *AName, const QString &AText, std::function<void()> AHandler) {
    QAction *a = tools->addAction(AText);
    a->setObjectName(QLatin1String(AName));
    connect(a, &QAction::triggered, this, std::move(AHandler));
    return a;
  };
  Preview = new TqvPreview(this);
  Act_Print = action("Act_Print", QStringLiteral("Print"), [this] { Preview->PrintAll(ProgressBar1); });
  tools->addSeparator();
  Act_First = action("Act_First", QStringLiteral("First"), [this] { ShowPage(0); });
  Act_Previous = action("Act_Previous", QStringLiteral("Previous"), [this] { ShowPage(Preview->CurrentPage() - 1); });
  Act_Next = action("Act_Next", QStringLiteral("Next"), [this] { ShowPage(Preview->CurrentPage() + 1); });
  Act_Last = action("Act_Last", QStringLiteral("Last"), [this] { ShowPage(Preview->PageCount() - 1); });
  tools->addSeparator();
  Act_SingleTile = action("Act_SingleTile", QStringLiteral("Single Tile"),
                          [this] { Cbo_Magnification->setCurrentText(QStringLiteral("Single Page")); });
  Act_WholePage = action("Act_WholePage", QStringLiteral("Whole Page"),
                         [this] { Cbo_Magnification->setCurrentText(QStringLiteral("All Pages")); });
  Cbo_Magnification = new QComboBox(tools);
  Cbo_Magnification->setObjectName(QStringLiteral("Cbo_Magnification"));
  for (const char *m : Magnifications)
    Cbo_Magnification->addItem(QLatin1String(m));
  tools->addWidget(Cbo_Magnification);
  But_Close = new QPushButton(QStringLiteral("&Close"), tools);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  tools->addWidget(But_Close);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::close);
  // Every choice applies, also one equal to the box's text before (100% after All Pages).
  connect(Cbo_Magnification, &QComboBox::currentTextChanged, this, [this] { Cbo_MagnificationChange(); });
  connect(Cbo_Magnification, qOverload<int>(&QComboBox::activated), this, [this] { Cbo_MagnificationChange(); });

  Preview->SetShowPrintableBoundary(true);
  auto *status = new QStatusBar(this);
  ProgressBar1 = new QProgressBar(status);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setMaximumHeight(13);
  ProgressBar1->hide();
  status->addWidget(ProgressBar1, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tools);
  layout->addWidget(Preview, 1);
  layout->addWidget(status);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
  Cbo_Magnification->setCurrentText(QStringLiteral("All Pages"));
  Cbo_MagnificationChange();
}

void TFrm_Preview::ShowDrawing(const TqvPageSetup &APageSetup, const TDiagramDrawMethod &ADrawMethod) {
  Cbo_Magnification->setCurrentText(QStringLiteral("All Pages"));
  Cbo_MagnificationChange();
  Preview->SetPageSetup(APageSetup);
  Preview->BeginDrawing();
  if (QPainter *canvas = Preview->DrawingCanvas(); canvas && ADrawMethod)
    ADrawMethod(*canvas, Preview->DrawingWidth(), Preview->DrawingHeight(), APageSetup.BlackAndWhite());
  Preview->EndDrawing();
}

void TFrm_Preview::Cbo_MagnificationChange() {
  for (QAction *a : {Act_First, Act_Previous, Act_Next, Act_Last})
    a->setEnabled(false);
  const QString choice = Cbo_Magnification->currentText();
  bool number = false;
  const int percent = choice.left(choice.size() - 1).toInt(&number);
  if (number)
    Preview->SetZoom(percent);
  else if (choice == QLatin1String("Paper Width"))
    Preview->SetZoomState(zsZoomToWidth);
  else if (choice == QLatin1String("Paper Height"))
    Preview->SetZoomState(zsZoomToHeight);
  else if (choice == QLatin1String("Single Page")) {
    Preview->SetZoomState(zsZoomToFitOnePage);
    if (Preview->PageCount() > 1)
      for (QAction *a : {Act_First, Act_Next, Act_Last})
        a->setEnabled(true);
  } else
    Preview->SetZoomState(zsZoomAllPages);
}

void TFrm_Preview::ShowPage(int APage) {
  Preview->SetCurrentPage(APage);
  const int page = Preview->CurrentPage();
  Act_Previous->setEnabled(page > 0);
  Act_First->setEnabled(page > 0 || Preview->PageCount() > 1);
  Act_Next->setEnabled(page < Preview->PageCount() - 1);
  Act_Last->setEnabled(Preview->PageCount() > 1);
}
