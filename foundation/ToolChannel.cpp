#include "foundation/ToolChannel.h"

#include "foundation/KavroFolders.h"
#include "platform/ipc/LocalChannelListener.h"

#include <QCryptographicHash>
#include <QTimer>

namespace {
constexpr int ToolChannelDigestLength = 16;
} // namespace

QString ToolChannelTitle(const QString &ACode) {
  const QString title = QStringLiteral("kavro-tool-") + ACode;
  const QByteArray workFolder = qgetenv(KavroFolderNames().WorkVariable);
  if (workFolder.isEmpty())
    return title;
  return title + QLatin1Char('.') +
         QString::fromLatin1(
             QCryptographicHash::hash(workFolder, QCryptographicHash::Sha1).toHex().left(ToolChannelDigestLength));
}

TToolChannelResponder::TToolChannelResponder(THandlers AHandlers, QObject *AParent)
    : QObject(AParent), FHandlers(std::move(AHandlers)), FListener(new TLocalChannelListener(this)) {
  FListener->SetRequestHandler([this](quint32 tag, const QByteArray &data) { return Answer(tag, data); });
}

TToolChannelResponder::~TToolChannelResponder() = default;

bool TToolChannelResponder::Listen(const QString &ACode) { return FListener->Listen(ToolChannelTitle(ACode)); }

QByteArray TToolChannelResponder::Answer(quint32 ATag, const QByteArray &AData) {
  switch (ATag) {
  case trStatus:
    return FHandlers.Caption ? FHandlers.Caption().toUtf8() : QByteArray();
  case trActivate:
    if (FHandlers.Activate)
      FHandlers.Activate();
    break;
  case trClose:
    // The user may be asked about unsaved work: Kavro has its answer before that.
    if (FHandlers.Close)
      QTimer::singleShot(0, this, [this] { FHandlers.Close(); });
    break;
  case trToken:
    if (FHandlers.Token)
      FHandlers.Token(QString::fromUtf8(AData));
    break;
  case trOpenFile:
    if (FOpenFile)
      return FOpenFile(QString::fromUtf8(AData)) ? QByteArray("handled") : QByteArray("ready");
    break;
  default:
    break;
  }
  return {};
}
