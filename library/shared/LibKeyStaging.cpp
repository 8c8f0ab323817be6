#include "library/shared/LibKeyStaging.h"

TLibKeyStager &LibraryKeyStager() {
  static TLibKeyStager stager;
  return stager;
}
