/*
 * Builds a form page for the business name, e-mail, currency and keyboard switch, and keeps it in
 * step with the general settings notifier. Edits leave through widget signals: each handler
 * detaches a coroutine that passes the value to an update call on the notifier and awaits the
 * write. Changes come back through the subscription into refresh(), which shows an error or copies
 * the record into the widgets. The two text fields take only the first record, while the currency
 * and the switch follow each one. The fields and the picker are filled with their signals blocked,
 * so loading a value does not store it again.
 */
#include "ui/settings/general_settings_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/app_currencies.h"
#include "state/settings/general_settings_provider.h"
#include "services/log/user_error_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Both the input limit of the name field and the total in its counter use this value, so the two
// cannot drift apart.
constexpr int kNameMax = 40;

// A currency row: the symbol bold in the primary colour in its own column, then
// the name and the code.
class CurrencyDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style first draws the row without its label, then the symbol and the name are painted over
  // it from the two extra roles set by CurrencyPicker. The style is taken from o.widget, so the
  // option must carry a widget, as the options built by Qt's item views do.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    // With the text cleared, the style still paints the background and the selection; otherwise
    // the joined display text would show beneath the two columns.
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    const AppTheme& t = AppTheme::current();
    // In a row that starts at x = 0, the symbol column runs from 12 to 56 and the name starts at
    // 64, which leaves a gap of 8 between them.
    const QRect r = o.rect.adjusted(12, 0, -8, 0);
    QFont bold = o.font;
    bold.setBold(true);
    // The view uses one painter for its rows, so the font and pen changed here have to be put
    // back.
    p->save();
    p->setFont(bold);
    p->setPen(t.scheme.primary);
    p->drawText(QRect(r.left(), r.top(), 44, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::UserRole + 1).toString());
    p->setFont(o.font);
    p->setPen(t.scheme.onSurface);
    p->drawText(r.adjusted(52, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::UserRole + 2).toString());
    p->restore();
  }
  // The base measures the joined display text; the extra width makes room for the fixed symbol
  // column. A base hint of 150 x 20 becomes 210 x 36.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width() + 60, std::max(s.height(), 36)};
  }
};

}  // namespace

CurrencyPicker::CurrencyPicker(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("currencyPicker"));
  setItemDelegate(new CurrencyDelegate(this));
  for (const AppCurrency& c : AppCurrencies::all()) {
    const QString label = c.name + QStringLiteral(" (") + c.code + QLatin1Char(')');
    // The display text serves the closed box, the delegate reads the two extra roles, and the code
    // sits in the default user role, where findData() and currentData() look for it. Symbol €,
    // name Euro and code EUR give "€   Euro (EUR)".
    addItem(c.symbol + QStringLiteral("   ") + label, c.code);
    setItemData(count() - 1, c.symbol, Qt::UserRole + 1);
    setItemData(count() - 1, label, Qt::UserRole + 2);
  }
  setMinimumHeight(44);
  setStyleSheet(QStringLiteral("QComboBox::drop-down { border: none; width: 32px; }"));
  // activated comes from a choice by the user and not from setCurrentIndex(), so codeChosen stays
  // silent when the program selects an entry. Picking the current entry again does report it.
  connect(this, &QComboBox::activated, this, [this](int index) { emit codeChosen(itemData(index).toString()); });
}

// The earlier blocking state is restored instead of plain false, so a caller that had already
// blocked the signals keeps them blocked. A code that is not in the list gives index -1: nothing
// is selected and code() returns an empty string.
void CurrencyPicker::setCode(const QString& code) {
  const bool blocked = blockSignals(true);
  setCurrentIndex(findData(code));
  blockSignals(blocked);
}

QString CurrencyPicker::code() const { return currentData().toString(); }

