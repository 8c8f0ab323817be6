#pragma once

#include "interchange/import/network/NetImpParts.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <memory>
#include <utility>
#include <vector>

// A master element of the tests' own kind: identifier, description, result label, a library
// key and circuits at 5 and 6, then its line points from NumSection at 7 (the symbol section in
// STYLE when it has one); it takes up to ten children by their parent names.
class TTestNetImpMaster : public TNetImpElm_1_1 {
public:
  TTestNetImpMaster(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int maxSections, bool symbol,
                    bool grid)
      : TNetImpElm_1_1(context, seqNo, fieldCount, typeCode), FGrid(grid) {
    LinePoints = std::make_unique<TNetImpLinePoints>(context, maxSections, symbol ? QStringLiteral("STYLE") : QString());
  }
  bool IsGridInfeed() const override { return FGrid; }
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override { Children.Add(child, *this, LineNumber); }
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override {
    TNetImpElm *child = Children.FindByID(identifier);
    return child && child->Typecode == typeCode ? child : nullptr;
  }
  bool ValidData() override {
    TNetImpElm_1_1::ValidData();
    Children.ValidData(*this);
    return !CheckError;
  }
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override {
    Children.ChainChildren();
    ChildLink = Children.GetItem(0);
    TNetImpElm_1_1::WriteRecords(data, graphics, netId, stateId);
    Children.WriteRecords(data, graphics, netId, stateId);
  }
  TNetImpChildProt Children{QStringLiteral("protection device"), 10};

protected:
  void ReadFields(const TDelimitedString &line) override {
    TNetImpElm_1_1::ReadFields(line);
    LinePoints->Read(line, LineNumber, *this, 7);
  }

private:
  bool FGrid;
};

// A child of the tests: keyword, identifier, parent kind and parent identifier; a data row only.
class TTestNetImpChild : public TNetImpElm_2 {
public:
  using TNetImpElm_2::TNetImpElm_2;
  QString GetID() const override { return Name; }
  bool HasGraphicsRow() const override { return false; }
  void WriteFields(TTable &data, TTable &graphics) override {
    TNetImpElm_2::WriteFields(data, graphics);
    data.FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(Name);
  }
  QString Name;

protected:
  void ReadFields(const TDelimitedString &line) override {
    Name = line.GetStrField(1);
    Parent.SetParent(line.GetStrField(3), line.GetStrField(2), *this, {1, 8, 14}, Context.Info);
  }
};

// Registers the tests' kinds in place of the element readers for as long as it lives: busbars
// (50 sections), grid infeeds and synchronous machines (one section), series elements (a symbol
// section), texts, and circuit breakers ("CB") as children. The readers come back after it.
class TNetImpTestKinds {
public:
  TNetImpTestKinds() {
    for (const char *keyword : Keywords())
      FReaders.emplace_back(keyword, TNetImpElmInfo::ClassOf(keyword));
    const auto master = [](int maxSections, bool symbol, bool grid) {
      return [=](TNetImpContext &c, int seq, int, int tc) -> std::unique_ptr<TNetImp> {
        return std::make_unique<TTestNetImpMaster>(c, seq, 8, tc, maxSections, symbol, grid);
      };
    };
    TNetImpElmInfo::RegisterClass("Busbar", master(50, false, false));
    TNetImpElmInfo::RegisterClass("Grid", master(1, false, true));
    TNetImpElmInfo::RegisterClass("SyncMachine", master(1, false, false));
    TNetImpElmInfo::RegisterClass("Series", master(50, true, false));
    TNetImpElmInfo::RegisterClass("CB", [](TNetImpContext &c, int seq, int, int tc) -> std::unique_ptr<TNetImp> {
      return std::make_unique<TTestNetImpChild>(c, seq, 4, tc);
    });
  }
  ~TNetImpTestKinds() {
    for (auto &[keyword, reader] : FReaders)
      TNetImpElmInfo::RegisterClass(keyword, std::move(reader));
  }
  TNetImpTestKinds(const TNetImpTestKinds &) = delete;
  TNetImpTestKinds &operator=(const TNetImpTestKinds &) = delete;

private:
  static std::vector<const char *> Keywords() { return {"Busbar", "Grid", "SyncMachine", "Series", "CB"}; }
  std::vector<std::pair<QString, TNetImpFactory>> FReaders;
};
