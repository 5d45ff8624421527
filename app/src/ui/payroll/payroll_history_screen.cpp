/*
 * Draws the closed payroll periods as cards and lets the user reprint or email the report of each.
 * A provider subscription calls refresh, which hands the rows to the model; the delegate reads
 * them back through roles and paints the card, with its buttons, from one shared geometry. Clicks
 * return as zones, and the screen turns them into coroutines keyed by period id, since rows can
 * move or vanish during a wait. The model holds which ids are busy, and that drives the disabled
 * buttons, the spinning arc and the guard against a second start. Stored reports are parsed on a
 * worker thread, and a note marks the unreadable ones.
 */
#include "ui/payroll/payroll_history_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/format/date_format.h"
#include "services/log/user_error_text.h"
#include "state/access/auth_provider.h"
#include "state/payroll/payroll_providers.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/snack_bar_host.h"
#include "state/payroll/payroll_report_service.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"
#include "ui/payroll/employees_screen.h"

#include <QCursor>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace payroll_history_parts {

// An open end date still gives a visible mark, so a range reads "01/01/2026 — —" and not as a
// cut-off text.
QString dateOrDash(const std::optional<QDateTime>& at) {
  return at ? formatDateTime(*at, u"dd/MM/yyyy") : QStringLiteral("—");
}

// The time is added only when there is one: "Impreso · 21/01/2026 14:30" with it, plain "Impreso"
// without.
QString withTime(const QString& label, const std::optional<QDateTime>& at) {
  return at ? label + QStringLiteral(" · ") + formatDateTime(*at, u"dd/MM/yyyy HH:mm") : label;
}

// A missing status and one that is neither "sent" nor "failed" both end up muted. The chip's text
// and its colour are both chosen from this result, so they cannot disagree.
PayrollPeriodsModel::ChipTone emailTone(const PayrollPeriod& p) {
  const QString status = p.emailStatus.value_or(QString());
  return status == u"sent"     ? PayrollPeriodsModel::success
         : status == u"failed" ? PayrollPeriodsModel::failure
                               : PayrollPeriodsModel::muted;
}

// Same rule as emailTone, except that the success word here is "printed".
PayrollPeriodsModel::ChipTone printTone(const PayrollPeriod& p) {
  const QString status = p.printStatus.value_or(QString());
  return status == u"printed"  ? PayrollPeriodsModel::success
         : status == u"failed" ? PayrollPeriodsModel::failure
                               : PayrollPeriodsModel::muted;
}

}  // namespace payroll_history_parts

// Builds the card's texts from the period alone; the total arrives already formatted, because
// currency formatting needs a Ref that this function does not have. Period 12 named "Enero", begun
// on 01/01/2026 and without an end, gives "Periodo #12 · Enero" and "01/01/2026 — —".
PayrollPeriodCardText payrollPeriodCardText(const PayrollPeriod& period, const QString& total) {
  using namespace payroll_history_parts;
  PayrollPeriodCardText t;
  t.title = QStringLiteral("Periodo #") + QString::number(period.id);
  // A name made only of spaces counts as none, which avoids a title ending in a bare separator.
  // The trimming is just for this test; the name is appended as stored.
  if (period.name && !period.name->trimmed().isEmpty()) t.title += QStringLiteral(" · ") + *period.name;
  t.dates = formatDateTime(period.startDate, u"dd/MM/yyyy") + QStringLiteral(" — ") + dateOrDash(period.endDate);
  t.total = total;
  switch (emailTone(period)) {
    case PayrollPeriodsModel::success:
      t.emailChip = withTime(QStringLiteral("Correo enviado"), period.emailSentAt);
      break;
    case PayrollPeriodsModel::failure:
      t.emailChip = QStringLiteral("Correo no enviado");
      // The stored error becomes the chip's detail, which zones() attaches to the chip. It stays
      // empty in the other two tones, and then the chip gets no zone.
      t.emailChipDetail = period.emailError.value_or(QString());
      break;
    case PayrollPeriodsModel::muted:
      t.emailChip = QStringLiteral("Correo no solicitado");
      break;
  }
  switch (printTone(period)) {
    case PayrollPeriodsModel::success:
      t.printChip = withTime(QStringLiteral("Impreso"), period.printedAt);
      break;
    case PayrollPeriodsModel::failure:
      t.printChip = QStringLiteral("Impresión fallida");
      break;
    case PayrollPeriodsModel::muted:
      t.printChip = QStringLiteral("Sin imprimir");
      break;
  }
  // Any stored status, a failed one included, means there was an earlier attempt, so the button
  // offers to send again.
  t.emailButton = period.emailStatus ? QStringLiteral("Reenviar correo") : QStringLiteral("Enviar correo");
  return t;
}

