#include "network/Motor.h"

#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

TMotor::TMotor(int32_t typecode) : TElement_1(typecode, 2) { SetLibraryKeyCount(2); }

void TMotor::BuildSymbolBitmaps() {
  TElement_1::BuildSymbolBitmaps();
  FLoadImage = ScreenSymbolImage(MechanicalLoadSymbol);
  FLoadPrintImage = SymbolPrintImage(MechanicalLoadSymbol);
}

void TMotor::ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  rec.Subtype = ed.FieldByName("INTVAL1").AsInteger();
  // A motor keeps its mechanical-load flag where a generator keeps its AVR flag.
  rec.AvrFlag = ed.FieldByName("KEY2CODE").AsInteger() > 0 ? 1 : 0;
}

const TConnectionBlockRec &TMotor::GetSymbolBlock(const TDrawElementRec &rec, const TElementHeaderRec &header) const {
  return SymbolBlock(rec.Subtype == 2 ? 1 : 0);
}

std::vector<TElement_1::TDecoration> TMotor::Decorations(const TDrawElementRec &rec,
                                                         const TElementHeaderRec &header) const {
  if (!rec.AvrFlag)
    return {};
  return {{hkMechanicalLoadSymbol, &FLoadImage, &FLoadPrintImage}};
}

QString TMotor::AdditionalSymbolsName(const TDrawElementRec &rec) const {
  return rec.AvrFlag ? QStringLiteral("Mechanical Load Symbol") : QString();
}

void TMotor::DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                        const QPoint &endPoint, double zoom, QPainter &canvas, const TDrawElementRec &rec,
                        int variant) {
  DrawMachineCircle(block, direction, origin, endPoint, zoom, canvas,
                    rec.Subtype == 1 ? QStringLiteral("MI") : QStringLiteral("GI"));
}
