#pragma once
// On-screen preview of a laid-out document: its pages one under the other,
// scaled to the widget's width (never above maxScale pixels per point), on a
// grey ground with a thin page edge. It paints the same items the PDF gets.
//
//   auto* preview = new DocumentPreview(this);
//   preview->setDocument(doc::layoutDocument(invoiceDocument));
//   scrollArea->setWidget(preview);   // it asks for the height its width needs

#include <QWidget>

#include <memory>

namespace doc {
struct LaidOutDocument;
}

class DocumentPreview : public QWidget {
  Q_OBJECT

public:
  explicit DocumentPreview(QWidget* parent = nullptr);
  ~DocumentPreview() override;

  void setDocument(doc::LaidOutDocument document);
  void clear();
  bool isEmpty() const;
  int pageCount() const;

  void setMaxScale(double pixelsPerPoint);
  // Pixels per point at a given widget width.
  double scaleForWidth(int width) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::shared_ptr<const doc::LaidOutDocument> document_;
  double maxScale_ = 2.0;
  static constexpr int kMargin = 12;
  static constexpr int kGap = 12;
};
