#pragma once

#include <QByteArray>

// The plain INSERT of one load-flow element-result row (state 0, study 1, number 0, stage 0,
// phase 0, RECTYPE 0) into a working result table file: ?1 NETID, ?2 TYPECODE, ?3 SEQNO,
// ?4 to ?6 INTVAL1 to INTVAL3, ?7 to ?27 REALVAL1 to REALVAL21.
inline QByteArray LoadflowResultInsertSql() {
  QByteArray insert = "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE, "
                      "INTVAL1, INTVAL2, INTVAL3";
  for (int n = 1; n <= 21; ++n)
    insert += ", REALVAL" + QByteArray::number(n);
  insert += ") VALUES (?1, 0, 1, 0, 0, ?2, ?3, 0, 0, ?4, ?5, ?6";
  for (int n = 1; n <= 21; ++n)
    insert += ", ?" + QByteArray::number(6 + n);
  return insert + ")";
}
