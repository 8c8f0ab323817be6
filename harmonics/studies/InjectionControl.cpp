#include "harmonics/studies/InjectionControl.h"

#include "diagram/NetDiagWin.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/studies/G54Assessment.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>

namespace {

// Message 5/8026/51: a word, the order, then the position and count in brackets.
constexpr int CaptionType = 5, CaptionContext = 8026, CaptionMessage = 51;

class TDiagramHarmonicDisplay : public THarmonicDisplay {
public:
  explicit TDiagramHarmonicDisplay(TNetDiagWin &window) : FWindow(window) {}
  int NetworkId() const override { return FWindow.NetworkID(); }
  int DataStateId() const override { return FWindow.DataStateID(); }
  int StudyType() const override { return FWindow.ShownStudyType(); }
  int StudySeq() const override { return FWindow.ShownStudySeq(); }
  int HarmonicCount() const override { return FWindow.HarmonicSummaryValue(); }
  int ShownHarmonic() const override { return FWindow.ShownHarmonic(); }
  void ShowHarmonic(int n) override { FWindow.SetShownHarmonic(n); }
  void SetPromptText(const QString &text) override { FWindow.SetPromptText(text); }

private:
  TNetDiagWin &FWindow;
};

QString StudyKindText(int studyType) {
  if (studyType == stHarmonicInjection)
    return QStringLiteral("[Injection Study]");
  if (studyType == stG54)
    return QStringLiteral("[G5/4 Study]");
  return QStringLiteral("[???? Study]");
}

// Orders compare equal within the program's relative tolerance.
bool SameOrder(double x, double y) { return FloatsEqual(x, y, 0); }

} // namespace

std::unique_ptr<THarmonicDisplay> MakeDiagramHarmonicDisplay(TNetDiagWin &window) {
  return std::make_unique<TDiagramHarmonicDisplay>(window);
}

TInjectionControl::TInjectionControl(std::unique_ptr<THarmonicDisplay> display, std::function<void()> changeEvent)
    : FDisplay(std::move(display)), FChangeEvent(std::move(changeEvent)) {
  ReadOrders();
  FStudyKind = StudyKindText(FDisplay->StudyType());
}

TInjectionControl::TInjectionControl(TNetDiagWin &window, std::function<void()> changeEvent)
    : TInjectionControl(MakeDiagramHarmonicDisplay(window), std::move(changeEvent)) {}

TInjectionControl::~TInjectionControl() = default;

void TInjectionControl::ReadOrders() {
  TTable sr(QString(WorkingDBAlias),
            WorkingTableName(TNetworkTableKind::SR, FDisplay->NetworkId(), FDisplay->DataStateId()));
  sr.SetReadOnly(true);
  sr.Open();
  const QVariantList key{FDisplay->NetworkId(), FDisplay->DataStateId(), FDisplay->StudyType(), FDisplay->StudySeq()};
  sr.SetRange(key, key);
  sr.First();
  if (sr.Eof())
    throw EInjectionControl(QStringLiteral("TInjectionControl.Create: Unable to locate SR record."));
  const QByteArray orders = sr.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  const int n = FDisplay->HarmonicCount();
  // The window's count decides; a block that is shorter does not hold the study's orders.
  if (n > 0 && orders.size() < 4 * qsizetype(n))
    throw EInjectionControl(QStringLiteral("TInjectionControl.Create: The SR record holds %1 harmonic orders, not %2.")
                                .arg(orders.size() / 4)
                                .arg(n));
  for (int i = 0; i < n; ++i) {
    float order = 0;
    ReadSingleFromBlob(orders, order, 4 * i);
    FOrders.push_back(order);
  }
  std::sort(FOrders.begin(), FOrders.end());
}

int TInjectionControl::HarmonicCount() const { return FDisplay->HarmonicCount(); }

int TInjectionControl::GetCurrentHarmonic() const { return FDisplay->ShownHarmonic(); }

void TInjectionControl::SetCurrentHarmonic(int n) {
  const int count = HarmonicCount();
  if (n > count || n <= 0)
    throw EInjectionControl(QStringLiteral("SetCurrentHarmonic: Invalid Harmonic (%1): Must be between or equal to 1 and %2")
                                .arg(n)
                                .arg(count));
  FDisplay->ShowHarmonic(n);
  FDisplay->SetPromptText(GetCaption());
  if (FChangeEvent)
    FChangeEvent();
}

void TInjectionControl::SetHarmonicNumber(double order) {
  const auto it = std::find_if(FOrders.begin(), FOrders.end(), [order](double o) { return SameOrder(o, order); });
  if (it == FOrders.end())
    throw EInjectionControl(QStringLiteral("SetHarmonicNumber: Invalid harmonic number(%1): It does not exist in collection.")
                                .arg(FloatToGeneral5(order)));
  SetCurrentHarmonic(int(it - FOrders.begin()) + 1);
}

double TInjectionControl::GetHarmonicOrder() const {
  const int i = GetCurrentHarmonic() - 1;
  return i >= 0 && i < int(FOrders.size()) ? FOrders[size_t(i)] : 0;
}

void TInjectionControl::First() { SetCurrentHarmonic(1); }

void TInjectionControl::Last() { SetCurrentHarmonic(HarmonicCount()); }

void TInjectionControl::Next() {
  const int n = GetCurrentHarmonic();
  if (n < HarmonicCount())
    SetCurrentHarmonic(n + 1);
}

void TInjectionControl::Previous() {
  const int n = GetCurrentHarmonic();
  if (n > 1)
    SetCurrentHarmonic(n - 1);
}

QString TInjectionControl::GetCaption() const {
  int placed = 0;
  const QString text = FormatMessageText(CaptionType, CaptionContext, CaptionMessage,
                                         {FloatToGeneral5(GetHarmonicOrder()), QString::number(GetCurrentHarmonic()),
                                          QString::number(HarmonicCount())},
                                         placed);
  return InsertOrdinalSuffix(text) + QLatin1Char(' ') + FStudyKind;
}

void RegisterInjectionControl() {
  RegisterHarmonicOrderControl([](TNetDiagWin &window) -> std::unique_ptr<THarmonicOrderControl> {
    return std::make_unique<TInjectionControl>(window, nullptr);
  });
}
