#include "libraryforms/records/LibraryKeyFilters.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

constexpr char16_t CtrlC = 3;
constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;

bool IsControlOrDigit(QChar AKey, bool AEnterPasses) {
  const char16_t c = AKey.unicode();
  return c == CtrlC || c == Backspace || (AEnterPasses && c == Enter) || (c >= u'0' && c <= u'9');
}

class TNumericKeyFilter final : public QObject {
public:
  TNumericKeyFilter(QLineEdit *AEdit, bool AFloat, bool ANegativesAllowed)
      : QObject(AEdit), FEdit(AEdit), FFloat(AFloat), FNegativesAllowed(ANegativesAllowed) {}

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AWatched != FEdit || AEvent->type() != QEvent::KeyPress)
      return false;
    const QString text = static_cast<QKeyEvent *>(AEvent)->text();
    if (text.isEmpty())
      return false;
    for (QChar key : text) {
      const bool passes = FFloat ? FloatKeyFilter(FEdit, FNegativesAllowed, key) : IntegerKeyFilter(key);
      if (!passes)
        return true;
    }
    return false;
  }

private:
  QLineEdit *FEdit;
  bool FFloat;
  bool FNegativesAllowed;
};

} // namespace

bool FloatKeyFilter(const QLineEdit *AEdit, bool ANegativesAllowed, QChar AKey) {
  const QString text = AEdit ? AEdit->text() : QString();
  const QString separator = QLocale().decimalPoint();
  if (separator.size() == 1 && AKey == separator.front())
    return !text.contains(separator.front());
  if (ANegativesAllowed && AKey == u'-')
    return !text.contains(u'-') && AEdit && AEdit->cursorPosition() == 0;
  return IsControlOrDigit(AKey, true);
}

bool IntegerKeyFilter(QChar AKey) { return IsControlOrDigit(AKey, false); }

void InstallFloatKeyFilter(QLineEdit *AEdit, bool ANegativesAllowed) {
  AEdit->installEventFilter(new TNumericKeyFilter(AEdit, true, ANegativesAllowed));
}

void InstallIntegerKeyFilter(QLineEdit *AEdit) {
  AEdit->installEventFilter(new TNumericKeyFilter(AEdit, false, false));
}
