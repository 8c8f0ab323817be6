#include "blox/DiagramProperties.h"

#include "blox/model/Diagram.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const ElementTypes[] = {"AVR", "Governor", "FACTS", "Mechanical Load", "Custom Block"};

// A name label shown instead of its edit box where the diagram is read-only.
QLabel *ReadOnlyLabel(QWidget *AParent, const char *AName) {
  auto *label = new QLabel(AParent);
  label->setObjectName(QLatin1String(AName));
  return label;
}

// The file name cut with an ellipsis in the middle when it is wider than the label.
class TElidedLabel : public QLabel {
public:
  using QLabel::QLabel;
  void SetFullText(const QString &AText) {
    FText = AText;
    setToolTip(AText);
    Elide();
  }

protected:
  void resizeEvent(QResizeEvent *AEvent) override {
    QLabel::resizeEvent(AEvent);
    Elide();
  }

private:
  void Elide() { setText(fontMetrics().elidedText(FText, Qt::ElideMiddle, std::max(0, width()))); }
  QString FText;
};

} // namespace

TfrmDiagramProperties::TfrmDiagramProperties(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool), FRows(new QFormLayout), cb_ElementType(new QComboBox(this)),
      lab_ElementType(ReadOnlyLabel(this, "lab_ElementType")), Ed_Key(new QLineEdit(this)),
      lab_Key(ReadOnlyLabel(this, "lab_Key")), Ed_Description(new QLineEdit(this)),
      lab_Description(ReadOnlyLabel(this, "lab_Description")), lab_NumberOfBlocks(ReadOnlyLabel(this, "lab_NumberOfBlocks")),
      lab_DateCreated(ReadOnlyLabel(this, "lab_DateCreated")), lab_DateModified(ReadOnlyLabel(this, "lab_DateModified")),
      lab_FileName(new TElidedLabel(this)), But_OK(new QPushButton(QStringLiteral("&OK"), this)),
      But_Cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
  setObjectName(QStringLiteral("frmDiagramProperties"));
  setWindowTitle(QStringLiteral("Simulation Properties"));
  cb_ElementType->setObjectName(QStringLiteral("cb_ElementType"));
  for (const char *type : ElementTypes)
    cb_ElementType->addItem(QLatin1String(type));
  Ed_Key->setObjectName(QStringLiteral("Ed_Key"));
  Ed_Key->setMaxLength(TDiagram::MaxKeyLength);
  Ed_Description->setObjectName(QStringLiteral("Ed_Description"));
  Ed_Description->setMaxLength(TDiagram::MaxDescriptionLength);
  lab_FileName->setObjectName(QStringLiteral("lab_FileName"));
  lab_FileName->setMinimumWidth(200);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));

  // Each editable field and its read-only label share the place of the field.
  const auto place = [this](QWidget *AEdit, QLabel *ALabel) {
    auto *cell = new QWidget(this);
    auto *stack = new QHBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(AEdit);
    stack->addWidget(ALabel);
    return cell;
  };
  FRows->addRow(QStringLiteral("Element Type:"), place(cb_ElementType, lab_ElementType));
  FRows->addRow(QStringLiteral("Key Name:"), place(Ed_Key, lab_Key));
  FRows->addRow(QStringLiteral("Description:"), place(Ed_Description, lab_Description));
  FRows->addRow(QStringLiteral("Number of Blocks:"), lab_NumberOfBlocks);
  FRows->addRow(QStringLiteral("Date Created:"), lab_DateCreated);
  FRows->addRow(QStringLiteral("Date Modified:"), lab_DateModified);
  FRows->addRow(QStringLiteral("Filename:"), lab_FileName);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(FRows);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDiagramProperties::~TfrmDiagramProperties() = default;

bool TfrmDiagramProperties::RowVisible(QWidget *AField) const {
  for (int row = 0; row < FRows->rowCount(); ++row) {
    QLayoutItem *item = FRows->itemAt(row, QFormLayout::FieldRole);
    if (item && item->widget() && (item->widget() == AField || item->widget()->isAncestorOf(AField)))
      return FRows->isRowVisible(row);
  }
  return false;
}

void TfrmDiagramProperties::LoadDiagram(bool AEditable, TDiagram &ADiagram) {
  FDiagram = &ADiagram;
  FEditable = AEditable;
  lab_NumberOfBlocks->setText(QString::number(ADiagram.Blocks.Count()));
  Ed_Description->setText(ADiagram.Description);
  lab_Description->setText(ADiagram.Description);
  Ed_Key->setText(ADiagram.Key);
  lab_Key->setText(ADiagram.Key);
  cb_ElementType->setVisible(AEditable);
  Ed_Key->setVisible(AEditable);
  Ed_Description->setVisible(AEditable);
  lab_ElementType->setVisible(!AEditable);
  lab_Key->setVisible(!AEditable);
  lab_Description->setVisible(!AEditable);
  for (QWidget *dated : {static_cast<QWidget *>(lab_DateCreated), static_cast<QWidget *>(lab_DateModified),
                         static_cast<QWidget *>(lab_FileName)})
    FRows->setRowVisible(dated, AEditable);
  But_OK->setVisible(AEditable);
  if (AEditable) {
    cb_ElementType->setCurrentIndex(0);
    lab_DateCreated->setText(ADiagram.DateCreated);
    lab_DateModified->setText(ADiagram.DateModified);
    static_cast<TElidedLabel *>(lab_FileName)->SetFullText(ADiagram.FileName);
  } else {
    lab_ElementType->setText(ADiagram.ModelTypeName);
    But_Cancel->setText(But_OK->text());
    But_Cancel->setDefault(true);
  }
}

void TfrmDiagramProperties::But_OKClick() {
  if (FEditable && FDiagram) {
    FDiagram->Description = Ed_Description->text().left(TDiagram::MaxDescriptionLength);
    FDiagram->Key = Ed_Key->text().left(TDiagram::MaxKeyLength);
    FDiagram->ModelTypeName = cb_ElementType->currentText();
    SimTypeNamed(FDiagram->ModelTypeName, FDiagram->SimType);
  }
  accept();
}
