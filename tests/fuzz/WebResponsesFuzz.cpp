// Answers of the web services, as the JSON and XML-RPC responses read them: any body gives items
// or the unreadable-answer code, and the item accessors raise only our own failures.
#include "FuzzInput.h"
#include "shell/webservices/WebServicesClient.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const bool xml = in.Take() & 1;
  DecodeExpectingClearErrors([&] {
    TJsonHttpResponse json;
    TXmlRpcHttpResponse rpc;
    THttpResponse &response = xml ? static_cast<THttpResponse &>(rpc) : json;
    response.SetRawResponseString(QString::fromUtf8(in.Rest()));
    for (int i = 0; i < response.GetItemCount(); ++i) {
      const QString name = response.GetItemName(i);
      response.GetItemValue(i);
      response.IsItemEmpty(name);
      try {
        response.GetItemAsInteger(name);
        response.GetItemAsDateTime(name);
      } catch (const EHttpMessage &) {
        // a value that is no number or date is said so
      }
    }
  });
  return 0;
}