// ---- model ---------------------------------------------------------------------

bool PayrollPeriodsModel::needsSnapshotNote(const PayrollPeriod& period) {
  // Without stored text there is nothing to parse, so the answer is yes at once. setPeriods
  // applies the same test itself and queues only rows that have text.
  if (!period.reportJson || period.reportJson->isEmpty()) return true;
  try {
    // The parsed report is thrown away: only whether parsing throws matters. This can be costly
    // for a long list, which is why checkSnapshots calls it from a worker thread.
    PayrollReportData::fromJsonText(*period.reportJson);
    return false;
  } catch (...) {
    return true;
  }
}

// Takes the new rows with the smallest change the view can be told. The same ids in the same order
// update in place, so ids 9, 8, 7 with a new email status on 8 signal row 1 only. A new period 10
// in front changes the sequence and resets the model. In note_, 1 means show the note, 0 means the
// report is readable and -1 means not checked yet.
void PayrollPeriodsModel::setPeriods(std::vector<PayrollPeriod> rows) {
  bool same = rows.size() == rows_.size();
  for (size_t i = 0; same && i < rows.size(); ++i) same = rows[i].id == rows_[i].id;
  // Without a report the answer is known at once; an unchanged report keeps its answer.
  const auto noteOf = [](const PayrollPeriod& p) -> signed char {
    return !p.reportJson || p.reportJson->isEmpty() ? 1 : -1;
  };
  if (!same) {
    // Collected before rows_ is replaced, as it is built from the old rows. Unchecked rows are
    // left out, so they are queued again below.
    QHash<qint64, std::pair<std::optional<QString>, signed char>> known;
    for (size_t i = 0; i < rows_.size(); ++i)
      if (note_[i] >= 0) known.insert(rows_[i].id, {rows_[i].reportJson, note_[i]});
    beginResetModel();
    rows_ = std::move(rows);
    // note_ runs parallel to rows_ and is indexed by the same row, so it must be resized before
    // endResetModel lets the view ask for data.
    note_.assign(rows_.size(), -1);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const auto it = known.constFind(rows_[i].id);
      // An old answer holds only if the report text is also unchanged; the same id with a
      // different report is judged afresh.
      note_[i] = it != known.cend() && it->first == rows_[i].reportJson ? it->second : noteOf(rows_[i]);
    }
    endResetModel();
  } else {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == rows_[i]) continue;
      // Compared before the move on the next line, while both the old and the new text still
      // exist. A change elsewhere, such as in the print status, keeps the answer and costs no
      // parsing.
      if (rows[i].reportJson != rows_[i].reportJson) note_[i] = noteOf(rows[i]);
      rows_[i] = std::move(rows[i]);
      const QModelIndex at = index(int(i));
      emit dataChanged(at, at);
    }
  }
  // Runs even when nothing changed. Rows still at -1 are then sent again under a new round, which
  // replaces the check under way.
  checkSnapshots();
}

// Parses the unanswered reports off the GUI thread and brings the answers back by period id. Until
// then a row shows no note, because data() reports the note only for the value 1.
void PayrollPeriodsModel::checkSnapshots() {
  // The worker gets its own copies of id and text, so it never reads rows_, which the GUI thread
  // may replace in the meantime. The dereference holds because -1 is given only to rows with a
  // non-empty report.
  std::vector<std::pair<qint64, QString>> reports;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (note_[i] < 0) reports.emplace_back(rows_[i].id, *rows_[i].reportJson);
  // Raised even if there is nothing to check, so a result from an earlier set of rows is
  // recognised as stale when it arrives.
  const quint64 round = ++checkRound_;
  pendingChecks_ = int(reports.size());
  if (reports.empty()) return;
  auto* watcher = new QFutureWatcher<std::vector<std::pair<qint64, bool>>>(this);
  // With the model as context, the handler runs on the model's thread and is dropped if the model
  // is destroyed. The watcher is a child of the model and goes with it.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, round] {
    watcher->deleteLater();
    if (round != checkRound_) return;  // the rows changed meanwhile; a newer check runs
    pendingChecks_ = 0;
    QHash<qint64, int> rowById;
    for (size_t i = 0; i < rows_.size(); ++i) rowById.insert(rows_[i].id, int(i));
    // The range starts inverted, so the first unreadable row sets both ends and lastNote stays -1
    // if there is none. Unreadable rows 2 and 5 signal 2 to 5, repainting the rows between as
    // well.
    int firstNote = rowCount(), lastNote = -1;
    for (const auto& [id, unreadable] : watcher->result()) {
      const int row = rowById.value(id, -1);
      if (row < 0 || note_[size_t(row)] >= 0) continue;
      note_[size_t(row)] = unreadable ? 1 : 0;
      // A readable report changes nothing on screen, as -1 and 0 both show no note, so only
      // unreadable ones widen the range.
      if (unreadable) {
        firstNote = std::min(firstNote, row);
        lastNote = std::max(lastNote, row);
      }
    }
    if (lastNote >= 0) emit dataChanged(index(firstNote), index(lastNote));
  });
  // Connected before this call, so a very quick run cannot finish unnoticed. The reports are moved
  // into the task, which touches no member of the model.
  watcher->setFuture(QtConcurrent::run([reports = std::move(reports)] {
    std::vector<std::pair<qint64, bool>> out;
    out.reserve(reports.size());
    for (const auto& [id, text] : reports) {
      PayrollPeriod probe;
      probe.reportJson = text;
      out.emplace_back(id, needsSnapshotNote(probe));
    }
    return out;
  }));
}

