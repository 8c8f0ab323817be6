#include "protection/studies/PGBoxColl.h"

#include "components/pictures/Image.h"
#include "components/pictures/ImageRoutines.h"
#include "foundation/BlobRoutines.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/PGImageBoxForm.h"

#include <QByteArray>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString ImageBoxTag = QStringLiteral("TpgImageBox");

bool Overlap(const TGraphRect &a, const TGraphRect &b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Gives the box the grid's conversions and the size of its paint box.
void BindToGrid(TpgBox &box, TpgGrid *grid) {
  box.SetValueToXPixel([grid](double v) { return grid->CurrentToX(v); });
  box.SetValueToYPixel([grid](double v) { return grid->TimeToY(v); });
  box.SetXPixelToValue([grid](int x) { return grid->XToCurrent(x); });
  box.SetYPixelToValue([grid](int y) { return grid->YToTime(y); });
  box.PaintBoxHeight = [grid] { return grid->ClientHeight(); };
  box.PaintBoxWidth = [grid] { return grid->ClientWidth(); };
}

void SetBoxFont(QPainter &canvas, const TpgInfoBox &box) {
  QFont font = canvas.font();
  font.setFamily(box.Font.family());
  font.setPointSizeF(box.Font.pointSizeF());
  canvas.setFont(font);
}

} // namespace

// --- TpgBoxColl ---------------------------------------------------------------------------

TpgBoxColl::TpgBoxColl(TpgGrid *grid, bool ownsBoxes) : FGrid(grid), FOwnsBoxes(ownsBoxes) {}

TpgBoxColl::~TpgBoxColl() { Clear(); }

TpgBox *TpgBoxColl::GetBox(int index) const {
  if (index < 0 || index >= Count())
    throw Exception(QStringLiteral("CheckIndex: Invalid index for %1 collection (%2).").arg(GetItemName()).arg(index));
  return FBoxes[size_t(index)];
}

void TpgBoxColl::Clear() {
  std::vector<TpgBox *> boxes;
  boxes.swap(FBoxes);
  if (FOwnsBoxes)
    for (TpgBox *box : boxes)
      delete box;
}

TpgBox *TpgBoxColl::Append(TpgBox *box) {
  std::unique_ptr<TpgBox> owned(FOwnsBoxes ? box : nullptr);
  if (FGrid)
    BindToGrid(*box, FGrid);
  FBoxes.push_back(box);
  owned.release();
  return box;
}

void TpgBoxColl::Draw(QPainter &canvas, bool monochrome, double scale) {
  for (TpgBox *box : FBoxes)
    box->Draw(canvas, monochrome, scale);
}

void TpgBoxColl::RemoveBox(TpgBox *box) {
  const auto found = std::find(FBoxes.begin(), FBoxes.end(), box);
  if (found == FBoxes.end())
    return;
  FBoxes.erase(found);
  if (FOwnsBoxes)
    delete box;
}

void TpgBoxColl::MoveToFirst(int index) {
  if (index > 0 && index < Count())
    std::rotate(FBoxes.begin(), FBoxes.begin() + index, FBoxes.begin() + index + 1);
}

void TpgBoxColl::MoveToLast(int index) {
  if (index >= 0 && index < Count() - 1)
    std::rotate(FBoxes.begin() + index, FBoxes.begin() + index + 1, FBoxes.end());
}

void TpgBoxColl::RecalcPositions() {
  for (TpgBox *box : FBoxes)
    box->PositionFromRect();
}

void TpgBoxColl::ClearSelection() {
  for (TpgBox *box : FBoxes)
    box->Selected = false;
}

bool TpgBoxColl::SelectAt(int x, int y) {
  int before = -1;
  for (int i = 0; i < Count(); ++i)
    if (FBoxes[size_t(i)]->Selected) {
      before = i;
      FBoxes[size_t(i)]->Selected = false;
      break;
    }
  for (int i = Count() - 1; i >= 0; --i)
    if (FBoxes[size_t(i)]->HitTest(x, y)) {
      FBoxes[size_t(i)]->Selected = true;
      return i != before;
    }
  return before != -1;
}

