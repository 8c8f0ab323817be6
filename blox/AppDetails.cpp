#include "blox/AppDetails.h"

#include "blox/UserOptions.h"
#include "blox/core/soGlobal.h"
#include "foundation/MessageBoxes.h"

TBloxCommandLine ReadBloxCommandLine(const QStringList &AParameters) {
  TBloxCommandLine line;
  if (AParameters.size() != 2) {
    line.WrongCount = true;
    line.Refusal = QStringLiteral("Wrong number of parameters given.  Blox closing down");
    return line;
  }
  const QString &mode = AParameters[0];
  const QString &editing = AParameters[1];
  const bool socket = mode == QLatin1String("UseSocket");
  const bool standAlone = mode.compare(QLatin1String("BloxStandAlone"), Qt::CaseInsensitive) == 0;
  bool isNumber = false;
  const int code = editing.toInt(&isNumber);
  const bool knownCode = isNumber && (code == BloxEditCode || code == BloxViewOnlyCode);
  if ((!socket && !standAlone) || !knownCode) {
    line.Refusal = QStringLiteral("Incorrect parameters given: ") + mode + QStringLiteral(": ") + editing +
                   QStringLiteral("). Blox closing down");
    return line;
  }
  line.Valid = true;
  line.UseSocket = socket;
  line.EditMode = code == BloxEditCode ? emFullEditing : emViewOnly;
  return line;
}

TAppDetails::TAppDetails(const QStringList &AParameters) {
  const TBloxCommandLine line = ReadBloxCommandLine(AParameters);
  if (!line.Valid) {
    if (line.WrongCount)
      ShowErrorMessage(line.Refusal);
    else
      ShowInfoMessage(line.Refusal);
    return;
  }
  Valid = true;
  UseSocket = line.UseSocket;
  EditMode = line.EditMode;
  ShowMemoryUse = TBloxRegistryValues().ShowMemoryUse;
}

QString TAppDetails::GetCaption() const {
  if (Waiting)
    return QStringLiteral("Blox waiting for KAVRO");
  QString caption = UseSocket ? QStringLiteral("Blox launched by KAVRO") : QStringLiteral("Blox launched independant from KAVRO");
  caption += EditMode == emFullEditing ? QStringLiteral(" - Full editing allowed") : QStringLiteral(" - No editing allowed");
  return caption;
}