// Gives -1 for an id that is no longer listed. The coroutines keep the id across their waits and
// ask here again, since a row number may by then belong to another period.
int PayrollPeriodsModel::rowOf(qint64 periodId) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == periodId) return int(i);
  return -1;
}

bool PayrollPeriodsModel::isRunning(qint64 periodId) const { return running_.contains(periodId); }

// Sets one of the two flags through a member pointer and leaves the other alone. An entry is
// removed once both are off, which is what lets isRunning test for mere presence. The map is keyed
// by id and untouched by setPeriods, so a busy card that leaves the list and returns is still
// busy.
void PayrollPeriodsModel::setRunning(qint64 periodId, bool Running::*flag, bool on) {
  Running state = running_.value(periodId);
  state.*flag = on;
  if (state.reprinting || state.sending)
    running_.insert(periodId, state);
  else
    running_.remove(periodId);
  // Work may end after its period has left the list; the flag is still cleared, but there is no
  // row to signal.
  const int row = rowOf(periodId);
  if (row >= 0) emit dataChanged(index(row), index(row));
}

void PayrollPeriodsModel::setReprinting(qint64 periodId, bool on) { setRunning(periodId, &Running::reprinting, on); }
void PayrollPeriodsModel::setSending(qint64 periodId, bool on) { setRunning(periodId, &Running::sending, on); }

// Answers the flags, tones and id first, so those frequent questions from the delegate do not
// build the card's texts. Every other role builds the whole set and picks one from it.
QVariant PayrollPeriodsModel::data(const QModelIndex& index, int role) const {
  using namespace payroll_history_parts;
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PayrollPeriod& p = rows_[size_t(index.row())];
  switch (role) {
    case PeriodIdRole:
      return p.id;
    case SnapshotNoteRole:
      return note_[size_t(index.row())] == 1;
    case EmailChipToneRole:
      return int(emailTone(p));
    case PrintChipToneRole:
      return int(printTone(p));
    case ReprintingRole:
      return running_.value(p.id).reprinting;
    case SendingRole:
      return running_.value(p.id).sending;
    default:
      break;
  }
  // Only TotalRole pays for currency formatting; for the other roles the total stays empty and is
  // not read.
  const PayrollPeriodCardText t =
      payrollPeriodCardText(p, role == TotalRole ? formatCurrency(ref_, p.totalAmount) : QString());
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
      return t.title;
    case DatesRole:
      return t.dates;
    case TotalRole:
      return t.total;
    case EmailChipRole:
      return t.emailChip;
    case EmailChipDetailRole:
      return t.emailChipDetail;
    case PrintChipRole:
      return t.printChip;
    case EmailButtonRole:
      return t.emailButton;
    default:
      return {};
  }
}

// ---- delegate ------------------------------------------------------------------

