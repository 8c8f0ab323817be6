/*
 * Lets the user edit one protection setting: its type, its grid of values and the fields beside
 * it. ShowSetting copies a setting into the controls and LayOut arranges them from a table indexed
 * by setting type; ReadInto copies the controls back. The number of value rows is kept equal in
 * the grid, the count box and its up-down control, with SetRowCount bringing all three together.
 * Grid row 0 holds no values, so value rows count from 1. Before the caret leaves a cell its value
 * is checked, except while FCellCheck is off because code is changing the grid.
 */
#include "libraryforms/records/MsSettingEditor.h"

#include "components/qvUpDown.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/LibraryKeyFilters.h"
#include "libraryforms/records/MsDevicePictures.h"
#include "protection/models/MsSettingGrid.h"
#include "protection/models/core/MsSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// How the group is laid out for each setting type.
struct TSettingLayout {
  // 0 means the type has no values to list, and LayOut then hides the grid and its headings.
  int Columns;
  const char *Headings[3];
  const char *CountCaption; // none: the count control is hidden
  // Read only when CountCaption is set; the types without a caption leave both at 0.
  int CountMin, CountMax;
  bool DisplayShown, DisplayKept; // kept: the display choice keeps its visibility
  bool ScheduleShown;
};

// Indexed by setting type, so the order must match SettingTypeNames and the type numbers, and
// LayOut's clamp to 0..5 must follow any change in length.
constexpr TSettingLayout SettingLayouts[] = {
    {3, {"Minimum", "Maximum", "Increment"}, "No. of Ranges:", 2, 20, true, false, false},
    {3, {"Minimum", "Maximum", "Increment"}, nullptr, 0, 0, true, false, false},
    {2, {"Minimum", "Maximum", nullptr}, nullptr, 0, 0, true, false, false},
    {1, {"Setting", nullptr, nullptr}, "No. of Settings:", 1, 100, true, false, false},
    {2, {"Setting", "Label", nullptr}, "No. of Settings:", 1, 100, false, false, false},
    {0, {nullptr, nullptr, nullptr}, nullptr, 0, 0, false, true, true},
};

// The position of a name is its type number: the box's index is passed on as the type, and also
// picks the picture.
constexpr const char *SettingTypeNames[] = {"Multi-range",  "Equal Interval",          "Continuous",
                                            "Uneven Steps", "Uneven Steps with Label", "Fixed"};

constexpr int VisibleRows = 3;

// Tries the user's locale first, then the plain form with a decimal point. Where the locale uses a
// decimal comma, "1,5" is read by the first attempt. Returns false for empty or unreadable text,
// and value is then 0, so callers must test the result before using it.
bool ReadSettingCell(const QString &text, double &value) {
  bool ok = false;
  value = QLocale().toDouble(text.trimmed(), &ok);
  if (!ok)
    value = text.trimmed().toDouble(&ok);
  return ok;
}

QString SettingValueText(double value) { return FloatToGeneral5(value); }

// How far right of the start of its name the picture of a setting type stands, at 96 dots per
// inch.
constexpr int SettingPictureOffset = 150;

// Draws an item of the setting type list (item index = type): its name, cut with an ellipsis
// where the picture starts, from 1 pixel inside the item in the box's edit part and 2 in the
// list, and the picture of the type's values right of it.
void DrawSettingTypeItem(QPainter &painter, const QRect &item, const QString &text, int type, bool editPart,
                         const QColor &textColour) {
  const int left = item.left() + (editPart ? 1 : 2);
  const int pictureLeft = left + ScaleToScreenDpi(SettingPictureOffset);
  // The name ends at the picture or at the item's right edge, whichever comes first. The outer max
  // keeps the width from going negative when the item is very narrow.
  const QRect textArea(left, item.top(), std::max(0, std::min(pictureLeft, item.right()) - left), item.height());
  painter.save();
  painter.setPen(textColour);
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(text, Qt::ElideRight, textArea.width()));
  const QImage picture = SettingTypePicture(type);
  // Without the clip, the picture would spill over the neighbouring area when the item is narrower
  // than the name column plus the picture.
  painter.setClipRect(item);
  painter.drawImage(QPoint(pictureLeft, item.top() + (item.height() - picture.height()) / 2), picture);
  painter.restore();
}

