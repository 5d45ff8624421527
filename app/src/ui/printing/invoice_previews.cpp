/*
 * Builds the two invoice previews as trees of labels from one BillingPreviewModel. Each
 * constructor does the whole job once, from top to bottom: business block, invoice data, product
 * table, totals, footer; a changed design therefore needs a new widget. Product rows and table
 * columns come from separate helpers and meet by position in table(). The finished A4 page goes to
 * ScaledSheet, which paints its hidden child as a picture, while the finished ticket goes into a
 * scroll area.
 */
#include "ui/printing/invoice_previews.h"

#include "ui/printing/preview_parts.h"
#include "state/printing/print_design_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace preview_parts;

namespace {

const QColor kRed(0xD3, 0x2F, 0x2F);

struct SampleProduct {
  const char* name;
  int quantity;
  double price;
};
// productRows() reads this by index without a check, so no caller may ask for more rows than stand
// here: the A4 sheet takes all four, the ticket the first two. The names are UTF-8 and need
// fromUtf8 for the ñ.
const SampleProduct kProducts[] = {
    {"Pan dulce", 2, 1.50}, {"Quesillo", 1, 3.00}, {"Empanada de piña", 3, 1.25}, {"Refresco natural", 2, 1.75}};

Qt::Alignment blockAlign(const QString& alignment) {
  switch (print_design::businessBlockAlign(alignment)) {
    case print_design::BlockAlign::Left:
      return Qt::AlignLeft;
    case print_design::BlockAlign::Right:
      return Qt::AlignRight;
    case print_design::BlockAlign::Center:
      break;
  }
  return Qt::AlignHCenter;
}

// The cells go in the order name, quantity, unit price, amount, and table() pairs them with
// columns by index. Whatever is left out here must be left out by invoicePreviewColumns() too, or
// amounts slide under a wrong heading. The first product gives "Pan dulce", "2", "1.50", "3.00",
// or three cells without the unit price.
std::vector<QStringList> productRows(const BillingPreviewModel& d, int count) {
  std::vector<QStringList> rows;
  for (int i = 0; i < count; ++i) {
    const SampleProduct& p = kProducts[i];
    QStringList row{QString::fromUtf8(p.name)};
    if (d.showQuantity) row << QString::number(p.quantity);
    if (d.showUnitPrice) row << QString::number(p.price, 'f', 2);
    row << QString::number(p.quantity * p.price, 'f', 2);
    rows.push_back(row);
  }
  return rows;
}

std::vector<TableColumn> tableColumns(const BillingPreviewModel& d, bool ticket) {
  std::vector<TableColumn> out;
  const auto cols = print_design::invoicePreviewColumns(d, ticket);
  for (size_t i = 0; i < cols.size(); ++i) {
    TableColumn c{cols[i].heading, cols[i].proportion};
    const bool last = i + 1 == cols.size();
    // The first test wins, so a lone column would be left-aligned and not bold. Of the columns
    // between first and last, the ticket centres each one, while the A4 sheet centres just the one
    // whose heading starts with "Cant".
    if (i == 0)
      c.align = Qt::AlignLeft;
    else if (last)
      c.align = Qt::AlignRight, c.bold = !ticket;
    else if (ticket || cols[i].heading.startsWith(u"Cant"))
      c.align = Qt::AlignHCenter;
    else
      c.align = Qt::AlignRight;
    out.push_back(c);
  }
  return out;
}

QFrame* hairline(QWidget* parent, const QColor& color = QColor(0xE0, 0xE0, 0xE0)) {
  auto* f = new QFrame(parent);
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
  return f;
}

}  // namespace

ScaledSheet::ScaledSheet(QFrame* sheet, QWidget* parent) : QWidget(parent), sheet_(sheet) {
  sheet_->setParent(this);
  // Gives the sheet a width before scale() first divides by it.
  sheet_->adjustSize();
  sheet_->hide();  // painted scaled instead
}

// Does not enlarge: a sheet 800 wide gives 0.5 at a width of 400 and 1.0 at 1000. A width of 0
// also gives 1.0 rather than a picture of no size.
double ScaledSheet::scale() const {
  const int w = sheet_->width();
  return width() > 0 && width() < w ? double(width()) / w : 1.0;
}

QSize ScaledSheet::sizeHint() const { return sheet_->sizeHint(); }

int ScaledSheet::heightForWidth(int width) const {
  const QSize s = sheet_->sizeHint();
  // Multiplying before dividing matters in whole numbers: a hint of 800 × 1000 at width 600 gives
  // 750, while 600 / 800 first would give 0.
  return width < s.width() ? s.height() * width / s.width() : s.height();
}

