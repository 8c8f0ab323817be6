#pragma once

#include <QString>

// The installation's key in both registry hives, where the tests install and read settings.
inline const QString ProductKey = QStringLiteral("SOFTWARE\\Qel Technology Ltd\\KAVRO");
