#pragma once

#include "diagram/NetDiagWin.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"

#include <gtest/gtest.h>

// Picks an element in the window's pick mode as the user does: a click on the first point near
// its drawn symbol (up to 60 right and 30 down of the symbol's corner) that hits it.
inline void PickOnDiagram(TNetDiagWin &window, int typecode, int seq) {
  const TDrawElementRec *rec = window.Network()->DrawRecords->FindElement(typecode, seq);
  ASSERT_NE(rec, nullptr) << typecode << "/" << seq;
  for (int dy = 0; dy < 30; ++dy)
    for (int dx = 0; dx < 60; ++dx) {
      window.HitTest(window.View().ToClient({rec->SymbolX + dx, rec->SymbolY + dy}));
      const TDiagramItemRef *hit = window.HitItem();
      if (hit && hit->Typecode == typecode && hit->SeqNo == seq) {
        ASSERT_TRUE(window.CanPickHitItem());
        window.PickClick();
        return;
      }
    }
  FAIL() << "element " << typecode << "/" << seq << " cannot be hit";
}