void ScaledSheet::paintEvent(QPaintEvent*) {
  // No layout manages the sheet, so it gets its size here. QWidget holds the result within the
  // sheet's own limits, such as the fixed width and minimum height of the A4 page.
  sheet_->resize(sheet_->sizeHint());
  // The picture is made in device pixels to keep the text sharp: at a ratio of 2, a sheet of 800 ×
  // 1130 becomes 1600 × 2260.
  QPixmap pix(sheet_->size() * devicePixelRatioF());
  pix.setDevicePixelRatio(devicePixelRatioF());
  // A new pixmap has undefined contents, and render() is not asked for the window background, so
  // spots the sheet leaves unpainted are white through this fill.
  pix.fill(Qt::white);
  sheet_->render(&pix, QPoint(), QRegion(), QWidget::DrawChildren);
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double s = scale();
  const QSizeF size = QSizeF(sheet_->size()) * s;
  // The target is in logical units, the source in the pixmap's own pixels. Spare width is split in
  // two: at 1000 wide, a sheet of 800 starts at x = 100.
  p.drawPixmap(QRectF(QPointF((width() - size.width()) / 2, 0), size), pix, QRectF(QPointF(), QSizeF(pix.size())));
}

A4PreviewWidget::A4PreviewWidget(const BillingPreviewModel& d, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* c = nullptr;
  QFrame* page = sheet(kSheetWidth, &c);
  page->setMinimumHeight(1130);
  c->setContentsMargins(80, 60, 80, 60);
  c->setSpacing(8);
  const Qt::Alignment a = blockAlign(d.alignment);
  c->addWidget(label(d.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO S.A.") : d.businessName,
                     {.size = 28, .weight = QFont::Black, .align = a, .letterSpacing = 0.5}, page));
  if (!d.address.isEmpty()) c->addWidget(label(d.address, {.size = 14, .color = kGrey, .align = a}, page));
  if (!d.phone.isEmpty())
    c->addWidget(label(QStringLiteral("Tel: ") + d.phone, {.size = 14, .color = kGrey, .align = a}, page));

  auto* head = new QWidget(page);
  auto* hr = new QHBoxLayout(head);
  hr->setContentsMargins(0, 16, 0, 0);
  hr->addWidget(label(QStringLiteral("FACTURA DE VENTA"),
                      {.size = 22, .weight = QFont::ExtraBold, .color = kPurple, .letterSpacing = 1}, head),
                1);
  auto* right = new QVBoxLayout;
  right->addWidget(
      label(QStringLiteral("Factura N° 000123"), {.size = 16, .weight = QFont::Bold, .align = Qt::AlignRight}, head));
  right->addWidget(
      label(QStringLiteral("Fecha: 30/10/2025"), {.size = 14, .color = kGrey, .align = Qt::AlignRight}, head));
  hr->addLayout(right);
  c->addWidget(head);
  c->addWidget(hairline(page, QColor(0xBD, 0xBD, 0xBD)));

  auto* info = new QFrame(page);
  info->setObjectName(QStringLiteral("infoBox"));
  info->setStyleSheet(QStringLiteral("QFrame#infoBox { background: #F5F5F5; border: 1px solid #E0E0E0; }"));
  auto* ib = new QHBoxLayout(info);
  // The bold tag makes this rich text, so both parts are escaped to keep an ampersand or angle
  // bracket a plain character.
  auto infoLine = [info](const QString& l, const QString& v, Qt::Alignment al) {
    return label(QStringLiteral("<b>%1:</b> %2").arg(l.toHtmlEscaped(), v.toHtmlEscaped()), {.size = 14, .align = al},
                 info);
  };
  auto* left = new QVBoxLayout;
  left->addWidget(infoLine(QStringLiteral("Cliente"), QStringLiteral("Cliente de Prueba"), Qt::AlignLeft));
  left->addWidget(infoLine(QStringLiteral("Identificación"), QStringLiteral("0102030405"), Qt::AlignLeft));
  auto* rightCol = new QVBoxLayout;
  rightCol->addWidget(infoLine(QStringLiteral("Cajero"), QStringLiteral("admin"), Qt::AlignRight));
  rightCol->addWidget(infoLine(QStringLiteral("Método de pago"), QStringLiteral("Efectivo + Tarjeta"), Qt::AlignRight));
  ib->addLayout(left, 1);
  ib->addLayout(rightCol, 1);
  c->addWidget(info);

  c->addWidget(table(tableColumns(d, false), productRows(d, 4), d.showColumnHeaders, {.size = 14},
                     {.size = 14, .weight = QFont::Bold}, page));
  c->addWidget(hairline(page));

  auto* totals = new QFrame(page);
  totals->setObjectName(QStringLiteral("totalsBox"));
  totals->setFixedWidth(300);
  totals->setStyleSheet(QStringLiteral("QFrame#totalsBox { background: #FAFAFA; border: 1px solid #E0E0E0; }"));
  auto* tb = new QVBoxLayout(totals);
  const Style row{.size = 14, .weight = QFont::Medium};
  // The amounts are fixed texts and do not follow the switches: 15.85 + 2.06 − 0.50 = 17.41 is the
  // total with all three lines shown, and it stays 17.41 when one is hidden.
  if (d.showSubtotal) tb->addWidget(line(QStringLiteral("Subtotal"), QStringLiteral("15.85"), row, row, totals));
  if (d.showIva) tb->addWidget(line(QStringLiteral("IVA (13%)"), QStringLiteral("2.06"), row, row, totals));
  if (d.showDiscount) {
    Style red = row;
    red.color = kRed;
    tb->addWidget(line(QStringLiteral("Descuento"), QStringLiteral("-0.50"), row, red, totals));
  }
  tb->addWidget(hairline(totals));
  tb->addWidget(line(QStringLiteral("TOTAL A PAGAR"), QStringLiteral("17.41"), {.size = 16, .weight = QFont::ExtraBold},
                     {.size = 18, .weight = QFont::ExtraBold, .color = kPurple}, totals));
  c->addWidget(totals, 0, Qt::AlignRight);
  // Takes up the height the content leaves free below the page's minimum of 1130, which puts the
  // footer at the bottom edge.
  c->addStretch(1);
  c->addWidget(hairline(page));
  c->addWidget(label(d.footerMessage.isEmpty() ? QStringLiteral("¡Gracias por su compra!") : d.footerMessage,
                     {.size = 14, .italic = true, .color = kGrey, .align = Qt::AlignHCenter}, page));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new ScaledSheet(page, this));
}

