#pragma once

#include <QString>
#include <QStringList>

// The text lines of tests/data/blox/loop.txt's model after its gain (at 150, 90) was moved 10
// to the right, worked out by hand from the lines before: the gain's X, the end of connection
// 1 and the start of connection 2 move with it. Returns how many lines it changed.
inline int MoveLoopGainBy10(QStringList &ALines) {
  int edits = 0;
  for (QString &line : ALines) {
    QStringList f = line.split(',');
    if (f[0] == "Gain" && f[2] == "150")
      f[2] = "160", ++edits;
    else if (f[0] == "Connection" && f[2] == "1" && f[f.size() - 2] == "150")
      f[f.size() - 2] = "160", ++edits;
    else if (f[0] == "Connection" && f[2] == "2" && f.size() > 9 && f[9] == "200")
      f[9] = "210", ++edits;
    line = f.join(',');
  }
  return edits;
}