void TpgBoxColl::SaveToBlob(QByteArray &blob, int &offset) const {
  WriteBlobTag(blob, GetTagName(), GetTagVersion(), offset);
  const int countAt = offset;
  offset += WriteIntegerToBlob(blob, 0, offset);
  int32_t written = 0;
  for (const TpgBox *box : FBoxes) {
    const int before = offset;
    box->SaveToBlob(blob, offset);
    if (offset != before)
      ++written;
  }
  WriteIntegerToBlob(blob, written, countAt);
}

int32_t TpgBoxColl::ReadCount(const QByteArray &blob, int &offset) const {
  int32_t count = 0;
  offset += ReadIntegerFromBlob(blob, count, offset);
  CheckBlobCount(blob, count, BlobTagSize, offset, GetTagName());
  return count;
}

void TpgBoxColl::ArrangeInfoBoxes(QPainter &canvas) {
  const QFont saved = canvas.font();
  std::vector<TpgInfoBox *> boxes;
  for (TpgBox *box : FBoxes)
    if (auto *info = dynamic_cast<TpgInfoBox *>(box))
      boxes.push_back(info);
  for (TpgInfoBox *box : boxes) {
    if (box->OnRefresh)
      box->OnRefresh(*box);
    if (box->PositionSet) {
      SetBoxFont(canvas, *box);
      box->CalcRect(canvas, 1);
      box->KeepInside();
    }
  }
  const int plotBottom = FGrid->PlotTop + FGrid->PlotHeight;
  double x = FGrid->XToCurrent(FGrid->PlotLeft + FGrid->PlotWidth - 5);
  const double top = FGrid->YToTime(FGrid->PlotTop + 5);
  // A box taller than the plot would start column after column; each box gets a bounded
  // number of tries.
  const size_t tries = 4 * boxes.size() * boxes.size() + 4;
  for (TpgInfoBox *box : boxes) {
    if (!box->Visible || box->PositionSet)
      continue;
    SetBoxFont(canvas, *box);
    box->SetPosition(x, top);
    box->CalcRect(canvas, 1);
    for (size_t attempt = 0; attempt < tries; ++attempt) {
      const auto other = std::find_if(boxes.begin(), boxes.end(), [box](const TpgInfoBox *b) {
        return b != box && b->PositionSet && b->Visible && Overlap(b->Rect, box->Rect);
      });
      if (other == boxes.end())
        break;
      const int below = (*other)->Rect.Bottom + 5;
      if (below + (box->Rect.Bottom - box->Rect.Top) > plotBottom) {
        x = FGrid->XToCurrent((*other)->Rect.Left);
        box->SetPosition(x, top);
      } else {
        box->SetPosition(x, FGrid->YToTime(below));
      }
      box->CalcRect(canvas, 1);
    }
  }
  canvas.setFont(saved);
}

// --- TpgInfoBoxColl -----------------------------------------------------------------------

TpgInfoBoxColl::TpgInfoBoxColl(TpgGrid *grid) : TpgBoxColl(grid, false) {}

TpgInfoBoxColl::TpgInfoBoxColl(TpgGrid *grid, bool ownsBoxes) : TpgBoxColl(grid, ownsBoxes) {}

TpgInfoBox *TpgInfoBoxColl::AddBox(TpgInfoBox *box) { return static_cast<TpgInfoBox *>(Append(box)); }

TpgInfoBox *TpgInfoBoxColl::GetInfoBox(int index) const { return static_cast<TpgInfoBox *>(GetBox(index)); }