// Paints list items in two steps: the style draws the item with its text removed, which keeps the
// selection and hover look, then DrawSettingTypeItem adds name and picture. The row number serves
// as the setting type, so the list must stay in type order.
class TSettingTypeDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Cleared so that the style does not draw the name a second time under ours.
    item.text.clear();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
    const bool selected = option.state & QStyle::State_Selected;
    DrawSettingTypeItem(*painter, option.rect, text, index.row(), false,
                        option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  }
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QImage picture = SettingTypePicture(index.row());
    // Leaves room for the name column, the picture and a 4-pixel margin: at 96 dots per inch that
    // is 150 + 44 + 4 = 198 pixels. The height is at least 14 + 2 = 16.
    return {std::max(size.width(), ScaleToScreenDpi(SettingPictureOffset) + picture.width() + 4),
            std::max(size.height(), picture.height() + 2)};
  }
};

// The setting type box draws its chosen item as the list does, picture included.
class TSettingTypeBox : public QComboBox {
public:
  explicit TSettingTypeBox(QWidget *parent) : QComboBox(parent) { setItemDelegate(new TSettingTypeDelegate(this)); }

protected:
  void paintEvent(QPaintEvent *) override {
    QStylePainter painter(this);
    QStyleOptionComboBox box;
    initStyleOption(&box);
    const QString text = box.currentText;
    // The text is taken out before the style draws the frame and arrow, because
    // DrawSettingTypeItem writes it itself with room for the picture.
    box.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, box);
    // With nothing chosen there is no type to draw, so just the empty box is shown.
    if (currentIndex() < 0)
      return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
    DrawSettingTypeItem(painter, field, text, currentIndex(), true, palette().color(QPalette::ButtonText));
  }
};

} // namespace

// OnSelectCell is asked first and a false answer stops the move before the base grid sees it. With
// no callback set, the move goes ahead.
bool TMsSettingEditorGrid::SelectCell(int ACol, int ARow) {
  if (OnSelectCell && !OnSelectCell(ACol, ARow))
    return false;
  return TqvGrid::SelectCell(ACol, ARow);
}

// Prefers the open editor's text, because what is being typed may not be in the cell yet. Gives an
// empty string when there is no current value cell.
QString TMsSettingEditorGrid::CurrentText() const {
  if (InplaceEditor() && InplaceEditor()->isVisible())
    return InplaceEditor()->text();
  return Col() < 0 || Row() < 1 ? QString() : GetCellText(Col(), Row());
}