namespace {

constexpr int kPadX = 18, kPadTop = 16, kPadBottom = 14, kGap = 10, kIconSide = 26, kChipGap = 8, kChipRowGap = 6;
const QString kNote = QStringLiteral("Cerrado antes del historial: el reporte se arma con los salarios actuales.");

QFont px(const QFont& base, int pixels, bool bold) {
  QFont f = base;
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Measuring and painting take the same set, because a width measured in one font and drawn in
// another would cut or misplace the text.
struct CardFonts {
  QFont title, body, total, chip, note, button;
  int buttonHeight = 0;
};

// With the buttons' height, at the scale of the list's root.
CardFonts cardFonts(const QStyleOptionViewItem& option) {
  const QFont& base = option.font;
  const DesignScale& scale = DesignScale::of(option.widget);
  return {px(base, 16, true),        base,
          px(base, 18, true),        px(base, 12, true),
          px(base, 12, false),       AppTheme::current().text.labelLarge.font(scale),
          std::max(34, scale.hi(52))};
}

// Where everything of one card goes, for painting, hit-testing and its height.
struct CardGeometry {
  QRect card, icon, title, dates, caption, total;
  QRect emailChip, printChip;
  QRect noteIcon;
  QRect noteText;
  QStringList noteLines;
  // The y of the one-pixel line above the buttons, not a height.
  int divider = 0;
  QRect reprint, email;
  // The y of the card's last pixel row, so a card laid out from 0 is bottom + 1 high.
  int bottom = 0;
};

// Lays the card out from the top down, with y as the next free row. Of the given rectangle only
// the left, top and width are used, which lets sizeHint pass a height of 0 and read the result
// from bottom. QRect's right() and bottom() are the last pixel inside, hence the many + 1.
CardGeometry cardGeometry(const QRect& card, const CardFonts& f, const QModelIndex& index) {
  CardGeometry g;
  g.card = card;
  const QRect inner = card.adjusted(kPadX, kPadTop, -kPadX, 0);
  const QFontMetrics title(f.title), body(f.body), total(f.total), chip(f.chip), note(f.note), button(f.button);

  // Head row: the icon, title over dates, "Total" over the amount at the right (never cut).
  g.icon = QRect(inner.left(), inner.top(), kIconSide, kIconSide);
  const QString amount = index.data(PayrollPeriodsModel::TotalRole).toString();
  const int totalsWidth =
      std::max(body.horizontalAdvance(QStringLiteral("Total")), total.horizontalAdvance(amount)) + 2;
  g.caption = QRect(inner.right() - totalsWidth + 1, inner.top(), totalsWidth, body.height());
  g.total = QRect(g.caption.left(), g.caption.bottom() + 5, totalsWidth, total.height());
  const int namesLeft = g.icon.right() + 11;
  // The total takes its width first and the names get the rest, less a 12-pixel gap. In a very
  // narrow card that rest would be negative, so it stops at 0.
  const int namesWidth = std::max(0, g.caption.left() - 12 - namesLeft);
  g.title = QRect(namesLeft, inner.top(), namesWidth, title.height());
  g.dates = QRect(namesLeft, g.title.bottom() + 5, namesWidth, body.height());
  int y = std::max({g.icon.bottom(), g.dates.bottom(), g.total.bottom()}) + 1 + kGap;

  // The chips side by side, the print chip on the next line when both do not fit.
  const auto chipSize = [&](const QString& text) {
    // A few pixels of slack: the advance is rounded, and an exact fit would still be cut.
    return QSize(std::min(inner.width(), chip.horizontalAdvance(text) + 26), chip.height() + 10);
  };
  g.emailChip = QRect(QPoint(inner.left(), y), chipSize(index.data(PayrollPeriodsModel::EmailChipRole).toString()));
  // Placed beside the email chip first, then moved if it overruns. With 300 inside, chips of 180
  // and 130 need 180 + 8 + 130 = 318, so the print chip goes below. Each chip is capped at the
  // inner width, so it fits once it has a line of its own.
  g.printChip = QRect(QPoint(g.emailChip.right() + 1 + kChipGap, y),
                      chipSize(index.data(PayrollPeriodsModel::PrintChipRole).toString()));
  if (g.printChip.right() > inner.right())
    g.printChip.moveTopLeft(QPoint(inner.left(), g.emailChip.bottom() + 1 + kChipRowGap));
  y = g.printChip.bottom() + 1 + kGap;

  // The note makes a card taller when it appears. It takes at most three lines, and the height of
  // its text is set only once the wrapped lines are known.
  if (index.data(PayrollPeriodsModel::SnapshotNoteRole).toBool()) {
    g.noteIcon = QRect(inner.left(), y + (note.height() - 14) / 2, 14, 14);
    g.noteText = QRect(g.noteIcon.right() + 7, y, std::max(0, inner.right() - g.noteIcon.right() - 6), 0);
    g.noteLines = painted::elidedLines(note, kNote, g.noteText.width(), 3);
    g.noteText.setHeight(note.lineSpacing() * int(std::max<qsizetype>(1, g.noteLines.size())));
    y = g.noteText.bottom() + 1 + kGap;
  }
  g.divider = y;
  y += 1 + kGap;

  // The buttons at the right: the icon (or the busy arc) and the label.
  const int h = f.buttonHeight;
  // Icon 18, gap 8, the label and 16 of padding on each side. The label is measured from the role
  // because "Reenviar correo" and "Enviar correo" differ in width; the reprint button is then
  // placed to the left of the result.
  const int emailWidth =
      18 + 8 + button.horizontalAdvance(index.data(PayrollPeriodsModel::EmailButtonRole).toString()) + 2 * 16;
  const int reprintWidth = 18 + 8 + button.horizontalAdvance(QStringLiteral("Reimprimir")) + 2 * 20;
  g.email = QRect(inner.right() - emailWidth + 1, y, emailWidth, h);
  g.reprint = QRect(g.email.left() - 10 - reprintWidth, y, reprintWidth, h);
  g.bottom = g.email.bottom() + kPadBottom;
  return g;
}

// The tone arrives as a plain int through data(), so anything that is not success or failure falls
// to the muted colour.
QColor toneColor(int tone) {
  const AppTheme& t = AppTheme::current();
  switch (tone) {
    case PayrollPeriodsModel::success:
      return t.semantic.success;
    case PayrollPeriodsModel::failure:
      return t.scheme.error;
    default:
      return t.semantic.muted;
  }
}

QColor alpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}

void drawChip(QPainter* p, const QRect& r, const QString& text, const QColor& colour, const QFont& font) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(colour, 1));
  p->setBrush(alpha(colour, 0.1));
  // Half a pixel inwards puts the one-pixel border on pixel centres; on the bare rectangle
  // antialiasing would smear it over two rows.
  p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p->setFont(font);
  // These 11 pixels on each side use 22 of the 26 that cardGeometry adds to the text's width,
  // which leaves 4 of slack. Changing one number means changing the other.
  painted::drawElidedText(p, r.adjusted(11, 0, -11, 0), Qt::AlignCenter, text);
  p->restore();
}