void TpgInfoBoxColl::LoadFromBlob(const QByteArray &blob, int &offset) {
  int32_t version = 0;
  if (!ReadBlobTag(blob, GetTagName(), version, offset)) {
    for (int i = 0; i < Count(); ++i)
      GetInfoBox(i)->Visible = GetInfoBox(i)->Kind == TpgInfoBox::KindDiscrimination;
    return;
  }
  const int32_t count = ReadCount(blob, offset);
  for (int32_t i = 0; i < count; ++i) {
    TpgInfoBox stored(TpgInfoBox::KindFree);
    stored.LoadFromBlob(blob, offset);
    stored.BoxNumber = TpgInfoBox::KeepBoxNumber;
    ApplyState(stored);
  }
}

void TpgInfoBoxColl::ApplyStates(const TpgInfoBoxColl &boxes) {
  for (int i = 0; i < boxes.Count(); ++i)
    ApplyState(*boxes.GetInfoBox(i));
}

void TpgInfoBoxColl::ApplyState(const TpgInfoBox &box) {
  for (int i = 0; i < Count(); ++i) {
    TpgInfoBox *target = GetInfoBox(i);
    if (target->Kind == box.Kind && target->Identity == box.Identity) {
      target->Assign(box);
      return;
    }
  }
}

TpgInfoBox *TpgInfoBoxCopies::AddCopy(const TpgInfoBox &box) {
  auto copy = std::make_unique<TpgInfoBox>(TpgInfoBox::KindFree);
  copy->Assign(box);
  return AddBox(copy.release());
}

// --- TpgImageBox --------------------------------------------------------------------------

TpgImageBox::TpgImageBox() : FPicture(std::make_unique<TImage>()) {}

TpgImageBox::~TpgImageBox() = default;

double TpgImageBox::LeftLimitValue() const { return XPixelToValue(0); }

double TpgImageBox::RightLimitValue() const { return XPixelToValue(PaintBoxWidth() + Rect.Left - Rect.Right); }

void TpgImageBox::Assign(const TpgBox &other) {
  const auto *box = dynamic_cast<const TpgImageBox *>(&other);
  if (!box)
    throw Exception(QStringLiteral("TpgImageBox.Assign: ApgBox type incorrect"));
  TpgBox::Assign(other);
  FPicture->Assign(*box->FPicture);
  FScalePercent = box->FScalePercent;
  FScaleFactor = box->FScaleFactor;
}

void TpgImageBox::CalcRect(QPainter &, double scale) {
  const QSize size = FPicture->PictureSize();
  Rect.Left = ValueToXPixel(XValue);
  Rect.Top = ValueToYPixel(YValue);
  Rect.Right = Rect.Left + int(std::nearbyint(scale * FScaleFactor * (size.width() - 1)));
  Rect.Bottom = Rect.Top + int(std::nearbyint(scale * FScaleFactor * (size.height() - 1)));
  FPictureRect = Rect;
  if (!Border.Visible)
    return;
  const int w = Border.Width;
  const int grow = int(std::nearbyint(scale * (w / 2)));
  const int inset = int(std::nearbyint(scale * (w / 2 + w % 2)));
  FPictureRect.Left += inset;
  FPictureRect.Top += inset;
  Rect.Right += grow;
  Rect.Bottom += grow;
}

void TpgImageBox::Draw(QPainter &canvas, bool monochrome, double scale) {
  CalcRect(canvas, scale);
  const QBrush brush = canvas.brush();
  canvas.setBrush(Qt::NoBrush);
  Shadow.Draw(Rect, canvas, monochrome, scale);
  Border.Draw(Rect, canvas, monochrome, scale);
  canvas.setBrush(brush);
  DrawImagePicture(canvas, *FPicture,
                   QRect(FPictureRect.Left, FPictureRect.Top, FPictureRect.Right - FPictureRect.Left,
                         FPictureRect.Bottom - FPictureRect.Top));
  if (Selected || Moving)
    DrawCornerHandles(canvas);
}

void TpgImageBox::SaveToBlob(QByteArray &blob, int &offset) const {
  if (FPicture->Empty())
    return;
  WriteBlobTag(blob, ImageBoxTag, 1, offset);
  offset += WriteDoubleToBlob(blob, XValue, offset);
  offset += WriteDoubleToBlob(blob, YValue, offset);
  offset += WriteIntegerToBlob(blob, FScalePercent, offset);
  WriteImageToBlob(*FPicture, blob, offset);
  Shadow.SaveToBlob(blob, offset);
  Border.SaveToBlob(blob, offset);
}

