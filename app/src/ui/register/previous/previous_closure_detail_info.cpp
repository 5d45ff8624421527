/*
 * Builds two panels for one closure, each laid out once in its constructor from the values passed
 * in. The info panel shows number, status, dates, opening amount and observation, then starts a
 * detached coroutine that later replaces the cashier placeholder. The table panel filters the
 * detail rows, lists the remaining ones in a scroll area and puts a totals bar below it, or adds
 * no widgets when none remain. Displayed labels and texts are also kept in members, so what is on
 * screen can be read back.
 */
#include "ui/register/previous/previous_closure_detail_info.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "state/register/previous_closure_detail.h"
#include "ui/register/register_widgets.h"
#include "state/shell/format_currency.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString infoStamp(const QDateTime& at) { return formatDateTime(at, u"dd/MM/yyyy - hh:mm a"); }

// Matching ignores case, so "Faltante" and "FALTANTE" both give the error colour. Whatever is
// neither "faltante" nor "sobrante", an empty status included, falls through to the success
// colour.
QColor statusColor(const QString& balanceStatus) {
  const AppTheme& t = AppTheme::current();
  const QString s = balanceStatus.toLower();
  if (s == QLatin1String("faltante")) return t.scheme.error;
  if (s == QLatin1String("sobrante")) return t.semantic.warning;
  return t.semantic.success;
}

// Colours by sign alone: 5 gives success, -5 gives error and exactly 0 the plain text colour. A
// positive amount is not a warning here, whereas statusColor gives "sobrante" the warning colour.
QColor differenceColor(double difference) {
  const AppTheme& t = AppTheme::current();
  if (difference > 0) return t.semantic.success;
  if (difference < 0) return t.scheme.error;
  return t.scheme.onSurface;
}