void drawBusyArc(QPainter* p, const QRect& r, const QColor& colour, int angle) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
  p->setBrush(Qt::NoBrush);
  // Qt counts in sixteenths of a degree and anticlockwise, so the negative start turns the arc
  // clockwise as the angle grows. The span is three quarters of a circle.
  p->drawArc(QRectF(r).adjusted(2, 2, -2, -2), -angle * 16, 270 * 16);
  p->restore();
}

struct ButtonLook {
  QColor fill, border, ink, iconInk;
};

void drawButton(QPainter* p, const QRect& r, const ButtonLook& look, qreal radius, AppIcon icon, bool busy, int angle,
                const QString& text, const QFont& font) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // A fully transparent border means no pen at all, as in the disabled email button.
  p->setPen(look.border.alpha() > 0 ? QPen(look.border, 1) : Qt::NoPen);
  p->setBrush(look.fill);
  p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p->setFont(font);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text);
  // Icon, gap and label are centred as one block. The busy arc takes the icon's box, so the label
  // does not shift when work starts or ends.
  const int left = r.center().x() - (18 + 8 + textWidth) / 2;
  const QRect iconBox(left, r.center().y() - 8, 18, 18);
  if (busy)
    drawBusyArc(p, iconBox, look.iconInk, angle);
  else
    p->drawPixmap(iconBox, appIconPixmap(icon, look.iconInk, 18, p->device() ? p->device()->devicePixelRatioF() : 1.0));
  p->setPen(look.ink);
  p->drawText(QRect(iconBox.right() + 9, r.top(), textWidth + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  p->restore();
}

// The card in the cell the view gives: the view's spacing already stands around it.
QRect cardIn(const QStyleOptionViewItem& option) { return option.rect; }

// In a list the width comes from the viewport and not from the option: a viewport of 814 with
// spacing 7 gives 814 - 14 = 800. The floor of 200 keeps the layout workable while the view is
// still tiny.
int cardWidth(const QStyleOptionViewItem& option) {
  if (const auto* view = qobject_cast<const QListView*>(option.widget))
    return std::max(200, view->viewport()->width() - 2 * view->spacing());
  return std::max(200, option.rect.width());
}

}  // namespace

