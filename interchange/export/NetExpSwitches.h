#pragma once

#include "interchange/export/NetExportObjects.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <utility>

class TCbTuList;

// The exporter base of plain switches and bus sections: the switch state, ratings and group.
class TNetExp_Sw : public TNetExp {
public:
  using TNetExp::TNetExp;
  bool HasLookupLists() const override { return true; }
  void WriteLookupLists(TExportFile &file, int level) override;
  // Those of breakers and bus sections alike.
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;

protected:
  QString SwitchFieldsText(TDataSet &row);
  void WriteSwitchXml(TDataSet &row, int level);
  void WriteRatingCaptions(TExportFile &file, int level, int firstColumn);
};

// Switches without a breaker kind (INTVAL3 0).
class TNetExp_CB : public TNetExp_Sw {
public:
  explicit TNetExp_CB(TNetExportContext &context);
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  bool AcceptRecord(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
};

class TNetExp_BS : public TNetExp_Sw {
public:
  explicit TNetExp_BS(TNetExportContext &context);
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  bool HasLinePoints() const override { return true; }
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
};

// The circuit breakers with integral trip units, one exporter per breaker kind (INTVAL3 1 to
// 6). A breaker's trip units join the library's export key list with its key.
class TNetExp_SW_Prot : public TNetExp {
public:
  // The breaker kind's keyword, title, XML element and symbol when closed; kinds outside 1
  // to 6 have none.
  struct TKind {
    int Code;
    const char *Class;
    const char *Keyword;
    const char *Title;
    const char *Tag;
    const char *ClosedSymbol;
  };
  static const TKind *KindOf(int breakerKind);

  TNetExp_SW_Prot(TNetExportContext &context, int breakerKind);
  ~TNetExp_SW_Prot() override;
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;
  QString GetTableTag() const override;
  QString GetTitle() const override;
  bool HasLookupLists() const override { return true; }
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  bool AcceptRecord(TDataSet &row) override;
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;

private:
  QString FClosedSymbol;
  // One trip-unit list per library, reopened for each breaker.
  std::map<int, std::unique_ptr<TCbTuList>> FTripUnits;
  // The breaker keys (library number, packed code) whose trip units are listed.
  std::set<std::pair<int, int>> FListedKeys;
};

// The breaker kinds, each with its own section head: INTVAL3 1 air, 2 moulded case, 3 vacuum,
// 4 oil, 5 SF6, 6 ring main unit.
template <int Kind> class TNetExp_SW_Kind : public TNetExp_SW_Prot {
public:
  explicit TNetExp_SW_Kind(TNetExportContext &context) : TNetExp_SW_Prot(context, Kind) {}
};
using TNetExp_SW_ACB = TNetExp_SW_Kind<1>;
using TNetExp_SW_MCCB = TNetExp_SW_Kind<2>;
using TNetExp_SW_VCB = TNetExp_SW_Kind<3>;
using TNetExp_SW_OCB = TNetExp_SW_Kind<4>;
using TNetExp_SW_SCB = TNetExp_SW_Kind<5>;
using TNetExp_SW_RMUCB = TNetExp_SW_Kind<6>;

class TNetExport;
// Registers the exporters of plain switches, bus sections and the six breaker kinds.
void RegisterSwitchExporters(TNetExport &exporter);