GeneralSettingsScreen::GeneralSettingsScreen(Ref ref, QWidget* parent)
    : SettingsPage(std::move(ref), QStringLiteral("Ajustes Generales"), parent) {
  setObjectName(QStringLiteral("GeneralSettingsScreen"));
  const AppTheme& t = AppTheme::current();

  auto* nameBox = new QWidget;
  auto* nameColumn = new QVBoxLayout(nameBox);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  name_ = new QLineEdit(nameBox);
  name_->setObjectName(QStringLiteral("businessName"));
  name_->setPlaceholderText(QStringLiteral("Nombre de tu negocio"));
  name_->setMaxLength(kNameMax);
  name_->setMinimumHeight(44);
  nameColumn->addWidget(name_);
  counter_ = new QLabel(QStringLiteral("0/%1").arg(kNameMax), nameBox);
  counter_->setProperty("tone", "muted");
  counter_->setAlignment(Qt::AlignRight);
  counter_->setStyleSheet(QStringLiteral("border: none; font-size: 11px;"));
  nameColumn->addWidget(counter_);
  column()->addWidget(new SettingsSectionCard(
      AppIcon::store, t.scheme.primary, QStringLiteral("Nombre del negocio"),
      QStringLiteral("Se muestra en la app; es independiente del que se edita en Diseño de factura y Diseño de "
                     "reporte de caja"),
      nameBox));

  email_ = new QLineEdit;
  email_->setObjectName(QStringLiteral("businessEmail"));
  email_->setPlaceholderText(QStringLiteral("ventas@minegocio.com"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  email_->setMinimumHeight(44);
  column()->addWidget(new SettingsSectionCard(AppIcon::mail, QColor(0xFF2E86DE), QStringLiteral("Correo del negocio"),
                                              QStringLiteral("Se usa para enviar reportes y comprobantes por correo"),
                                              email_));

  currency_ = new CurrencyPicker;
  column()->addWidget(new SettingsSectionCard(
      AppIcon::attachMoney, QColor(0xFF16A085), QStringLiteral("Moneda"),
      QStringLiteral("El símbolo elegido se mostrará en toda la app (excepto en PDFs de Reportes)"), currency_));

  auto* floatingRow = new SettingsSwitchRow(
      QStringLiteral("Evitar que el teclado tape los campos"),
      QStringLiteral("Al escribir, el campo activo flota arriba de la pantalla para que no quede tapado por el "
                     "teclado."));
  floating_ = floatingRow->toggle();
  floating_->setObjectName(QStringLiteral("floatingFieldsSwitch"));
  column()->addWidget(new SettingsSectionCard(AppIcon::keyboard, QColor(0xFFE2703A), QStringLiteral("Teclado"),
                                              QStringLiteral("Útil en tablets o equipos Sunmi que no tienen teclado "
                                                             "físico"),
                                              floatingRow));
  column()->addStretch(1);

  // textChanged also fires on setText(), which is why refresh() blocks it. The counter shows the
  // raw length while the saved text is trimmed: "  Ana " counts as 6/40 and is stored as "Ana".
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kNameMax));
    detach(saveName(text), QStringLiteral("GeneralSettingsScreen::saveName"));
  });
  connect(email_, &QLineEdit::textChanged, this,
          [this](const QString& text) { detach(saveEmail(text), QStringLiteral("GeneralSettingsScreen::saveEmail")); });
  connect(currency_, &CurrencyPicker::codeChosen, this, [this](const QString& code) {
    detach(saveCurrency(code), QStringLiteral("GeneralSettingsScreen::saveCurrency"));
  });
  connect(floating_, &QAbstractButton::toggled, this,
          [this](bool on) { detach(saveFloating(on), QStringLiteral("GeneralSettingsScreen::saveFloating")); });

  // The callback touches the widgets, so it is registered once they all exist. The direct call
  // then shows the state that is already there instead of waiting for the next change.
  sub_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

GeneralSettingsNotifier& GeneralSettingsScreen::settings() const { return ref_.read(generalSettingsProvider); }

// An error replaces the content with its message and returns before the widgets are touched. The
// next refresh without an error brings the content back, with the typed text intact.
void GeneralSettingsScreen::refresh() {
  const GeneralSettingsNotifier& s = settings();
  if (s.state().hasError()) {
    showMessage(QStringLiteral("Error: ") + userErrorText(*s.state().errorOrNull()), AppTheme::current().scheme.error);
    return;
  }
  showContent();
  // Null while there is no record yet; filled_ then stays false, so the first record to arrive
  // still fills the text fields.
  const GeneralSettingsModel* m = s.record();
  if (m && !filled_) {
    // Once: later records do not touch what is being typed.
    filled_ = true;
    // Without the blockers, setText() would run the textChanged handlers and write the loaded
    // values straight back.
    const QSignalBlocker a(name_);
    const QSignalBlocker b(email_);
    name_->setText(m->businessName.value_or(QString()));
    email_->setText(m->businessEmail.value_or(QString()));
    // The blocked handler normally updates the counter, so it is set by hand here.
    counter_->setText(QStringLiteral("%1/%2").arg(name_->text().size()).arg(kNameMax));
  }
  // Runs on each refresh, which is how a failed write gets the stored choice back on screen.
  // Without a record the picker shows CRC and the switch is off.
  currency_->setCode(m ? m->currencyCode : QStringLiteral("CRC"));
  floating_->setOn(m && m->keyboardFloatingFieldsEnabled);
}

namespace {
// " Ana " becomes "Ana", while "   " becomes nullopt, so a field holding only spaces counts as
// emptied.
std::optional<QString> trimmedOrNone(const QString& typed) {
  const QString t = typed.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}
}  // namespace

// The text is taken by value because the coroutine can outlive the signal's argument. The result
// is dropped, so a failed write leaves the typed text in place; no member is used after the await,
// so no guard on the page is needed.
QCoro::Task<void> GeneralSettingsScreen::saveName(QString typed) {
  QCoro::Task<bool> saved = awaitSettingsWrite(this, settings().updateBusinessName(trimmedOrNone(typed)));
  co_await std::move(saved);
}

QCoro::Task<void> GeneralSettingsScreen::saveEmail(QString typed) {
  QCoro::Task<bool> saved = awaitSettingsWrite(this, settings().updateBusinessEmail(trimmedOrNone(typed)));
  co_await std::move(saved);
}

QCoro::Task<void> GeneralSettingsScreen::saveCurrency(QString code) {
  // The page can be closed while the write is running. The pointer turns null when the page is
  // destroyed, so it is tested before anything is touched after the await.
  QPointer<GeneralSettingsScreen> self(this);
  QCoro::Task<bool> saved = awaitSettingsWrite(this, settings().updateCurrencyCode(code));
  const bool ok = co_await std::move(saved);
  if (self && !ok) self->refresh();  // back to the stored currency
}

// There are three ways to end: a destroyed page does nothing, a stored value shows the note if
// settingsShown() agrees, and a failed write refreshes so that the switch goes back to the stored
// position.
QCoro::Task<void> GeneralSettingsScreen::saveFloating(bool on) {
  QPointer<GeneralSettingsScreen> self(this);
  QCoro::Task<bool> saved = awaitSettingsWrite(this, settings().updateKeyboardFloatingFieldsEnabled(on));
  const bool ok = co_await std::move(saved);
  if (!self) co_return;
  if (ok && settingsShown(self))
    showSavedNote(self, 4000, false, 0);
  else if (!ok)
    self->refresh();
}

#include "moc_general_settings_screen.cpp"