// Uses the same geometry as paint, so a click lands on what is drawn. The email chip becomes a
// zone only when there is an error text to carry, and onZone does nothing for it.
QList<ItemZone> PayrollPeriodDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const CardGeometry g = cardGeometry(cardIn(option), cardFonts(option), index);
  QList<ItemZone> out{{kReprint, g.reprint, QString()}, {kEmail, g.email, QString()}};
  const QString detail = index.data(PayrollPeriodsModel::EmailChipDetailRole).toString();
  if (!detail.isEmpty()) out.append({kEmailChip, g.emailChip, detail});
  return out;
}

// The height depends on the width, since the chips may wrap and the note may take up to three
// lines, so the full layout is run for it.
QSize PayrollPeriodDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = cardWidth(option);
  const CardGeometry g = cardGeometry(QRect(0, 0, width, 0), cardFonts(option), index);
  return QSize(width, g.bottom + 1);
}

void PayrollPeriodDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const CardFonts f = cardFonts(option);
  const CardGeometry g = cardGeometry(cardIn(option), f, index);
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->save();
  painted::drawCard(p, g.card, 16, t.semantic.surfaceRaised, t.semantic.hairline);

  p->drawPixmap(g.icon, appIconPixmap(AppIcon::receiptLong, t.scheme.primary, kIconSide, dpr));
  p->setFont(f.title);
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, g.title, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PayrollPeriodsModel::TitleRole).toString());
  p->setFont(f.body);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, g.dates, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PayrollPeriodsModel::DatesRole).toString());
  p->drawText(g.caption, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Total"));
  p->setFont(f.total);
  p->setPen(t.scheme.onSurface);
  p->drawText(g.total, Qt::AlignRight | Qt::AlignVCenter, index.data(PayrollPeriodsModel::TotalRole).toString());

  drawChip(p, g.emailChip, index.data(PayrollPeriodsModel::EmailChipRole).toString(),
           toneColor(index.data(PayrollPeriodsModel::EmailChipToneRole).toInt()), f.chip);
  drawChip(p, g.printChip, index.data(PayrollPeriodsModel::PrintChipRole).toString(),
           toneColor(index.data(PayrollPeriodsModel::PrintChipToneRole).toInt()), f.chip);

  // The lines stay empty for a row without the note, so this one test covers both the icon and the
  // text.
  if (!g.noteLines.isEmpty()) {
    p->drawPixmap(g.noteIcon, appIconPixmap(AppIcon::info, t.semantic.muted, 14, dpr));
    p->setFont(f.note);
    p->setPen(t.semantic.muted);
    const int line = QFontMetrics(f.note).lineSpacing();
    for (int i = 0; i < g.noteLines.size(); ++i)
      p->drawText(QRect(g.noteText.left(), g.noteText.top() + i * line, g.noteText.width(), line),
                  Qt::AlignLeft | Qt::AlignVCenter, g.noteLines[i]);
  }
  p->fillRect(QRect(g.card.left() + kPadX, g.divider, g.card.width() - 2 * kPadX, 1), t.semantic.hairline);

  // While either of the card's works runs, both buttons are disabled.
  const bool reprinting = index.data(PayrollPeriodsModel::ReprintingRole).toBool();
  const bool sending = index.data(PayrollPeriodsModel::SendingRole).toBool();
  const bool enabled = !reprinting && !sending;
  // Starts outside the card, so no button looks hovered unless the pointer is over this item. The
  // position is mapped to the viewport because the item rectangles are in its coordinates.
  QPoint mouse(-1, -1);
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    if (option.state & QStyle::State_MouseOver) mouse = view->viewport()->mapFromGlobal(QCursor::pos());
  const QColor ink = t.scheme.onSurface;
  QColor outline = t.semantic.hairline;
  outline.setAlpha(180);
  ButtonLook outlined{g.reprint.contains(mouse) ? t.scheme.surfaceContainerLow : t.semantic.surfaceRaised, outline, ink,
                      t.scheme.primary};
  ButtonLook filled{g.email.contains(mouse) ? t.scheme.primary.lighter(108) : t.scheme.primary, alpha(Qt::black, 0.08),
                    QColor(Qt::white), QColor(Qt::white)};
  // Replaces the looks chosen above, hover included, so a busy card does not react to the pointer.
  if (!enabled) {
    outlined = {alpha(ink, 0.06), alpha(ink, 0.10), alpha(ink, 0.38), alpha(ink, 0.38)};
    filled = {alpha(ink, 0.12), Qt::transparent, alpha(ink, 0.38), alpha(ink, 0.38)};
  }
  drawButton(p, g.reprint, outlined, DesignScale::of(option.widget).r(10), AppIcon::print, reprinting, angle_,
             QStringLiteral("Reimprimir"), f.button);
  drawButton(p, g.email, filled, 8, AppIcon::mail, sending, angle_,
             index.data(PayrollPeriodsModel::EmailButtonRole).toString(), f.button);
  p->restore();
}

