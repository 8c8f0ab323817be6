#pragma once

#include <QImage>

// The small explanatory pictures of the multi-stage device form, drawn rather than shipped.

// The I^n x t slope against its definite-time line, by what the slope is locked to.
enum class TReferenceLinePicture { None, Current, CurrentComposite, Time };
QImage ReferenceLinePicture(TReferenceLinePicture kind);

// The shape of a setting type's allowed values (0 multi-range, 1 equal interval, 2 continuous,
// 3 and 4 uneven steps, 5 fixed) as the setting type list shows it beside each item.
QImage SettingTypePicture(int settingType);
