/*
 * Asks the CUPS server for its printers through IPP and keeps the application's current printer as
 * a name. The current printer's list, index and name are worked out through whichever print system
 * is installed at the time of the call, so a replacement takes effect at once. Nothing is cached:
 * each question goes to the print system again.
 */
#include "platform/reports/PrintSystem.h"

#include <cups/cups.h>

#include <memory>

namespace {

// Looks the attribute up under any value tag, so names, keywords and URIs are read alike. A
// missing attribute gives an empty list, and values that are not strings are skipped.
QStringList AttributeTexts(ipp_t *response, const char *name) {
  QStringList result;
  ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attr && i < ippGetCount(attr); ++i)
    if (const char *text = ippGetString(attr, i, nullptr))
      result << QString::fromUtf8(text);
  return result;
}

QString AttributeText(ipp_t *response, const char *name) { return AttributeTexts(response, name).value(0); }

class TCupsPrintSystem : public TPrintSystem {
public:
  QStringList PrinterNames() override {
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    // An entry with an instance is a saved set of options for a printer, so listing it would
    // repeat that printer's name.
    for (int i = 0; i < count; ++i)
      if (!dests[i].instance)
        names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(count, dests);
    return names;
  }

  QString DefaultPrinterName() override {
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // A null name asks for the default. The result points into dests, so its name is copied before
    // the list is freed.
    cups_dest_t *dest = cupsGetDest(nullptr, nullptr, count, dests);
    const QString name = dest ? QString::fromUtf8(dest->name) : QString();
    cupsFreeDests(count, dests);
    return name;
  }

  std::optional<TPrinterAttributes> Attributes(const QString &printerName) override {
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         printerName.toUtf8().constData()) < HTTP_URI_STATUS_OK)
      return std::nullopt;
    static const char *const requested[] = {"printer-info", "printer-location", "printer-make-and-model",
                                            "device-uri", "printer-state", "printer-state-reasons",
                                            "print-color-mode-supported"};
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(requested)), nullptr, requested);
    // cupsDoRequest frees the request in every case.
    std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), ippDelete);
    // The IPP success codes run up to this one; they include answers where some requested
    // attributes were ignored.
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
      return std::nullopt;
    TPrinterAttributes a;
    a.Name = printerName;
    a.Info = AttributeText(response.get(), "printer-info");
    a.Location = AttributeText(response.get(), "printer-location");
    a.MakeAndModel = AttributeText(response.get(), "printer-make-and-model");
    a.DeviceUri = AttributeText(response.get(), "device-uri");
    // A server that leaves the state out leaves the structure's own default, 3.
    if (ipp_attribute_t *state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
      a.State = ippGetInteger(state, 0);
    a.StateReasons = AttributeTexts(response.get(), "printer-state-reasons");
    a.StateReasons.removeAll("none");
    a.ColorModesSupported = AttributeTexts(response.get(), "print-color-mode-supported");
    return a;
  }
};

TPrintSystem *InstalledPrintSystem = nullptr;

} // namespace

TPrintSystem &PrintSystem() {
  static TCupsPrintSystem cups;
  return InstalledPrintSystem ? *InstalledPrintSystem : cups;
}

// The caller keeps ownership: the system must live until another is installed, and the one
// returned is not deleted here.
TPrintSystem *SetPrintSystem(TPrintSystem *system) {
  TPrintSystem *previous = InstalledPrintSystem;
  InstalledPrintSystem = system;
  return previous;
}

QStringList TPrinterList::Printers() const { return PrintSystem().PrinterNames(); }

// An empty or vanished name falls back to the default printer, and to -1 when that is not listed
// either.
int TPrinterList::PrinterIndex() const {
  const QStringList names = Printers();
  const int index = names.indexOf(FName);
  return index >= 0 ? index : names.indexOf(PrintSystem().DefaultPrinterName());
}

// Keeps the name rather than the index, so the choice survives a change in the server's order.
// With three printers, index 3 stores an empty name, which PrinterIndex resolves to the default.
void TPrinterList::SetPrinterIndex(int index) {
  const QStringList names = Printers();
  FName = index >= 0 && index < names.size() ? names[index] : QString();
}

// An index of -1 gives an empty name.
QString TPrinterList::PrinterName() const { return Printers().value(PrinterIndex()); }

void TPrinterList::SetPrinter(const QString &device) { FName = device; }

TPrinterList &Printer() {
  static TPrinterList printer;
  return printer;
}
