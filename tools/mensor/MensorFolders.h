#pragma once

#include <QString>

// Where Mensor finds its tables: the installation's, shipped beside the programs (read
// only), and the folder of the user's own units.
QString MensorInstallationFolder();
QString MensorUserFolder();