// ---- screen --------------------------------------------------------------------

PayrollHistoryScreen::PayrollHistoryScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  // The label, model, delegate and list must all exist before the subscription at the end, because
  // refresh uses them. The label and the list share the same space, and refresh shows one and
  // hides the other.
  setObjectName(QStringLiteral("PayrollHistoryScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 16, 24, 16);
  col->addLayout(payrollTopBar(this, QStringLiteral("Historial de planillas"), 22));
  state_ = new QLabel(this);
  state_->setAlignment(Qt::AlignCenter);
  col->addWidget(state_, 1);

  model_ = new PayrollPeriodsModel(ref_, this);
  delegate_ = new PayrollPeriodDelegate(this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("payrollPeriods"));
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  list_->setSpacing(7);  // cards 14 apart
  list_->setFrameShape(QFrame::NoFrame);
  // Without tracking, moves arrive only while a button is pressed, and the hover repaint in
  // eventFilter would not follow the pointer.
  list_->setMouseTracking(true);
  list_->viewport()->setAttribute(Qt::WA_Hover);
  list_->viewport()->installEventFilter(this);
  // The hand shows over a button that answers: none of a card while it works.
  delegate_->showHandOverZones(list_, [this](const QModelIndex& index, int zone) {
    return (zone == PayrollPeriodDelegate::kReprint || zone == PayrollPeriodDelegate::kEmail) &&
           !model_->isRunning(index.data(PayrollPeriodsModel::PeriodIdRole).toLongLong());
  });
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  col->addWidget(list_, 1);
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this, &PayrollHistoryScreen::onZone);
  // Each tick adds 12 degrees, so a full turn takes 30 ticks of 40 ms, or 1.2 seconds. One angle
  // serves all cards, hence the repaint of the whole viewport.
  spin_.setInterval(40);
  connect(&spin_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 12) % 360;
    delegate_->setSpinAngle(angle_);
    list_->viewport()->update();
  });

  periods_ = ref_.listen<StreamNotifier<std::vector<PayrollPeriod>>>(
      closedPayrollPeriodsProvider, [this](StreamNotifier<std::vector<PayrollPeriod>>&) { refresh(); });
  // Shows the provider's present state at once instead of waiting for its next change.
  refresh();
}

bool PayrollHistoryScreen::eventFilter(QObject* watched, QEvent* event) {
  // The buttons are drawn: their hover follows the pointer.
  if (watched == list_->viewport() && event->type() == QEvent::MouseMove) {
    // Repaints the whole card under the pointer, because moving from one button to the other stays
    // inside the same item.
    const QModelIndex index = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (index.isValid()) list_->viewport()->update(list_->visualRect(index));
  }
  return QWidget::eventFilter(watched, event);
}

// isHidden tells whether the label was hidden on purpose, so the answer is also right before the
// window itself is shown; isVisible would be false then.
QString PayrollHistoryScreen::stateText() const { return state_->isHidden() ? QString() : state_->text(); }

// Rows win over everything else. Without them the label tells three cases apart: no value with an
// error, no value yet, and a value that is an empty list.
void PayrollHistoryScreen::refresh() {
  const auto& value = ref_.read(closedPayrollPeriodsProvider).state();
  const auto* rows = value.valueOrNull();
  if (rows && !rows->empty()) {
    state_->clear();
    state_->hide();
    model_->setPeriods(*rows);
    list_->show();
    return;
  }
  // Empties the model too, so rowOf finds nothing and work that ends now shows no message. The
  // note answers go with the rows and are worked out again when they return.
  model_->setPeriods({});
  list_->hide();
  state_->setText(!rows ? (value.hasError() ? QStringLiteral("Error: ") + userErrorText(*value.errorOrNull())
                                            : QStringLiteral("Cargando…"))
                        : QStringLiteral("Aún no hay planillas cerradas"));
  state_->show();
}

