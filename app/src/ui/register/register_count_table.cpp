/*
 * Draws the counting part of a close: a grid with one row per payment method, where the expected
 * amount stands beside a field for the counted one, and a separate section with the expected total
 * and the difference. New totals, a reveal, or a change of user or settings all lead to refresh(),
 * which works out afresh what may be shown. Typed text lives in a map the caller provides, so it
 * outlasts the fields; each edit is stored there before onChanged tells the caller. The two
 * widgets don't know each other: the caller feeds the section through setFigures() and passes
 * setRevealed() to each.
 */
#include "ui/register/register_count_table.h"

#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/register_widgets.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/keyboard_floating_field.h"
#include "ui/tour/tour_target.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString kBanner = QStringLiteral(
    "Saldo esperado de efectivo y tarjeta oculto por seguridad. Toca el candado para verlo temporalmente.");

}  // namespace

// texts must be non-null and outlive the table: rebuildRows(), updateRow() and edited() read or
// write the map directly, and it is the one place where the typed amounts are kept.
RegisterCountTable::RegisterCountTable(Ref ref, Kind kind, QHash<QString, QString>* texts, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), ref_(ref), kind_(kind), texts_(texts), actions_(std::move(actions)) {
  const AppTheme& t = AppTheme::current();
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  banner_ = new QWidget(this);
  banner_->setObjectName(QStringLiteral("countBanner"));
  banner_->setStyleSheet(QStringLiteral("#countBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(tint(t.semantic.warning, 30).name(QColor::HexArgb), t.semantic.warning.name()));
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(12, 8, 12, 8);
  auto* bannerText = registerLabel(kBanner, "bodySmall", banner_, t.semantic.warning);
  bannerText->setWordWrap(true);
  bannerRow->addWidget(bannerText, 1);
  column_->addWidget(banner_);
  empty_ =
      registerLabel(QStringLiteral("No se registraron ventas en este turno."), "bodyMedium", this, t.semantic.muted);
  empty_->setAlignment(Qt::AlignCenter);
  column_->addWidget(empty_);
  // The visibility of amounts is worked out again when the user or the settings change. The method
  // names stay the same then, so refresh() keeps the fields and whatever is being typed.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

void RegisterCountTable::setTotals(const AmountsByMethod& totals) {
  totals_ = totals;
  refresh();
}

void RegisterCountTable::setRevealed(bool revealed) {
  revealed_ = revealed;
  refresh();
}

// Rebuilds the grid only when the list of names differs, because a rebuild destroys the fields
// along with focus and cursor. If a method's expected amount goes from 100 to 150 and the names
// stay, just the figure is replaced. Order counts as well: the same methods in another order cause
// a rebuild.
void RegisterCountTable::refresh() {
  visibility_ = currentVisibility(ref_, revealed_);
  const AmountsByMethod shown = kind_ == Kind::shift ? shownShiftRows(totals_) : totals_;
  QStringList names;
  for (const auto& [name, amount] : shown) names << name;
  if (names != rowNames()) {
    // The new rows have no widgets until rebuildRows() has run, so it must come before the
    // updateRow() loop below.
    rows_.clear();
    for (const auto& [name, amount] : shown) rows_.push_back(Row{name, amount});
    rebuildRows();
  } else {
    // Matching by index works because the names were just found equal, in the same order.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].expected = shown.entries()[i].second;
  }
  for (Row& row : rows_) updateRow(row);
  // The banner needs a row to refer to, and the empty note belongs to the shift table alone; a
  // closing table without rows shows neither.
  banner_->setVisible(visibility_.hideSensitiveData && !rows_.empty());
  empty_->setVisible(kind_ == Kind::shift && rows_.empty());
  // No grid exists until the first rows arrive: with no totals, both name lists are empty and
  // nothing is built.
  if (grid_) grid_->setVisible(!rows_.empty());
}

void RegisterCountTable::rebuildRows() {
  const AppTheme& t = AppTheme::current();
  // Takes the labels, badges and fields with it, and deletes at once, not later. A rebuild must
  // therefore not be started from inside an event of one of these widgets. On the first run there
  // is no grid to delete.
  delete grid_;
  grid_ = new QWidget(this);
  grid_->setObjectName(QStringLiteral("countGrid"));
  grid_->setStyleSheet(QStringLiteral("#countGrid { border: 1px solid %1; border-radius: 10px; }")
                           .arg(t.semantic.hairline.name(QColor::HexArgb)));
  auto* grid = new QGridLayout(grid_);
  grid->setContentsMargins(12, 8, 12, 8);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  const QStringList heads = {QStringLiteral("Método de pago"), QStringLiteral("Saldo total"),
                             QStringLiteral("Saldo reportado")};
  for (int c = 0; c < 3; ++c) {
    grid->addWidget(registerLabel(heads[c], "labelLarge", grid_, t.scheme.primary, true), 0, c);
    grid->setColumnStretch(c, 1);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    // Grid row 0 holds the headings, so rows_[0] lands in grid row 1.
    const int r = int(i) + 1;
    auto* name = registerLabel(row.name, "bodyMedium", grid_);
    name->setMinimumWidth(60);
    grid->addWidget(name, r, 0);
    // Amount, indicator and badge all sit in one cell for good; updateRow() only switches which of
    // them are visible.
    auto* cell = new QWidget(grid_);
    auto* cellRow = new QHBoxLayout(cell);
    cellRow->setContentsMargins(0, 0, 0, 0);
    cellRow->setSpacing(6);
    row.expectedLabel = registerLabel(QString(), "bodyMedium", cell);
    row.indicator = registerLabel(QString(), "bodySmall", cell, {}, true);
    // The lambdas below keep the name and not a reference to the row, because rows_ is refilled on
    // a rebuild and a reference would dangle.
    const QString method = row.name;
    row.badge = new LockedBadge(
        [this, method] {
          Console::print(QStringLiteral("🔒 CANDADO TOCADO (tabla, método=") + method + QLatin1Char(')'));
          if (actions_.onUnlock) actions_.onUnlock();
        },
        cell);
    cellRow->addWidget(row.expectedLabel);
    cellRow->addWidget(row.indicator);
    cellRow->addWidget(row.badge);
    cellRow->addStretch(1);
    grid->addWidget(cell, r, 1);
    row.field = new QLineEdit(grid_);
    row.field->setObjectName(QStringLiteral("countField"));
    row.field->setPlaceholderText(currencySymbol(ref_) + QStringLiteral(" 0.00"));
    row.field->setAlignment(Qt::AlignCenter);
    QFont bold = row.field->font();
    bold.setBold(true);
    row.field->setFont(bold);
    // Gives every shown method an entry in the map without overwriting one that exists, so earlier
    // typing comes back after a rebuild. setText() does not emit textEdited, so restoring it
    // doesn't run edited().
    if (!texts_->contains(method)) texts_->insert(method, QString());
    row.field->setText(texts_->value(method));
    row.field->installEventFilter(this);
    connect(row.field, &QLineEdit::textEdited, this, [this, method](const QString& typed) {
      for (Row& r : rows_)
        if (r.name == method) edited(r, typed);
    });
    // The first row gets the plain name and later ones a suffix: index 1 becomes
    // closureReported_1.
    auto* target =
        new TourTarget(i == 0 ? QStringLiteral("closureReported") : QStringLiteral("closureReported_%1").arg(i),
                       row.field);
    // A rebuild can delete the field while the tour still holds this test; the guarded pointer
    // then makes it answer false.
    QPointer<QLineEdit> field(row.field);
    target->setDoneWhen([field]() -> std::optional<bool> { return field && !field->text().trimmed().isEmpty(); });
    grid->addWidget(row.field, r, 2);
  }
  column_->addWidget(grid_);
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  // Each rebuild moves the focus to the first row, unless the settings keep fields clear of the
  // keyboard; then the user picks a field.
  if (!rows_.empty() && !keepsFieldsClearOfKeyboard(s)) rows_.front().field->setFocus(Qt::OtherFocusReason);
}

// Two separate flags act here. hideSensitiveData swaps the amount for the badge, but only on
// sensitive methods, while hideIndicator removes the indicator from every row. With both on, a
// sensitive method shows just the badge and any other method shows its amount alone.
void RegisterCountTable::updateRow(Row& row) {
  const AppTheme& t = AppTheme::current();
  const bool hidden = visibility_.hideSensitiveData && isSensitiveMethod(row.name);
  row.badge->setVisible(hidden);
  row.expectedLabel->setVisible(!hidden);
  row.expectedLabel->setText(formatCurrency(ref_, row.expected));
  CountIndicator ind;
  // The indicator is worked out from the expected amount and the typed text, so beside a hidden
  // amount it could give that amount away. It stays blank in that case.
  if (!hidden && !visibility_.hideIndicator) ind = countIndicator(row.expected, texts_->value(row.name));
  row.indicator->setText(ind.text);
  row.indicator->setVisible(!ind.text.isEmpty() && !hidden);
  row.indicator->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(toneColor(ind.tone).name()));
  Q_UNUSED(t);
}

// Cleans the input first, then lets formatEditUpdate() decide from the previous and the new text
// what the field shows. Characters other than digits and the point are dropped: "1,200" goes on as
// "1200".
void RegisterCountTable::edited(Row& row, const QString& typed) {
  static const QRegularExpression notAllowed(QStringLiteral("[^0-9.]"));
  QString filtered = typed;
  filtered.remove(notAllowed);
  const QString shown = formatEditUpdate(texts_->value(row.name), filtered);
  // Written back only if it differs. This setText() doesn't emit textEdited either, so the method
  // doesn't call itself.
  if (shown != typed) row.field->setText(shown);
  // The cursor goes to the end after each edit, also after one in the middle of the text.
  row.field->setCursorPosition(int(shown.size()));
  // Must come after formatEditUpdate(), which needs the previous text, and before updateRow(),
  // which reads the new one from the map.
  texts_->insert(row.name, shown);
  updateRow(row);
  if (actions_.onChanged) actions_.onChanged();
}

// Sees the keys before the line edit does: true consumes the key, false leaves it to the field.
// Repeats of a held key skip the shortcuts, so holding Return submits only once.
bool RegisterCountTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) return false;
  int index = -1;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].field == watched) index = int(i);
  if (index < 0) return false;
  switch (key->key()) {
    case Qt::Key_Down:
      // On the last row the key is consumed without moving: with three rows, index 2 fails 3 < 3.
      // Up on the first row behaves alike, so the focus never wraps round.
      if (index + 1 < int(rows_.size())) rows_[index + 1].field->setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_Up:
      if (index > 0) rows_[index - 1].field->setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_Escape:
      if (actions_.onCancel) actions_.onCancel();
      return true;  // a locked modal's route must not see it either
    case Qt::Key_Return: {
      const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
      // While the on-screen keyboard takes up more than the threshold, Return only drops the focus
      // and submits nothing.
      if (keepsFieldsClearOfKeyboard(s) &&
          KeyboardInsets::instance().bottom() > KeyboardFloatingField::keyboardThreshold) {
        rows_[index].field->clearFocus();
      } else if (actions_.onSubmit) {
        actions_.onSubmit();
      }
      return true;
    }
    default:
      return false;
  }
}