// One half of a two-column info row.
QWidget* infoHalf(AppIcon which, const QString& label, QWidget* value, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* half = new QWidget(parent);
  auto* row = new QHBoxLayout(half);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(iconLabel(which, t.semantic.muted, 20, half), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(registerLabel(label.toUpper(), "labelSmall", half, t.semantic.muted, true));
  // The value label may arrive without a parent; from here on this half owns it and deletes it
  // with itself.
  value->setParent(half);
  column->addWidget(value);
  row->addLayout(column, 1);
  return half;
}

// Joins two infoHalf blocks with equal stretch around a 1 by 28 pixel rule, so both halves share
// the width. The first value comes as text and is styled here; the second comes as a widget, so
// the caller can keep a pointer and change its text later, as the constructor does with cashier_.
QWidget* dualInfoRow(AppIcon first, AppIcon second, const QString& firstLabel, const QString& secondLabel,
                     const QString& firstValue, QWidget* secondValue, bool boldFirst, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* v1 = registerLabel(firstValue, "bodyLarge", nullptr);
  // The label's font is copied, changed and set back, which keeps the size that registerLabel
  // chose and alters only the weight.
  QFont f = v1->font();
  f.setWeight(boldFirst ? QFont::ExtraBold : QFont::DemiBold);
  v1->setFont(f);
  layout->addWidget(infoHalf(first, firstLabel, v1, row), 1);
  auto* rule = new QFrame(row);
  rule->setFixedSize(1, 28);
  // HexArgb keeps the alpha channel in the style sheet; a plain name() would drop it and paint the
  // colour opaque.
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  layout->addWidget(rule);
  layout->addWidget(infoHalf(second, secondLabel, secondValue, row), 1);
  return row;
}

QLabel* cell(const QString& text, QColor color, bool alignLeft, bool bold, QWidget* parent) {
  auto* l = registerLabel(text, "bodyMedium", parent, color, bold);
  l->setAlignment((alignLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
  return l;
}

}  // namespace

// Everything except the cashier is final when this returns. The rows are used only for the
// observation, and only the first row is read.
PreviousClosureDetailInfo::PreviousClosureDetailInfo(Ref ref, FiscalClosureModel closure,
                                                     std::vector<FiscalClosureDetailModel> rows, QWidget* parent)
    : QFrame(parent), ref_(ref) {
  setObjectName(QStringLiteral("PreviousClosureDetailInfo"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* head = new QHBoxLayout;
  head->addWidget(iconLabel(AppIcon::receiptLong, t.scheme.primary, 26, this));
  head->addWidget(
      registerLabel(QStringLiteral("Cierre #") + QString::number(closure.id), "headlineSmall", this, {}, true));
  // The stretch takes the spare width and pushes the status badge to the right edge.
  head->addStretch(1);
  const QColor sc = statusColor(closure.balanceStatus);
  status_ = registerLabel(closure.balanceStatus.toUpper(), "labelMedium", this, sc, true);
  // One status colour serves three times: opaque for the text, tint 31 for the fill and the
  // stronger tint 77 for the border.
  status_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 3px 10px; font-weight: 700; }")
                             .arg(sc.name(), tint(sc, 31).name(QColor::HexArgb), tint(sc, 77).name(QColor::HexArgb)));
  head->addWidget(status_);
  column->addLayout(head);
  // A closure without an end time is shown as still running instead of with a date.
  auto* end = registerLabel(closure.endDateTime ? infoStamp(*closure.endDateTime) : QStringLiteral("En curso"),
                            "bodyLarge", nullptr);
  column->addWidget(dualInfoRow(AppIcon::calendar, AppIcon::schedule, QStringLiteral("Inicio"), QStringLiteral("Fin"),
                                infoStamp(closure.startDateTime), end, false, this));
  // Placeholder kept in a member because resolveCashier overwrites it once the lookup ends.
  cashier_ = registerLabel(QStringLiteral("Cargando..."), "bodyLarge", nullptr);
  column->addWidget(dualInfoRow(AppIcon::attachMoney, AppIcon::person, QStringLiteral("Monto apertura"),
                                QStringLiteral("Cajero"), formatCurrency(ref_, closure.openingAmount), cashier_, true,
                                this));
  // The closing service writes the observation into every row's note.
  const QString note = !rows.empty() && rows.front().note ? *rows.front().note : QString();
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("observationBox"));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(14, 10, 14, 10);
  // The note is empty when there are no rows, when the first row has none, or when its text is
  // empty; all three cases take the placeholder branch.
  if (!note.isEmpty()) {
    box->setStyleSheet(
        QStringLiteral("#observationBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(tint(t.scheme.primary, 15).name(QColor::HexArgb), tint(t.scheme.primary, 51).name(QColor::HexArgb)));
    auto* caption = new QHBoxLayout;
    caption->addWidget(iconLabel(AppIcon::edit, t.scheme.primary, 16, box));
    caption->addWidget(registerLabel(QStringLiteral("OBSERVACIONES"), "labelSmall", box, t.scheme.primary, true), 1);
    boxColumn->addLayout(caption);
    // Only created here; it joins the box layout after the branches, below the caption. The other
    // branch places its label itself, beside the icon.
    observation_ = registerLabel(note, "bodyMedium", box, t.semantic.muted);
  } else {
    box->setStyleSheet(
        QStringLiteral("#observationBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
    auto* line = new QHBoxLayout;
    line->addWidget(iconLabel(AppIcon::info, t.semantic.muted, 16, box));
    observation_ = registerLabel(QStringLiteral("Sin observaciones registradas."), "bodyMedium", box, t.semantic.muted);
    QFont f = observation_->font();
    f.setItalic(true);
    observation_->setFont(f);
    line->addWidget(observation_, 1);
    boxColumn->addLayout(line);
  }
  observation_->setWordWrap(true);
  if (!note.isEmpty()) boxColumn->addWidget(observation_);
  column->addWidget(box);
  // Started last because the coroutine writes to cashier_, which has to exist by then. The
  // constructor does not wait for the result.
  detach(resolveCashier(closure.id), QStringLiteral("PreviousClosureDetailInfo::resolveCashier"));
}

// Looks up the cashier label and writes it into the info row. A failed lookup is turned into a
// fixed text, so the placeholder does not stay on screen after an error.
QCoro::Task<void> PreviousClosureDetailInfo::resolveCashier(qint64 closureId) {
  // The panel can be destroyed while the lookup is suspended. This guarded pointer turns null in
  // that case, and it is tested before cashier_ is touched.
  QPointer<PreviousClosureDetailInfo> self(this);
  QString label;
  try {
    auto resolving = resolveCashierLabel(ref_, closureId);
    label = co_await std::move(resolving);
  } catch (...) {
    label = QStringLiteral("Sin turnos registrados");
  }
  if (self) cashier_->setText(label);
}

// Returns "Cargando..." until resolveCashier has finished.
QString PreviousClosureDetailInfo::cashierText() const { return cashier_->text(); }
// Upper case, as displayed, not the spelling stored in the closure.
QString PreviousClosureDetailInfo::statusText() const { return status_->text(); }
// Returns the placeholder sentence, not an empty string, when the closure has no note.
QString PreviousClosureDetailInfo::observationText() const { return observation_->text(); }

// Keeps two views of the rows: the filtered list decides what is drawn and whether anything is
// drawn, while the totals are computed from the full list.
PreviousClosureDetailTable::PreviousClosureDetailTable(Ref ref, std::vector<FiscalClosureDetailModel> rows,
                                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("PreviousClosureDetailTable"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const auto shown = shownDetailRows(rows);
  if (shown.empty()) return;  // nothing at all, caption and totals included
  // Reached only with at least one row to show; the early return above leaves this flag, shown_
  // and totals_ as they were initialised.
  empty_ = false;
  const AppTheme& t = AppTheme::current();
  column->setSpacing(8);
  column->addWidget(
      registerLabel(QStringLiteral("DETALLE POR MÉTODO DE PAGO"), "labelSmall", this, t.semantic.muted, true));
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("detailCard"));
  card->setStyleSheet(
      QStringLiteral("#detailCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
          .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(12, 10, 12, 12);
  // Shared by header, body lines and totals bar so their columns line up. The weights add up to
  // 83, so the method column gets about 25/83, or 30 percent, of the width. Change them here, not
  // in a single row.
  const int stretches[] = {25, 20, 20, 18};
  auto* header = new QHBoxLayout;
  const QStringList heads{QStringLiteral("Método"), QStringLiteral("Esperado"), QStringLiteral("Contado"),
                          QStringLiteral("Diferencia")};
  for (int i = 0; i < 4; ++i) header->addWidget(cell(heads[i], t.semantic.muted, false, true, card), stretches[i]);
  cardColumn->addLayout(header);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 4, 0, 4);
  for (const auto& r : shown) {
    auto* line = new QHBoxLayout;
    line->addWidget(cell(r.paymentMethod, t.scheme.onSurface, true, false, body), stretches[0]);
    line->addWidget(cell(formatCurrency(ref, r.expectedAmount), t.scheme.onSurface, false, false, body), stretches[1]);
    line->addWidget(cell(formatCurrency(ref, r.countedAmount), t.scheme.onSurface, false, false, body), stretches[2]);
    line->addWidget(cell(formatCurrency(ref, r.difference), differenceColor(r.difference), false, true, body),
                    stretches[3]);
    bodyColumn->addLayout(line);
    // Records the method names in display order, one per drawn line.
    shown_ << r.paymentMethod;
  }
  // Keeps a short list packed at the top instead of spreading its lines over the height.
  bodyColumn->addStretch(1);
  // The scroll area takes the card's spare height, and the totals bar is added outside it, so the
  // totals stay visible while the rows scroll.
  cardColumn->addWidget(verticalScrollArea(card, body), 1);
  // Takes the unfiltered rows, so the filter applied for display does not decide what is passed to
  // the sum.
  const DetailTotals totals = detailTotals(rows);
  auto* bar = new QFrame(card);
  bar->setObjectName(QStringLiteral("totalsBar"));
  bar->setStyleSheet(
      QStringLiteral("#totalsBar { background: %1; border: 1px solid %2; border-radius: 10px; }")
          .arg(tint(t.scheme.primary, 15).name(QColor::HexArgb), tint(t.scheme.primary, 51).name(QColor::HexArgb)));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(12, 8, 0, 8);
  // The order is expected, counted, difference; the cells below read these entries by index 0, 1
  // and 2, so both must change together.
  totals_ << formatCurrency(ref, totals.expected) << formatCurrency(ref, totals.counted)
          << formatCurrency(ref, totals.difference);
  barRow->addWidget(cell(QStringLiteral("Total"), t.scheme.onSurface, true, true, bar), stretches[0]);
  barRow->addWidget(cell(totals_[0], t.scheme.onSurface, false, true, bar), stretches[1]);
  barRow->addWidget(cell(totals_[1], t.scheme.onSurface, false, true, bar), stretches[2]);
  barRow->addWidget(cell(totals_[2], differenceColor(totals.difference), false, true, bar), stretches[3]);
  cardColumn->addSpacing(12);
  cardColumn->addWidget(bar);
  column->addWidget(card, 1);
}

#include "moc_previous_closure_detail_info.cpp"