TicketPreviewWidget::TicketPreviewWidget(const BillingPreviewModel& d, const QString& key, QWidget* parent)
    : QWidget(parent) {
  const double s = print_design::ticketPreviewScale(key);
  QVBoxLayout* c = nullptr;
  QFrame* card = sheet(print_design::ticketPreviewWidth(key), &c, 8);
  c->setContentsMargins(20, 20, 20, 20);
  const Qt::Alignment a = blockAlign(d.alignment);
  // Sizes given here are multiplied by the paper's scale, so 14 becomes 14.7 at 1.05.
  auto mono = [s](double size, int weight = QFont::Normal, Qt::Alignment al = Qt::AlignLeft) {
    return Style{.size = size * s, .weight = weight, .mono = true, .align = al};
  };
  // The line is 34 box-drawing characters at a fixed size of 13, outside the paper's scale.
  // label() switches word wrap on, so it is switched off afterwards to keep the line in one row.
  auto rule = [&] {
    Style r{.size = 13, .color = kGrey, .mono = true, .align = Qt::AlignHCenter};
    QLabel* l = label(QString(34, QChar(0x2500)), r, card);
    l->setWordWrap(false);
    c->addWidget(l);
  };
  c->addWidget(label(d.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO") : d.businessName,
                     mono(17, QFont::ExtraBold, a), card));
  if (!d.phone.isEmpty()) c->addWidget(label(QStringLiteral("Tel: ") + d.phone, mono(14, QFont::Normal, a), card));
  if (!d.address.isEmpty()) c->addWidget(label(d.address, mono(14, QFont::Normal, a), card));
  c->addWidget(label(QStringLiteral("Factura N° 000123"), mono(14, QFont::Bold, a), card));
  rule();
  c->addWidget(label(QStringLiteral("Fecha: 30/10/2025   Hora: 10:32 AM"), mono(14), card));
  c->addWidget(label(QStringLiteral("Cliente: Cliente de Prueba"), mono(14), card));
  c->addWidget(label(QStringLiteral("Cajero: admin"), mono(14), card));
  QLabel* method = label(QStringLiteral("<b>Método de pago: </b>Efectivo + Tarjeta"), mono(14), card);
  c->addWidget(method);
  rule();
  c->addWidget(table(tableColumns(d, true), productRows(d, 2), d.showColumnHeaders, mono(14), {.size = 14 * s}, card));
  rule();
  const Style t = mono(14, QFont::Medium, Qt::AlignRight);
  if (d.showSubtotal) c->addWidget(label(QStringLiteral("Subtotal: 15.85"), t, card));
  if (d.showIva) c->addWidget(label(QStringLiteral("IVA (13%): 2.06"), t, card));
  if (d.showDiscount) {
    Style red = t;
    red.color = kRed;
    c->addWidget(label(QStringLiteral("Descuento: -1.20"), red, card));
  }
  c->addWidget(label(QStringLiteral("TOTAL: 17.41"), mono(14, QFont::Black, Qt::AlignRight), card));
  rule();
  c->addWidget(label(d.footerMessage.isEmpty() ? QStringLiteral("¡GRACIAS POR SU COMPRA!") : d.footerMessage,
                     mono(15, QFont::Bold, Qt::AlignHCenter), card));

  // Comes last, because showScrolled() fixes the card's size from the content it has by then.
  showScrolled(this, card);
}
