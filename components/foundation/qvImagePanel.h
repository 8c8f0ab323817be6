#pragma once

#include <QFrame>
#include <QImage>

// A panel that shows a picture scaled into it, keeping its proportions; the company logo of
// the options dialog is one.
class TqvImagePanel : public QFrame {
public:
  explicit TqvImagePanel(QWidget *parent = nullptr);
  const QImage &Picture() const { return FPicture; }
  void SetPicture(const QImage &picture);
  void Clear() { SetPicture(QImage()); }
  bool Empty() const { return FPicture.isNull(); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage FPicture;
};
