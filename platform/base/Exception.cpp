#include "platform/base/Exception.h"

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}

void Exception::SetMessage(const QString &message) {
  FMessage = message;
  FUtf8 = message.toStdString();
}

QString MessageOf(const std::exception &e) {
  if (const auto *own = dynamic_cast<const Exception *>(&e))
    return own->Message();
  return QString::fromUtf8(e.what());
}