void TpgImageBox::LoadFromBlob(const QByteArray &blob, int &offset) {
  int32_t version = 0;
  if (!ReadBlobTag(blob, ImageBoxTag, version, offset))
    return;
  int32_t percent = 0;
  offset += ReadDoubleFromBlob(blob, XValue, offset);
  offset += ReadDoubleFromBlob(blob, YValue, offset);
  offset += ReadIntegerFromBlob(blob, percent, offset);
  SetScalePercent(percent);
  ReadImageFromBlob(*FPicture, blob, offset);
  Shadow.LoadFromBlob(blob, offset);
  Border.LoadFromBlob(blob, offset);
  PositionSet = true;
}

bool TpgImageBox::EditProperties(QWidget *owner) {
  TFrm_PGImageBox form(owner);
  form.SetBox(this);
  return form.exec() == QDialog::Accepted;
}

void TpgImageBox::PasteFromClipboard() {
  if (ClipboardHasPicture())
    PasteImageFromClipboard(*FPicture);
}

void TpgImageBox::LoadFromFile(const QString &fileName) {
  if (QFileInfo::exists(fileName))
    LoadImageFromFile(*FPicture, fileName);
}

int TpgImageBox::GetOriginalHeight() const { return FPicture->PictureSize().height(); }

int TpgImageBox::GetOriginalWidth() const { return FPicture->PictureSize().width(); }

void TpgImageBox::SetScalePercent(int percent) {
  if (percent <= 0)
    return;
  FScalePercent = percent;
  FScaleFactor = float(percent / 100.0);
}

// --- TpgImageBoxColl ----------------------------------------------------------------------

TpgImageBoxColl::TpgImageBoxColl(TpgGrid *grid) : TpgBoxColl(grid, true) {}

TpgImageBox *TpgImageBoxColl::AddBox(std::unique_ptr<TpgBox> box) {
  auto *image = dynamic_cast<TpgImageBox *>(box.get());
  if (!image)
    throw Exception(QStringLiteral("TpgImageBoxColl.Add: ApgBox is wrong type."));
  Append(box.release());
  TpgGrid *grid = Grid();
  if (!grid)
    return image;
  image->SetPosition(grid->XToCurrent(grid->PlotLeft + 5), grid->YToTime(grid->PlotTop + 5));
  const int width = image->GetOriginalWidth(), height = image->GetOriginalHeight();
  if (width <= 0 || height <= 0)
    return image;
  const double a = double(grid->PlotWidth - 10) / width;
  const double b = double(grid->PlotHeight - 10) / height;
  image->SetScalePercent(a >= 1 && b >= 1 ? 100 : std::max(1, int(std::nearbyint(100 * std::min(a, b)))));
  return image;
}

TpgImageBox *TpgImageBoxColl::GetImageBox(int index) const { return static_cast<TpgImageBox *>(GetBox(index)); }

void TpgImageBoxColl::LoadFromBlob(const QByteArray &blob, int &offset) {
  int32_t version = 0;
  if (!ReadBlobTag(blob, GetTagName(), version, offset))
    return;
  const int32_t count = ReadCount(blob, offset);
  for (int32_t i = 0; i < count; ++i) {
    auto box = std::make_unique<TpgImageBox>();
    box->LoadFromBlob(blob, offset);
    Append(box.release());
  }
}

void TpgImageBoxColl::CopyImageToClipboard(int index) const {
  if (index >= 0 && index < Count())
    ::CopyImageToClipboard(GetImageBox(index)->Picture());
}

void TpgImageBoxColl::SaveImageToFile(int index) const {
  if (index >= 0 && index < Count())
    SaveImageAs(GetImageBox(index)->Picture());
}
