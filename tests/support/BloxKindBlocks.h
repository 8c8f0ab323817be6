#pragma once

#include "blox/core/RecObj.h"
#include "blox/model/BlockKinds.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

// A block of a registered kind made through the registry as the class the test expects, with
// its parameters read from a text line when one is given.
template <class T> std::unique_ptr<T> Make(uint8_t code, const QString &text = QString()) {
  std::unique_ptr<TbMain> b = CreateBlock(code, 0, text, nullptr);
  EXPECT_NE(dynamic_cast<T *>(b.get()), nullptr) << "kind " << int(code);
  return std::unique_ptr<T>(dynamic_cast<T *>(b.release()));
}

// The block's text line and head record as it writes them.
inline QString TextOf(TbMain &b) {
  QString line;
  b.WriteParametersAsText(line);
  return line;
}

inline TRecObj RecordOf(TbMain &b) {
  TRecObj r;
  b.WriteBodyRecords(r);
  return r;
}