QStringList RegisterCountTable::rowNames() const {
  QStringList out;
  for (const Row& r : rows_) out << r.name;
  return out;
}

// The pointer leads into rows_ and is good only until the next rebuild; the same goes for the
// field that field() returns. An unknown name gives null.
const RegisterCountTable::Row* RegisterCountTable::find(const QString& name) const {
  for (const Row& r : rows_)
    if (r.name == name) return &r;
  return nullptr;
}

QLineEdit* RegisterCountTable::field(const QString& name) const {
  const Row* r = find(name);
  return r ? r->field : nullptr;
}

QString RegisterCountTable::expectedText(const QString& name) const {
  const Row* r = find(name);
  if (!r) return {};
  // The badge is asked first because the hidden label still carries the real amount as its text.
  return r->badge->isVisibleTo(this) ? QStringLiteral("Oculto") : r->expectedLabel->text();
}

QString RegisterCountTable::indicatorText(const QString& name) const {
  const Row* r = find(name);
  // An empty result can mean an unknown method, a hidden indicator or nothing to point out.
  return r && r->indicator->isVisibleTo(this) ? r->indicator->text() : QString();
}

bool RegisterCountTable::showsBanner() const { return banner_->isVisibleTo(this); }

// ---- totals

RegisterTotalSection::RegisterTotalSection(Ref ref, RegisterCountTable::Kind kind, std::function<void()> onUnlock,
                                           QWidget* parent)
    : QWidget(parent), ref_(ref), kind_(kind), onUnlock_(std::move(onUnlock)) {
  const AppTheme& t = AppTheme::current();
  // The captions in column 0 stay; refresh() replaces the two widgets in column 1.
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 4, 0, 4);
  grid_->addWidget(registerLabel(QStringLiteral("Total esperado:"), "bodyLarge", this, t.semantic.muted), 0, 0);
  grid_->addWidget(registerLabel(QStringLiteral("Diferencia:"), "bodyLarge", this, t.semantic.muted), 1, 0);
  grid_->setColumnStretch(0, 1);
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

