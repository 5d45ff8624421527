/*
 * Builds two sample printouts of a cash register closing report as Qt widgets, a monospaced ticket
 * and a full page. Each constructor runs once from top to bottom and adds a section to a column
 * layout when the design's flag for it is on, so showing a changed design takes a new widget. Both
 * draw on kSummary and kMovements, which keeps those amounts the same in the two previews. The
 * finished sheet goes last to a wrapper, which scrolls the ticket or scales the page.
 */
#include "ui/printing/closing_previews.h"

#include "ui/printing/invoice_previews.h"
#include "ui/printing/preview_parts.h"
#include "state/printing/print_design_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace preview_parts;

namespace {

const QColor kDark(0x42, 0x42, 0x42);

// One summary row for both previews: the flag is a pointer to the design's bool that switches the
// row on, followed by a short label for the ticket, a long one for the page, and the shared
// amount.
struct SummaryLine {
  bool ClosingPreviewModel::*flag;
  const char* ticket;
  const char* a4;
  const char* amount;
};
// Rows appear in this order. The figures are meant to add up, so change them together: 150,000
// sales + 50,000 opening + 10,000 in − 5,000 out = 205,000 reported, hence a difference of 0.00.
// The payment methods written in both constructors (100,000 + 50,000) make up the sales.
const SummaryLine kSummary[] = {
    {&ClosingPreviewModel::showTotalSales, "Ventas:", "Ventas Totales (Sistema)", "150,000.00"},
    {&ClosingPreviewModel::showOpeningAmount, "Apertura:", "Monto de Apertura", "50,000.00"},
    {&ClosingPreviewModel::showAdditions, "Ingresos:", "Ingresos", "10,000.00"},
    {&ClosingPreviewModel::showWithdrawals, "Retiros:", "Retiros", "5,000.00"},
    {&ClosingPreviewModel::showTotalReported, "Reportado:", "Total Reportado (Caja)", "205,000.00"},
    {&ClosingPreviewModel::showDifference, "Diferencia:", "Diferencia", "0.00"},
};
// Type, reason and amount. These match the summary: 10,000 comes in, and 2,000 + 3,000 = 5,000
// goes out.
const char* const kMovements[][3] = {{"Ingreso", "Cambio inicial", "10,000.00"},
                                     {"Retiro", "Compra de hielo", "2,000.00"},
                                     {"Retiro", "Pago proveedor", "3,000.00"}};

}  // namespace