// The id is read at the click and handed over in place of the index, which would not outlive a
// model reset. Clicks on a busy card are turned away by the coroutines themselves.
void PayrollHistoryScreen::onZone(const QModelIndex& index, int zone) {
  const qint64 id = index.data(PayrollPeriodsModel::PeriodIdRole).toLongLong();
  if (zone == PayrollPeriodDelegate::kReprint)
    detach(reprint(id), "PayrollPeriodCard::reprint");
  else if (zone == PayrollPeriodDelegate::kEmail)
    detach(resendEmail(id), "PayrollPeriodCard::email");
}

// To be called after every change of a running flag. The timer is shared, so it stops only when no
// card is working, and the isActive test keeps a second start from restarting the interval.
void PayrollHistoryScreen::syncSpinner() {
  if (!model_->anyRunning())
    spin_.stop();
  else if (!spin_.isActive())
    spin_.start();
}

void PayrollHistoryScreen::showResult(const QString& text, bool isError) {
  // Clears what the host holds first, so the new outcome does not wait behind older messages.
  if (SnackBarHost* host = SnackBarHost::of(this)) host->clear();
  showSnackBar(this, text, isError ? SnackBarRole::error : SnackBarRole::success, 4000);
}

// Asks for an unlock if the permission is missing, then reads the period's report and prints it.
// After each wait self is tested before any member is used, as the screen may have been closed. An
// empty error at the end means success.
QCoro::Task<void> PayrollHistoryScreen::reprint(qint64 periodId) {
  if (model_->rowOf(periodId) < 0 || model_->isRunning(periodId)) co_return;
  QPointer<PayrollHistoryScreen> self(this);
  Ref ref = ref_;
  if (!ref.read(authProvider).state().can(QStringLiteral("planilla.imprimirreporte"))) {
    auto asking = AdminUnlockDialog::show(ref);
    const bool accepted = co_await std::move(asking);
    if (!self || !accepted) co_return;
    // The card has gone meanwhile, or took up other work: nothing more here.
    if (model_->rowOf(periodId) < 0 || model_->isRunning(periodId)) co_return;
  }
  // A copy, because the model may replace or drop its rows while the report is being read or
  // printed.
  const PayrollPeriod period = model_->period(model_->rowOf(periodId));
  model_->setReprinting(periodId, true);
  syncSpinner();
  std::optional<QString> error;
  try {
    PayrollReportService& service = ref.read(payrollReportServiceProvider);
    auto reading = service.forClosedPeriod(period);
    ClosedPayrollReport report = co_await std::move(reading);
    // Needed before the print context, which is built from this widget.
    if (!self) co_return;
    PrintContext context = PrintContext::of(this, snackBarSink(this, SnackBarRole::red, 4000));
    auto printing = service.printReport(report.data, context, true, report.rebuilt);
    error = co_await std::move(printing);
  } catch (...) {
    error = QStringLiteral("No se pudo armar el reporte.");
  }
  if (!self) co_return;
  // Reached after a failure as well, since the catch only stores a text; otherwise the card would
  // keep its buttons disabled.
  model_->setReprinting(periodId, false);
  syncSpinner();
  // The outcome is shown only while the period is still listed.
  if (model_->rowOf(periodId) >= 0)
    showResult(error.value_or(QStringLiteral("Reporte enviado a imprimir")), error.has_value());
}

// Follows the same course as reprint, with the sending flag and without the unlock dialog. The
// flag is set before the first wait, so a second click on the card is refused by the test at the
// top.
QCoro::Task<void> PayrollHistoryScreen::resendEmail(qint64 periodId) {
  if (model_->rowOf(periodId) < 0 || model_->isRunning(periodId)) co_return;
  QPointer<PayrollHistoryScreen> self(this);
  Ref ref = ref_;
  const PayrollPeriod period = model_->period(model_->rowOf(periodId));
  model_->setSending(periodId, true);
  syncSpinner();
  std::optional<QString> error;
  try {
    PayrollReportService& service = ref.read(payrollReportServiceProvider);
    auto reading = service.forClosedPeriod(period);
    ClosedPayrollReport report = co_await std::move(reading);
    // No member is used between the waits, so sending continues even if the screen is closed
    // meanwhile; self is tested once, before the model is touched again.
    auto sending = service.sendEmail(report.data, true, report.rebuilt);
    error = co_await std::move(sending);
  } catch (...) {
    error = QStringLiteral("No se pudo armar el reporte.");
  }
  if (!self) co_return;
  model_->setSending(periodId, false);
  syncSpinner();
  if (model_->rowOf(periodId) >= 0)
    showResult(error.value_or(QStringLiteral("Correo enviado correctamente")), error.has_value());
}

#include "moc_payroll_history_screen.cpp"
