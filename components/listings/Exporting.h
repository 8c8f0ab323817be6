#pragma once

struct TStudyResultKey;
class QWidget;

// Saves one of the CSV listings a study run stored (1 the results, 2 the data, 3 the device
// results of a protection study) to a file the user chooses, unchanged. A load flow has no
// device results: 3 gives its data. True when the export ran to its end, also when the user
// cancelled the dialog; false, after saying why, when it could not.
bool ShowExportingForm(const TStudyResultKey &AStudy, int ANumber, QWidget *AParent = nullptr);