TicketClosingPreviewWidget::TicketClosingPreviewWidget(const ClosingPreviewModel& d, const QString& key,
                                                       QWidget* parent)
    : QWidget(parent) {
  const double s = print_design::ticketPreviewScale(key);
  // sheet() hands back the card's column layout through this pointer, and every section below is
  // added to it.
  QVBoxLayout* c = nullptr;
  QFrame* card = sheet(print_design::ticketPreviewWidth(key), &c, 8);
  c->setContentsMargins(20, 20, 20, 20);
  // Sizes passed here are multiplied by the paper's scale, so size 14 at 1.05 becomes 14.7. Text
  // styled without this helper, such as the separator, keeps its size.
  auto mono = [s](double size, int weight = QFont::Normal, Qt::Alignment al = Qt::AlignLeft,
                  QColor color = QColor(0x21, 0x21, 0x21)) {
    return Style{.size = size * s, .weight = weight, .color = color, .mono = true, .align = al};
  };
  auto separator = [&] {
    QLabel* l = label(QString(45, u'-'), {.size = 12, .color = kGrey, .mono = true, .align = Qt::AlignHCenter}, card);
    // The dashes must stay on one row and must not decide the card's width. Wrapping is off, and
    // the Ignored policy with a zero minimum lets the layout make the label narrower than its 45
    // characters, cutting off the rest.
    l->setWordWrap(false);
    l->setMinimumWidth(0);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    c->addWidget(l);
  };
  const Style lineStyle = mono(14, QFont::Medium, Qt::AlignLeft, kDark);
  auto row = [&](const QString& l, const QString& v, Style value) { c->addWidget(line(l, v, lineStyle, value, card)); };
  auto heading = [&](const QString& t) { c->addWidget(label(t, mono(15, QFont::Bold), card)); };

  const Qt::Alignment mid = Qt::AlignHCenter;
  // An empty name gets a placeholder so the heading is never blank, whereas an empty address or
  // phone simply leaves out its line.
  c->addWidget(label(d.businessName.isEmpty() ? QStringLiteral("NOMBRE DEL NEGOCIO") : d.businessName,
                     mono(17, QFont::ExtraBold, mid), card));
  if (!d.address.isEmpty()) c->addWidget(label(d.address, mono(13, QFont::Normal, mid), card));
  if (!d.phone.isEmpty()) c->addWidget(label(QStringLiteral("Tel: ") + d.phone, mono(13, QFont::Normal, mid), card));
  c->addWidget(label(QStringLiteral("REPORTE DE CIERRE"), mono(15, QFont::Bold, mid, kPurple), card));
  if (d.showClosingNumber) c->addWidget(label(QStringLiteral("# 000123"), mono(14, QFont::Bold, mid), card));
  c->addWidget(label(QStringLiteral("Fecha: 30/10/2025"), mono(13, QFont::Normal, mid), card));
  separator();
  // The outer test is there for the separator: with both flags off, neither the rows nor their
  // closing dashes appear, and two separators never meet.
  if (d.showUsers || d.showOpenCloseTime) {
    if (d.showUsers) row(QStringLiteral("Cajero"), QStringLiteral("Admin"), lineStyle);
    if (d.showOpenCloseTime) {
      row(QStringLiteral("Inicio"), QStringLiteral("08:00 AM"), lineStyle);
      row(QStringLiteral("Fin"), QStringLiteral("08:00 PM"), lineStyle);
    }
    separator();
  }
  if (print_design::showsClosingSummary(d)) {
    heading(QStringLiteral("RESUMEN GENERAL"));
    for (const SummaryLine& l : kSummary) {
      if (!(d.*l.flag)) continue;
      // Comparing the member pointers finds the difference row without relying on its label or
      // position; it alone gets a heavy black amount.
      const bool difference = l.flag == &ClosingPreviewModel::showDifference;
      row(QString::fromUtf8(l.ticket), QString::fromUtf8(l.amount),
          difference ? mono(14, QFont::ExtraBold, Qt::AlignLeft, Qt::black) : lineStyle);
    }
    separator();
  }
  if (d.showPaymentMethodsDetail) {
    heading(QStringLiteral("MÉTODOS DE PAGO"));
    row(QStringLiteral("Efectivo"), QStringLiteral("100,000.00"), lineStyle);
    row(QStringLiteral("Tarjeta"), QStringLiteral("50,000.00"), lineStyle);
    separator();
  }
  if (d.showMovementsDetail) {
    heading(QStringLiteral("DETALLE MOVIMIENTOS"));
    for (const auto& m : kMovements) {
      // The narrow ticket has room for two columns, so the type and the amount share a row and the
      // reason goes beneath in smaller grey text.
      row(QString::fromUtf8(m[0]), QString::fromUtf8(m[2]), lineStyle);
      c->addWidget(label(QString::fromUtf8(m[1]), mono(12, QFont::Normal, Qt::AlignLeft, kGrey), card));
    }
    separator();
  }
  if (d.showObservations) {
    heading(QStringLiteral("OBSERVACIONES:"));
    // mono() has no italic setting, so the style is made first and changed before use.
    Style note = mono(13, QFont::Normal, Qt::AlignLeft, kGrey);
    note.italic = true;
    c->addWidget(label(QStringLiteral("Sin novedades en el turno."), note, card));
  }
  c->addWidget(label(QStringLiteral("Firma Responsable"), mono(12, QFont::Normal, mid), card));

  // Comes last, once the card holds all its sections. The card was created without this widget as
  // parent, and this call brings the two together.
  showScrolled(this, card);
}