// The units differ: the total is a double in currency units, the difference a whole number of
// cents, so 2.50 is passed as 250.
void RegisterTotalSection::setFigures(double expectedTotal, std::int64_t differenceCents) {
  expected_ = expectedTotal;
  difference_ = differenceCents;
  refresh();
}

void RegisterTotalSection::setRevealed(bool revealed) {
  revealed_ = revealed;
  refresh();
}

void RegisterTotalSection::refresh() {
  const AmountVisibility v = currentVisibility(ref_, revealed_);
  // A cell is either a label or a badge, two different widget types, so both are made anew each
  // time. Deleting the old ones also frees their places in the grid.
  delete expectedCell_;
  delete differenceCell_;
  if (v.hideSensitiveData) {
    expectedCell_ = new LockedBadge(onUnlock_, this);
  } else {
    expectedCell_ = registerLabel(formatCurrency(ref_, expected_), "titleMedium", this, {}, true);
  }
  // Decided apart from the total: the difference can be open while the total is locked, which is
  // why its text functions are also told about hideSensitiveData.
  if (v.hideIndicator) {
    differenceCell_ = new LockedBadge(onUnlock_, this);
  } else {
    Ref ref = ref_;
    // Passed in so that the text functions can format money without needing a Ref themselves.
    const auto money = [ref](double amount) { return formatCurrency(ref, amount); };
    const DifferenceText d = kind_ == RegisterCountTable::Kind::shift
                                 ? shiftDifferenceText(difference_, v.hideSensitiveData, money)
                                 : closingDifferenceText(difference_, v.hideSensitiveData, money);
    differenceCell_ = registerLabel(d.text, "titleMedium", this, toneColor(d.tone), true);
  }
  expectedCell_->setObjectName(QStringLiteral("expectedTotal"));
  differenceCell_->setObjectName(QStringLiteral("difference"));
  grid_->addWidget(expectedCell_, 0, 1, Qt::AlignRight);
  grid_->addWidget(differenceCell_, 1, 1, Qt::AlignRight);
}

// Tells the two kinds of cell apart by type: a badge fails the cast and reads as "Oculto". This
// holds only while LockedBadge doesn't derive from QLabel; differenceText() depends on the same.
QString RegisterTotalSection::expectedText() const {
  if (auto* l = qobject_cast<QLabel*>(expectedCell_)) return l->text();
  return QStringLiteral("Oculto");
}

QString RegisterTotalSection::differenceText() const {
  if (auto* l = qobject_cast<QLabel*>(differenceCell_)) return l->text();
  return QStringLiteral("Oculto");
}

#include "moc_register_count_table.cpp"