TMsSettingEditor::TMsSettingEditor(QWidget *parent) : QGroupBox(QStringLiteral("Setting"), parent) {
  setObjectName(QStringLiteral("Gb_Setting"));
  auto *grid = new QGridLayout(this);
  Lab_Setting = NamedLabel(this, "Lab_Setting");
  Lab_Setting->setText(QStringLiteral("Type of Setting:"));
  Cbo_Setting = new TSettingTypeBox(this);
  Cbo_Setting->setObjectName(QStringLiteral("Cbo_Setting"));
  for (const char *name : SettingTypeNames)
    Cbo_Setting->addItem(QString::fromLatin1(name));
  Lab_NumRange = NamedLabel(this, "Lab_NumRange");
  Ed_NumRange = new QLineEdit(this);
  Ed_NumRange->setObjectName(QStringLiteral("Ed_NumRange"));
  Ed_NumRange->setMaximumWidth(50);
  Ud_NumRange = new TqvUpDown(Qt::Vertical, this);
  Ud_NumRange->setObjectName(QStringLiteral("Ud_NumRange"));
  Ud_NumRange->setFixedSize(16, 22);
  auto *count = new QHBoxLayout();
  count->addWidget(Ed_NumRange);
  count->addWidget(Ud_NumRange);
  count->addStretch();
  // Wraps a heading label in its own panel. LayOut reaches the panel through the label's
  // parentWidget to set its width, so the label must stay a direct child of it.
  const auto heading = [this](const char *panel, QLabel *&label) {
    auto *pan = new QWidget(this);
    pan->setObjectName(QString::fromLatin1(panel));
    label = new QLabel(pan);
    label->setAlignment(Qt::AlignCenter);
    (new QHBoxLayout(pan))->addWidget(label);
    pan->layout()->setContentsMargins(0, 0, 0, 0);
    return pan;
  };
  Pan_Minimum = heading("Pan_Minimum", Lab_Minimum);
  Pan_Maximum = heading("Pan_Maximum", Lab_Maximum);
  Pan_Increment = heading("Pan_Increment", Lab_Increment);
  auto *headings = new QHBoxLayout();
  headings->setSpacing(0);
  headings->addWidget(Pan_Minimum);
  headings->addWidget(Pan_Maximum);
  headings->addWidget(Pan_Increment);
  headings->addStretch();
  Sg_Setting = new TMsSettingEditorGrid(this);
  Sg_Setting->setObjectName(QStringLiteral("Sg_Setting"));
  // The grid's own headers are hidden because the three heading panels above it name the columns.
  Sg_Setting->horizontalHeader()->hide();
  Sg_Setting->verticalHeader()->hide();
  Sg_Setting->verticalHeader()->setDefaultSectionSize(17);
  Sg_Setting->horizontalHeader()->setDefaultSectionSize(70);
  // SetRowCount works out a fixed size for the grid, so Qt's own adjustment is turned off.
  Sg_Setting->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  Lab_Default = NamedLabel(this, "Lab_Default");
  Lab_Default->setText(QStringLiteral("Default Value:"));
  Ed_Default = new QLineEdit(this);
  Ed_Default->setObjectName(QStringLiteral("Ed_Default"));
  InstallFloatKeyFilter(Ed_Default, false);
  Lab_SetLabel = NamedLabel(this, "Lab_SetLabel");
  Lab_SetLabel->setText(QStringLiteral("Label:"));
  Cbo_SetLabel = new QComboBox(this);
  Cbo_SetLabel->setObjectName(QStringLiteral("Cbo_SetLabel"));
  Cbo_SetLabel->setEditable(true);
  Cbo_SetLabel->lineEdit()->setMaxLength(TMsSetting_Label::LabelWidth);
  Lab_DisplayAbsoluteValues = NamedLabel(this, "Lab_DisplayAbsoluteValues");
  Lab_DisplayAbsoluteValues->setText(QStringLiteral("Display Setting..."));
  Cbo_DisplayAbsoluteValues = new QComboBox(this);
  Cbo_DisplayAbsoluteValues->setObjectName(QStringLiteral("Cbo_DisplayAbsoluteValues"));
  // The second item is left blank here; ShowSetting writes its unit, which depends on the kind of
  // setting.
  Cbo_DisplayAbsoluteValues->addItems({QStringLiteral("as Multiplier"), QString()});
  Chk_IncludeInSchedule = new QCheckBox(QStringLiteral("Show in Setting Panel and Schedule"), this);
  Chk_IncludeInSchedule->setObjectName(QStringLiteral("Chk_IncludeInSchedule"));
  Chk_IncludeInSchedule->setToolTip(QStringLiteral("Settings will be displayed in control panel and schedules."));
  grid->addWidget(Lab_Setting, 0, 0);
  grid->addWidget(Cbo_Setting, 0, 1, 1, 3);
  grid->addWidget(Lab_NumRange, 1, 0);
  grid->addLayout(count, 1, 1);
  grid->addLayout(headings, 2, 0, 1, 2);
  grid->addWidget(Sg_Setting, 3, 0, 4, 2, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(Lab_Default, 2, 2);
  grid->addWidget(Ed_Default, 2, 3);
  grid->addWidget(Lab_SetLabel, 3, 2);
  grid->addWidget(Cbo_SetLabel, 3, 3);
  grid->addWidget(Lab_DisplayAbsoluteValues, 4, 2);
  grid->addWidget(Cbo_DisplayAbsoluteValues, 4, 3);
  grid->addWidget(Chk_IncludeInSchedule, 5, 2, 1, 2);
  // The grid spans rows 3 to 6, and the otherwise empty row 6 takes the spare height, so the
  // controls on the right stay close together.
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(1, 1);
  Ud_NumRange->SetAssociate(Ed_NumRange);
  Ud_NumRange->OnChangingEx = [this](TqvUpDown *, bool &allow, int value, TUpDownDirection) {
    Ud_NumRangeChangingEx(allow, value);
  };
  connect(Ud_NumRange, &TqvUpDown::Click, this, [this](TUDBtnType button) { Ud_NumRangeClick(button == btNext); });
  // Qt sends this signal on Return as well as on loss of focus, so the handler must cope with an
  // unchanged count.
  connect(Ed_NumRange, &QLineEdit::editingFinished, this, &TMsSettingEditor::Ed_NumRangeExit);
  // activated comes only from a choice by the user. ShowSetting can therefore set the index
  // without setting off OnTypeChosen.
  connect(Cbo_Setting, &QComboBox::activated, this, &TMsSettingEditor::Cbo_SettingChange);
  Sg_Setting->OnSelectCell = [this](int col, int row) { return Sg_SettingSelectCell(col, row); };
}

TMsSettingEditor::~TMsSettingEditor() = default;

// Only stores the lists; the label box picks them up at the next ShowSetting.
void TMsSettingEditor::SetLabelLists(const QStringList &currentLabels, const QStringList &timeLabels) {
  FCurrentLabels = currentLabels;
  FTimeLabels = timeLabels;
}

// Fills the side controls from the setting, then leaves the grid and the visibility of controls to
// LayOut. The quantity kind decides which label list and which unit are offered.
void TMsSettingEditor::ShowSetting(const TMsSetting &setting) {
  const bool current = setting.QuantityKind() == MsCurrentQuantity;
  Cbo_Setting->setCurrentIndex(setting.SettingType());
  Cbo_SetLabel->clear();
  Cbo_SetLabel->addItems(current ? FCurrentLabels : FTimeLabels);
  // Must follow addItems: adding items to an empty box selects the first one and would overwrite
  // the label.
  Cbo_SetLabel->setEditText(setting.SettingLabel());
  Ed_Default->setText(SettingValueText(setting.DefaultValue()));
  Cbo_DisplayAbsoluteValues->setItemText(1, QStringLiteral("in ") + (current ? QStringLiteral("Amps (A)")
                                                                             : QStringLiteral("Seconds (s)")));
  Cbo_DisplayAbsoluteValues->setCurrentIndex(setting.DisplayAbsolute() ? 1 : 0);
  Chk_IncludeInSchedule->setChecked(setting.GetIncludeInSchedule());
  LayOut(setting.SettingType(), setting);
}

// Arranges the group for a type and loads the grid from the setting. An out-of-range type borrows
// the nearest table entry, while FType keeps the number as given.
void TMsSettingEditor::LayOut(int type, const TMsSetting &setting) {
  const TSettingLayout &layout = SettingLayouts[std::clamp(type, 0, 5)];
  FType = type;
  const bool counted = layout.CountCaption != nullptr;
  Lab_NumRange->setVisible(counted);
  Ed_NumRange->setVisible(counted);
  Ud_NumRange->setVisible(counted);
  // For the fixed type this is skipped, so the display choice stays as shown or hidden as the
  // previous type left it.
  if (!layout.DisplayKept) {
    Lab_DisplayAbsoluteValues->setVisible(layout.DisplayShown);
    Cbo_DisplayAbsoluteValues->setVisible(layout.DisplayShown);
  }
  Chk_IncludeInSchedule->setVisible(layout.ScheduleShown);
  if (layout.Columns == 0) {
    for (QWidget *w : {static_cast<QWidget *>(Sg_Setting), Pan_Minimum, Pan_Maximum, Pan_Increment})
      w->hide();
    // One row is row 0 alone, so no values of an earlier setting stay in the hidden grid.
    Sg_Setting->SetRowCount(1);
    return;
  }
  // The cell check is off while columns and values are replaced, so that a half-filled grid cannot
  // raise messages or block a move. It comes back on at the end.
  FCellCheck = false;
  Sg_Setting->SetColCount(layout.Columns);
  for (int c = 0; c < layout.Columns; ++c)
    Sg_Setting->SetColInputFilter(c, ifPosFloat);
  ShowSettingInGrid(setting, *Sg_Setting);
  // Labels are free text, so the second column drops the number filter set in the loop.
  // Sg_SettingSelectCell also relies on ifNone to leave this column unchecked.
  if (type == mstLabel)
    Sg_Setting->SetColInputFilter(1, ifNone);
  if (counted) {
    Lab_NumRange->setText(QString::fromLatin1(layout.CountCaption));
    // Ed_NumRangeExit and Ud_NumRangeChangingEx read these limits back from the control, so they
    // must match the type on show.
    Ud_NumRange->SetMin(layout.CountMin);
    Ud_NumRange->SetMax(layout.CountMax);
  }
  // Takes the row count that filling the grid has produced, less row 0. It is also called for
  // types without a count control, because it sets the grid's size.
  SetRowCount(Sg_Setting->RowCount() - 1);
  Sg_Setting->show();
  Pan_Minimum->show();
  Pan_Maximum->setVisible(layout.Columns >= 2);
  Pan_Increment->setVisible(layout.Columns == 3);
  QLabel *labels[] = {Lab_Minimum, Lab_Maximum, Lab_Increment};
  for (int c = 0; c < 3; ++c) {
    labels[c]->setText(layout.Headings[c] ? QString::fromLatin1(layout.Headings[c]) : QString());
    // Each panel gets the width of column 0, so the headings line up as long as the columns are
    // equally wide.
    labels[c]->parentWidget()->setFixedWidth(Sg_Setting->columnWidth(0));
  }
  FCellCheck = true;
}

// The grid shows at most three rows at once, with a scroll bar when it holds more.
void TMsSettingEditor::SetRowCount(int rows) {
  // At least one value row is kept, even when the setting brought none.
  rows = std::max(rows, 1);
  Sg_Setting->SetRowCount(rows + 1);
  // The handler is detached while code sets the position, so that it can neither refuse the change
  // nor resize the grid. It must be put back, or the arrows would lose their limit check.
  Ud_NumRange->OnChangingEx = nullptr;
  Ud_NumRange->SetPosition(rows);
  Ud_NumRange->OnChangingEx = [this](TqvUpDown *, bool &allow, int value, TUpDownDirection) {
    Ud_NumRangeChangingEx(allow, value);
  };
  Ed_NumRange->setText(QString::number(rows));
  const int shown = std::min(VisibleRows, rows);
  const bool scrolled = rows > VisibleRows;
  // The bar is forced on or off rather than left to Qt, so that the width computed below is right
  // in both cases.
  Sg_Setting->setVerticalScrollBarPolicy(scrolled ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int frame = 2 * Sg_Setting->frameWidth();
  int width = frame;
  for (int c = 0; c < Sg_Setting->ColCount(); ++c)
    width += Sg_Setting->columnWidth(c);
  if (scrolled)
    width += Sg_Setting->verticalScrollBar()->sizeHint().width();
  // Five rows show three: with the 17-pixel rows set in the constructor the height is 3 * 17 = 51
  // plus the frame. Two rows give 34 plus the frame.
  Sg_Setting->setFixedSize(width, shown * Sg_Setting->verticalHeader()->defaultSectionSize() + frame);
  // When all rows fit there is no scroll bar, so an old scroll offset would leave the first rows
  // out of reach.
  if (!scrolled)
    Sg_Setting->scrollToTop();
}

// The grid is read first because it is the part that can be refused: an exception there leaves
// before the default, display choice, flag and label are touched.
void TMsSettingEditor::ReadInto(TMsSetting &setting) const {
  LoadSettingFromGrid(setting, *Sg_Setting);
  double value = 0;
  // Text that is not a number leaves the setting's previous default in place.
  if (ReadSettingCell(Ed_Default->text(), value))
    setting.SetDefaultValue(float(value));
  setting.SetDisplayAbsolute(Cbo_DisplayAbsoluteValues->currentIndex() == 1);
  setting.SetIncludeInSchedule(Chk_IncludeInSchedule->isChecked());
  setting.SetSettingLabel(Cbo_SetLabel->currentText());
}

void TMsSettingEditor::EnableEditor(bool enabled) {
  const bool on = enabled && !FReadOnly;
  // Direct children are enough, since Qt disables the labels inside a heading panel along with the
  // panel.
  for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    w->setEnabled(on);
  // The grid stays enabled so that its values can still be scrolled and looked at; SetEditable
  // alone decides whether they can be changed. SetReadOnly only stores its flag, so this method
  // must run afterwards for it to take effect.
  Sg_Setting->setEnabled(true);
  Sg_Setting->SetEditable(on);
}

void TMsSettingEditor::Cbo_SettingChange(int index) {
  if (OnTypeChosen)
    OnTypeChosen(index);
}

// Tests the cell the caret is leaving, which is why the target column and row are ignored. True
// lets the caret go; false keeps it there after a message.
bool TMsSettingEditor::Sg_SettingSelectCell(int, int) {
  // With no NodeSelected callback the check still runs; it is skipped only when the callback
  // answers false.
  if (!FCellCheck || (NodeSelected && !NodeSelected()))
    return true;
  const int col = Sg_Setting->Col();
  const int row = Sg_Setting->Row();
  if (col < 0 || row < 1 || Sg_Setting->GetColInputFilter(col) == ifNone)
    return true;
  const QString text = Sg_Setting->CurrentText();
  double value = 0;
  // Empty or unreadable text does not hold the caret.
  if (!ReadSettingCell(text, value))
    return true;
  if (value > 0) {
    // Only the ranged types have a maximum in column 1. There it is compared with the minimum in
    // the same row: a minimum of 2 rejects 1.5 and accepts 2.
    if (col != 1 || FType == mstLabel || FType == mstUneven)
      return true;
    double minimum = 0;
    const QString first = Sg_Setting->GetCellText(0, row);
    if (!ReadSettingCell(first, minimum) || value >= minimum)
      return true;
    ShowInfoMessage(QStringLiteral("Maximum setting (") + text +
                    QStringLiteral(") failed test: Please ensure that it is greater than the minimum setting (") +
                    first + QStringLiteral(")."));
    return false;
  }
  // Exactly 0 passes in the first cell alone, and only if the callback allows it; negative values
  // always go on to the message.
  if (col == 0 && row == 1 && ZeroMinimumAllowed && ZeroMinimumAllowed() && value == 0)
    return true;
  ShowInfoMessage(QStringLiteral("Value failed test: Please ensure that it is greater than zero."));
  return false;
}

void TMsSettingEditor::Ed_NumRangeExit() {
  // Skips the work when LayOut has hidden the box. isVisibleTo still counts the box as shown when
  // only the group around it is hidden.
  if (!Ed_NumRange->isVisible() && !Ed_NumRange->isVisibleTo(this))
    return;
  bool ok = false;
  int wanted = Ed_NumRange->text().trimmed().toInt(&ok);
  if (!ok)
    wanted = Ud_NumRange->Position();
  // With limits 2 to 20, an entry of 25 becomes 20 and 1 becomes 2. Text that is no whole number
  // falls back to the up-down position.
  wanted = std::clamp(wanted, Ud_NumRange->Min(), Ud_NumRange->Max());
  // Must be read before SetRowCount changes it, as it tells which rows are new.
  const int old = Sg_Setting->RowCount() - 1;
  SetRowCount(wanted);
  // Goes upwards because each new row is built from the one above: from 2 rows to 4, row 3 is
  // filled before row 4. With an unchanged or smaller count nothing is filled.
  for (int row = old + 1; row <= wanted; ++row)
    FillRowFromPrevious(row);
  // The check is off for this move, so the value left behind cannot keep the caret from reaching
  // the last row.
  FCellCheck = false;
  Sg_Setting->MoveTo(std::max(Sg_Setting->Col(), 0), wanted);
  FCellCheck = true;
}

// Refuses a step beyond the limits; otherwise it resizes the grid at once. Ud_NumRangeClick then
// brings the count box and grid size into line.
void TMsSettingEditor::Ud_NumRangeChangingEx(bool &allowChange, int newValue) {
  if (newValue < Ud_NumRange->Min() || newValue > Ud_NumRange->Max()) {
    allowChange = false;
    return;
  }
  Sg_Setting->SetRowCount(newValue + 1);
}

void TMsSettingEditor::Ud_NumRangeClick(bool up) {
  const int rows = Ud_NumRange->Position();
  SetRowCount(rows);
  // Going down only drops the last row. Going up adds one row, which is filled from its neighbour.
  if (!up)
    return;
  FillRowFromPrevious(rows);
  FCellCheck = false;
  Sg_Setting->MoveTo(std::max(Sg_Setting->Col(), 0), rows);
  FCellCheck = true;
}

// A row added to the grid starts from the row before it (rows count from 1).
void TMsSettingEditor::FillRowFromPrevious(int row) {
  // Row 1 has no value row before it to copy from.
  if (row < 2)
    return;
  const int previous = row - 1;
  double value = 0;
  switch (FType) {
  case mstMultiRange:
    // The new range starts where the last one ended and is 1 wide, with the same increment: after
    // 5, 10, 0.5 comes 10, 11, 0.5. If the previous maximum is unreadable, it is copied as it
    // stands and the new maximum is not set.
    Sg_Setting->SetCellText(0, row, Sg_Setting->GetCellText(1, previous));
    if (ReadSettingCell(Sg_Setting->GetCellText(1, previous), value))
      Sg_Setting->SetCellText(1, row, SettingValueText(value + 1));
    Sg_Setting->SetCellText(2, row, Sg_Setting->GetCellText(2, previous));
    break;
  case mstUneven:
  case mstLabel:
    if (!ReadSettingCell(Sg_Setting->GetCellText(0, previous), value))
      break;
    // A previous setting of 4 gives 5, and for the labelled type the label starts as the same
    // text, "5".
    Sg_Setting->SetCellText(0, row, SettingValueText(value + 1));
    if (FType == mstLabel)
      Sg_Setting->SetCellText(1, row, SettingValueText(value + 1));
    break;
  default:
    break;
  }
}