A4ClosingPreviewWidget::A4ClosingPreviewWidget(const ClosingPreviewModel& d, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* c = nullptr;
  QFrame* page = sheet(kSheetWidth, &c);
  // A minimum, not a fixed height: a page with few sections keeps the 794 × 1123 shape, and one
  // with many can grow taller.
  page->setMinimumHeight(1123);
  c->setContentsMargins(60, 60, 60, 60);
  c->setSpacing(8);

  auto* head = new QWidget(page);
  auto* hr = new QHBoxLayout(head);
  hr->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(label(d.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO S.A.") : d.businessName,
                        {.size = 22, .weight = QFont::Bold}, head));
  if (!d.address.isEmpty()) left->addWidget(label(d.address, {.size = 11, .color = kGrey}, head));
  if (!d.phone.isEmpty()) left->addWidget(label(QStringLiteral("Tel: ") + d.phone, {.size = 11, .color = kGrey}, head));
  auto* right = new QVBoxLayout;
  right->addWidget(label(QStringLiteral("CIERRE DE CAJA"),
                         {.size = 18, .weight = QFont::Bold, .color = kPurple, .align = Qt::AlignRight}, head));
  if (d.showClosingNumber)
    right->addWidget(
        label(QStringLiteral("Reporte #00123"), {.size = 14, .weight = QFont::Bold, .align = Qt::AlignRight}, head));
  right->addWidget(
      label(QStringLiteral("Fecha: 30/10/2025"), {.size = 12, .color = kGrey, .align = Qt::AlignRight}, head));
  // The left column takes the spare width, which keeps the report's title and date against the
  // right edge.
  hr->addLayout(left, 1);
  hr->addLayout(right);
  c->addWidget(head);

  if (d.showUsers || d.showOpenCloseTime) {
    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("fieldsBox"));
    // The selector names the box, so the grey background applies to it and not to the labels
    // inside.
    box->setStyleSheet(QStringLiteral("QFrame#fieldsBox { background: #F5F5F5; }"));
    auto* br = new QHBoxLayout(box);
    // Each field gets the same stretch, so the ones switched on share the width: three equal
    // columns with both flags on, or one across the whole box with only the cashier.
    auto field = [&](const QString& l, const QString& v) {
      auto* col = new QVBoxLayout;
      col->addWidget(label(l, {.size = 9, .weight = QFont::Bold, .color = kGrey}, box));
      col->addWidget(label(v, {.size = 12, .weight = QFont::Bold}, box));
      br->addLayout(col, 1);
    };
    if (d.showUsers) field(QStringLiteral("CAJERO"), QStringLiteral("Admin"));
    if (d.showOpenCloseTime) {
      field(QStringLiteral("APERTURA"), QStringLiteral("08:00 AM"));
      field(QStringLiteral("CIERRE"), QStringLiteral("06:00 PM"));
    }
    c->addWidget(box);
  }
  // Drawn whatever the flags say, so the heading stays divided from the sections even when the box
  // above is left out.
  auto* rule = new QFrame(page);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: #BDBDBD;"));
  c->addWidget(rule);

  auto title = [&](const QString& t) {
    QLabel* l = label(t, {.size = 14, .weight = QFont::Bold}, page);
    addStyle(l, QStringLiteral("border-bottom: 2px solid %1;").arg(kPurple.name()));
    c->addWidget(l);
  };
  const Style cell{.size = 11};
  const Style headCell{.size = 11, .weight = QFont::Bold};
  if (print_design::showsClosingSummary(d)) {
    title(QStringLiteral("RESUMEN GENERAL"));
    std::vector<QStringList> rows;
    for (const SummaryLine& l : kSummary)
      if (d.*l.flag) rows.push_back({QString::fromUtf8(l.a4), QString::fromUtf8(l.amount)});
    // The summary has no column titles: both are empty, and the flag that is true for the two
    // titled tables below is false here.
    c->addWidget(table({{QString(), 3}, {QString(), 1.5, Qt::AlignRight, false}}, rows, false, cell, headCell, page));
  }
  if (d.showPaymentMethodsDetail) {
    title(QStringLiteral("DETALLE POR MÉTODO DE PAGO"));
    c->addWidget(table({{QStringLiteral("Método de Pago"), 3}, {QStringLiteral("Monto"), 1.5, Qt::AlignRight}},
                       {{"Efectivo", "100,000.00"}, {"Tarjeta", "50,000.00"}}, true, cell, headCell, page));
  }
  if (d.showMovementsDetail) {
    title(QStringLiteral("DETALLE DE MOVIMIENTOS DE CAJA"));
    std::vector<QStringList> rows;
    // The page is wide enough for the reason to have its own column, so each movement is a single
    // row here, unlike on the ticket.
    for (const auto& m : kMovements)
      rows.push_back({QString::fromUtf8(m[0]), QString::fromUtf8(m[1]), QString::fromUtf8(m[2])});
    c->addWidget(table({{QStringLiteral("Tipo"), 1.5},
                        {QStringLiteral("Detalle / Motivo"), 3.5},
                        {QStringLiteral("Monto"), 1.5, Qt::AlignRight}},
                       rows, true, cell, headCell, page));
  }
  if (d.showObservations) {
    c->addWidget(label(QStringLiteral("Observaciones:"), {.size = 12, .weight = QFont::Bold, .color = kPurple}, page));
    QLabel* note = label(QStringLiteral("Fin del reporte de cierre de caja (Texto de ejemplo desde configuración)."),
                         {.size = 11, .italic = true}, page);
    addStyle(note, QStringLiteral("background: #F5F5F5; border: 1px solid #BDBDBD; padding: 8px;"));
    c->addWidget(note);
  }
  // Takes up the height left over from the page's minimum, which pushes the signatures to the foot
  // of a short report.
  c->addStretch(1);
  auto* signatures = new QWidget(page);
  auto* sr = new QHBoxLayout(signatures);
  for (const char* who : {"Firma Cajero", "Firma Supervisor"}) {
    auto* col = new QVBoxLayout;
    auto* l = new QFrame(signatures);
    l->setFixedSize(180, 1);
    l->setStyleSheet(QStringLiteral("background: black;"));
    col->addWidget(l, 0, Qt::AlignHCenter);
    col->addWidget(label(QString::fromUtf8(who), {.size = 11, .align = Qt::AlignHCenter}, signatures));
    sr->addLayout(col, 1);
  }
  c->addWidget(signatures);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The page is laid out at its full width and handed over whole, so the sizes and margins above
  // are in page units and need no scale factor like the ticket's.
  outer->addWidget(new ScaledSheet(page, this));
}
