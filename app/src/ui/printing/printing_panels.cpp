// The four option panels of the print design editor. Every change makes a
// copy of the design with one field changed and hands it on; the section
// shows it at once and stores it.

#include "ui/printing/printing_design_section.h"

#include "ui/design/app_theme.h"
#include "state/printing/print_design_rules.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/keyboard_floating_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label's own font is copied and then changed, so family and style stay those of the
// application; the pixel size replaces the inherited size.
QLabel* smallHeading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  f.setPixelSize(12);
  l->setFont(f);
  return l;
}

// A checkbox row: box first, the label, an optional muted subtitle.
QCheckBox* optionRow(QVBoxLayout* layout, QWidget* parent, const QString& label, const QString& subtitle = {}) {
  // The box comes back unchecked and without a connection: the panel wires it through wireSwitches
  // and gives it its state in setDesign.
  auto* box = new QCheckBox(label, parent);
  layout->addWidget(box);
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle, parent);
    // The left margin moves the subtitle past the check mark, so it starts about where the label's
    // text does.
    sub->setStyleSheet(QStringLiteral("color: #757575; margin-left: 26px;"));
    layout->addWidget(sub);
  }
  return box;
}

// Shows a state without emitting toggled. With the signal on, showing a design would run the slot
// from wireSwitches and hand the same design on as if the user had edited it.
void setChecked(QCheckBox* box, bool on) {
  const QSignalBlocker block(box);
  box->setChecked(on);
}

// The floating copy of a field edits the same text as the field on the panel.
void mirrorText(QLineEdit* main, QLineEdit* copy) {
  // The copy starts from the panel's text before the two are connected, so filling it does not
  // count as an edit.
  copy->setText(main->text());
  const QPointer<QLineEdit> m(main);
  // Typing in the copy goes through the main field, whose own textChanged then makes the panel
  // save; the copy needs no link to the panel. Both directions compare first, which ends the loop:
  // "a" typed in the copy sets the main field, the main field signals back, the texts are equal
  // and nothing more happens.
  QObject::connect(copy, &QLineEdit::textChanged, main, [m](const QString& t) {
    if (m && m->text() != t) m->setText(t);
  });
  // The copy is the context object here, so the connection ends when the copy is destroyed and the
  // raw pointer in the lambda is not used after that.
  QObject::connect(main, &QLineEdit::textChanged, copy, [copy](const QString& t) {
    if (copy->text() != t) copy->setText(t);
  });
  // Enter in a single-line copy gives up the focus and leaves the text as it is. The multi-line
  // version has no such connection, since Enter there starts a new line.
  QObject::connect(copy, &QLineEdit::returnPressed, copy, [copy] { copy->clearFocus(); });
}

// Same two-way link as for a QLineEdit, but this textChanged carries no text, so both sides are
// read back and compared.
void mirrorText(QPlainTextEdit* main, QPlainTextEdit* copy) {
  copy->setPlainText(main->toPlainText());
  copy->moveCursor(QTextCursor::End);
  const QPointer<QPlainTextEdit> m(main);
  QObject::connect(copy, &QPlainTextEdit::textChanged, main, [m, copy] {
    if (m && m->toPlainText() != copy->toPlainText()) m->setPlainText(copy->toPlainText());
  });
  // Slots run in the order they were connected, and this one relies on FooterPanel::typed() being
  // connected to the main field earlier. With a limit of n, a copy holding n + 1 characters sets
  // the main field, typed() cuts that to n with signals blocked, and then this slot sees the
  // difference and shortens the copy too. In the other order the copy would keep the extra
  // character.
  QObject::connect(main, &QPlainTextEdit::textChanged, copy, [main, copy] {
    if (copy->toPlainText() == main->toPlainText()) return;
    copy->setPlainText(main->toPlainText());  // the limit cut the text
    copy->moveCursor(QTextCursor::End);
  });
}

// A text control inside a KeyboardFloatingField: the builder's first control
// stays on the panel (named `name`), later ones are floating copies of it.
template <class E>
E* floatingEdit(Ref ref, QWidget* parent, QVBoxLayout* layout, const QString& label, const QString& name,
                bool multiline, std::function<void(E*)> setUp) {
  // Shared between this function and the builder, which can run again long after this function has
  // returned. The QPointer inside turns null if the first control is destroyed.
  auto main = std::make_shared<QPointer<E>>();
  auto* field = new KeyboardFloatingField(
      std::move(ref),
      [main, name, setUp](QWidget* p) -> QWidget* {
        auto* e = new E(p);
        // Set up runs on the copies as well and before the text is mirrored, so a length limit or
        // placeholder holds in both places.
        setUp(e);
        if (!*main) {
          e->setObjectName(name);
          *main = e;
        } else {
          mirrorText(main->data(), e);
        }
        return e;
      },
      label, multiline, parent);
  layout->addWidget(field);
  // The panel gets the first control, not the KeyboardFloatingField around it. Callers connect to
  // it or fill it right away, so the builder must have run once by the end of the field's
  // constructor.
  return main->data();
}

// The pixmap is drawn for the parent's device pixel ratio to stay sharp on scaled screens, so the
// parent must not be null.
QLabel* iconLabel(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(appIconPixmap(icon, color, size, parent->devicePixelRatioF()));
  l->setFixedSize(size, size);
  return l;
}

// A field takes the design's value only when it differs, so typing is not disturbed.
// Taking it stores nothing.
void takeText(QLineEdit* edit, const QString& value) {
  // setText moves the cursor to the end. When a design comes back after a keystroke in the middle
  // of a name, the texts are equal and the cursor stays where the user is typing.
  if (edit->text() == value) return;
  const QSignalBlocker block(edit);
  edit->setText(value);
}

// A pointer to a bool member of a model. It lets one loop read a switch with `model.*field` and
// write it the same way, without a branch for each option.
template <class M>
using Flag = bool M::*;

// Rows of switches of one design kind.
template <class M>
struct SwitchRow {
  // The label and field are given in the table; box stays null until optionRow has made the
  // checkbox, and must be set before wireSwitches or setDesign uses the row.
  QString label;
  QString subtitle;
  Flag<M> field;
  QCheckBox* box = nullptr;
};

// Call it once for a finished list: a second call over the same rows would connect them twice and
// report each toggle twice. The lambda passed as `current` cannot deduce M, so callers name the
// model explicitly.
template <class M>
void wireSwitches(std::vector<SwitchRow<M>>& rows, const std::function<M()>& current,
                  const PrintingPanel::Change& change) {
  for (SwitchRow<M>& r : rows) {
    // Copied out of the row, so the connection does not depend on the vector, which may move its
    // elements.
    const Flag<M> field = r.field;
    QObject::connect(r.box, &QCheckBox::toggled, r.box, [field, current, change](bool on) {
      // The design is read at the moment of the toggle, not when the panel was built, so edits
      // received through setDesign since then are kept. The panel's own copy is not updated here;
      // the owner has to hand the new design back through setDesign before the next toggle, or
      // that one starts from the older values.
      M next = current();
      next.*field = on;
      change(next);
    });
  }
}

// Business name, phone and address are common to both kinds of design; below them come alignment
// buttons for an invoice or switches for a closing. The kind is fixed when the panel is built, so
// setDesign must get a design of the same kind: the switches read the closing model with std::get,
// which throws on the other one.
class HeaderPanel : public PrintingPanel {
public:
  HeaderPanel(Ref ref, const PrintDesign& design, Change change)
      : PrintingPanel(std::move(change)), ref_(std::move(ref)), design_(design) {
    auto* v = new QVBoxLayout(this);
    business_ = field(v, QStringLiteral("Nombre del negocio"), print_design::kBusinessNameLimit,
                      QStringLiteral("businessName"));
    phone_ = field(v, QStringLiteral("Teléfono (Opcional)"), print_design::kPhoneLimit, QStringLiteral("phone"));
    address_ = field(v, QStringLiteral("Dirección"), print_design::kAddressLimit, QStringLiteral("address"));
    // Each field reports only its own value and passes null for the rest, so save() takes those
    // from the current design.
    connect(business_, &QLineEdit::textChanged, this,
            [this](const QString& t) { save(&t, nullptr, nullptr, nullptr); });
    connect(phone_, &QLineEdit::textChanged, this, [this](const QString& t) { save(nullptr, &t, nullptr, nullptr); });
    connect(address_, &QLineEdit::textChanged, this, [this](const QString& t) { save(nullptr, nullptr, &t, nullptr); });
    if (std::holds_alternative<BillingPreviewModel>(design)) {
      v->addWidget(new QLabel(QStringLiteral("Alineación de texto"), this));
      auto* frame = new QWidget(this);
      frame->setObjectName(QStringLiteral("alignmentButtons"));
      auto* h = new QHBoxLayout(frame);
      h->setSpacing(0);
      frame->setStyleSheet(
          QStringLiteral("#alignmentButtons { border: 1px solid #BDBDBD; border-radius: 6px; }"
                         "#alignmentButtons QToolButton { border: none; border-left: 1px solid #BDBDBD; "
                         "padding: 6px; }"
                         "#alignmentButtons QToolButton#left { border-left: none; }"
                         "#alignmentButtons QToolButton:checked { background: rgba(81, 45, 168, 36); }"));
      const QColor primary = AppTheme::current().scheme.primary;
      const std::tuple<const char*, AppIcon, const char*> buttons[] = {{"left", AppIcon::formatAlignLeft, "Izquierda"},
                                                                       {"center", AppIcon::formatAlignCenter, "Centro"},
                                                                       {"right", AppIcon::formatAlignRight, "Derecha"}};
      for (const auto& [value, icon, name] : buttons) {
        auto* b = new QToolButton(frame);
        QIcon states;  // grey, and in the primary colour when it is the design's
        states.addPixmap(appIconPixmap(icon, QColor(0x61, 0x61, 0x61), 20), QIcon::Normal, QIcon::Off);
        states.addPixmap(appIconPixmap(icon, primary, 20), QIcon::Normal, QIcon::On);
        b->setIcon(states);
        b->setIconSize(QSize(20, 20));
        b->setAccessibleName(QString::fromUtf8(name));
        // The object name does three jobs: it is the alignment value stored in the design, the key
        // setDesign compares with, and the `#left` selector that removes the first button's
        // separator line.
        b->setObjectName(QString::fromUtf8(value));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The lambda needs a value of its own that outlives the loop; save() receives a pointer to
        // this captured copy.
        const QString a = QString::fromUtf8(value);
        // Connected to clicked, which setChecked does not emit, so setDesign can check buttons
        // without saving. There is no exclusive group: setDesign compares each name with the
        // alignment, so for "center" the middle button is checked and the other two are unchecked.
        connect(b, &QToolButton::clicked, this, [this, a] { save(nullptr, nullptr, nullptr, &a); });
        h->addWidget(b);
        alignButtons_.push_back(b);
      }
      v->addWidget(frame);
    } else {
      v->addWidget(smallHeading(QStringLiteral("OPCIONES DE VISUALIZACIÓN"), this));
      switches_ = {{QStringLiteral("Mostrar número de cierre"), {}, &ClosingPreviewModel::showClosingNumber},
                   {QStringLiteral("Mostrar fecha y hora"), {}, &ClosingPreviewModel::showOpenCloseTime},
                   {QStringLiteral("Mostrar usuarios responsables"), {}, &ClosingPreviewModel::showUsers}};
      // The boxes are created before wiring, because wireSwitches connects to r.box directly.
      for (auto& r : switches_) r.box = optionRow(v, this, r.label);
      wireSwitches<ClosingPreviewModel>(
          switches_, [this] { return std::get<ClosingPreviewModel>(design_); }, change_);
    }
    // Fills the fields and switches once they exist. Text fields and checkboxes have their signals
    // blocked meanwhile, so opening the panel reports no change.
    setDesign(design);
  }

  void setDesign(const PrintDesign& design) override {
    design_ = design;
    // One generic lambda serves both models, which therefore must keep the same names for these
    // three members.
    std::visit(
        [this](const auto& d) {
          takeText(business_, d.businessName);
          takeText(phone_, d.phone);
          takeText(address_, d.address);
        },
        design);
    if (const auto* b = std::get_if<BillingPreviewModel>(&design)) {
      for (QToolButton* button : alignButtons_) button->setChecked(button->objectName() == b->alignment);
    } else {
      const auto& c = std::get<ClosingPreviewModel>(design);
      for (auto& r : switches_) setChecked(r.box, c.*r.field);
    }
  }

private:
  QLineEdit* field(QVBoxLayout* v, const QString& label, int limit, const QString& name) {
    v->addWidget(new QLabel(label, this));
    // Refuses further typing; no counter.
    return floatingEdit<QLineEdit>(ref_, this, v, label, name, false,
                                   [limit](QLineEdit* e) { e->setMaxLength(limit); });
  }

  // Each value not given is the design's.
  void save(const QString* business, const QString* phone, const QString* address, const QString* alignment) {
    // Pointers tell "not given" from "empty": clearing the phone passes a pointer to an empty
    // string, which is stored, while null keeps the old phone. The alignment is applied for an
    // invoice design and ignored for a closing.
    PrintDesign next = design_;
    std::visit(
        [&](auto& d) {
          if (business) d.businessName = *business;
          if (phone) d.phone = *phone;
          if (address) d.address = *address;
        },
        next);
    if (auto* b = std::get_if<BillingPreviewModel>(&next); b && alignment) b->alignment = *alignment;
    // The panel's copy is updated before the callback, so a further edit, or a setDesign made from
    // inside the callback, already finds the new values.
    design_ = next;
    change_(next);
  }

  // Kept because each of the three text fields needs a Ref of its own for its floating field.
  Ref ref_;
  PrintDesign design_;
  QLineEdit* business_;
  QLineEdit* phone_;
  QLineEdit* address_;
  // Filled for an invoice design and empty for a closing; switches_ is the reverse.
  std::vector<QToolButton*> alignButtons_;
  std::vector<SwitchRow<ClosingPreviewModel>> switches_;
};

// A panel of switches only (detail and totals).
class SwitchPanel : public PrintingPanel {
public:
  // `totals` picks the totals panel, false the detail panel. Together with the kind of design that
  // gives four different lists, and just one of billing_ and closing_ is filled.
  SwitchPanel(const PrintDesign& design, Change change, bool totals)
      : PrintingPanel(std::move(change)), design_(design) {
    auto* v = new QVBoxLayout(this);
    if (std::holds_alternative<BillingPreviewModel>(design)) {
      if (!totals) {
        billing_ = {{QStringLiteral("Mostrar encabezados de columnas"), {}, &BillingPreviewModel::showColumnHeaders},
                    {QStringLiteral("Mostrar cantidad de productos"), {}, &BillingPreviewModel::showQuantity},
                    {QStringLiteral("Mostrar precio unitario"), {}, &BillingPreviewModel::showUnitPrice}};
        for (auto& r : billing_) r.box = optionRow(v, this, r.label);
      } else {
        billing_ = {{QStringLiteral("Mostrar subtotal"), {}, &BillingPreviewModel::showSubtotal}};
        billing_[0].box = optionRow(v, this, billing_[0].label);
        // Not available yet: always unchecked and disabled; showIva keeps its value.
        QCheckBox* iva = optionRow(v, this, QStringLiteral("Mostrar IVA (Próximamente)"),
                                   QStringLiteral("Disponible en una actualización futura."));
        iva->setObjectName(QStringLiteral("ivaRow"));
        iva->setChecked(false);
        iva->setEnabled(false);
        billing_.push_back({QStringLiteral("Mostrar descuentos"), {}, &BillingPreviewModel::showDiscount});
        billing_.back().box = optionRow(v, this, billing_.back().label);
      }
      wireSwitches<BillingPreviewModel>(
          billing_, [this] { return std::get<BillingPreviewModel>(design_); }, change_);
    } else {
      // The rows are taken by value, given their boxes and then copied into closing_. Wiring waits
      // until the last group is in, so that each row is connected once.
      auto group = [&](const QString& heading, std::vector<SwitchRow<ClosingPreviewModel>> rows) {
        v->addWidget(smallHeading(heading, this));
        for (auto& r : rows) {
          r.box = optionRow(v, this, r.label, r.subtitle);
          closing_.push_back(r);
        }
      };
      if (!totals) {
        group(QStringLiteral("RESUMEN FINANCIERO"),
              {{QStringLiteral("Mostrar total de ventas"), {}, &ClosingPreviewModel::showTotalSales},
               {QStringLiteral("Mostrar monto de apertura"), {}, &ClosingPreviewModel::showOpeningAmount},
               {QStringLiteral("Mostrar total de ingresos (entradas)"), {}, &ClosingPreviewModel::showAdditions},
               {QStringLiteral("Mostrar total de retiros (salidas)"), {}, &ClosingPreviewModel::showWithdrawals}});
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        v->addWidget(line);
        group(QStringLiteral("BALANCE Y DESGLOSE"),
              {{QStringLiteral("Mostrar total reportado por usuario"), {}, &ClosingPreviewModel::showTotalReported},
               {QStringLiteral("Mostrar diferencia (Sobrante/Faltante)"), {}, &ClosingPreviewModel::showDifference},
               {QStringLiteral("Mostrar desglose por métodos de pago"),
                QStringLiteral("Tabla detallada de efectivo, tarjeta, etc."),
                &ClosingPreviewModel::showPaymentMethodsDetail}});
      } else {
        group(QStringLiteral("DETALLE DE MOVIMIENTOS"),
              {{QStringLiteral("Mostrar tabla detallada"),
                QStringLiteral("Lista individual de cada ingreso y retiro de caja."),
                &ClosingPreviewModel::showMovementsDetail}});
      }
      wireSwitches<ClosingPreviewModel>(
          closing_, [this] { return std::get<ClosingPreviewModel>(design_); }, change_);
    }
    setDesign(design);
  }

  // Only the list that fits the design's kind is updated, with signals blocked, so showing a
  // design does not report a change.
  void setDesign(const PrintDesign& design) override {
    design_ = design;
    if (const auto* b = std::get_if<BillingPreviewModel>(&design))
      for (auto& r : billing_) setChecked(r.box, b->*r.field);
    if (const auto* c = std::get_if<ClosingPreviewModel>(&design))
      for (auto& r : closing_) setChecked(r.box, c->*r.field);
  }

private:
  PrintDesign design_;
  std::vector<SwitchRow<BillingPreviewModel>> billing_;
  std::vector<SwitchRow<ClosingPreviewModel>> closing_;
};

// Edits the invoice's footer message, or offers a scratch text for a closing. The scratch text
// passes through the same typed() but ends there and does not reach change_.
class FooterPanel : public PrintingPanel {
public:
  FooterPanel(Ref ref, const PrintDesign& design, Change change) : PrintingPanel(std::move(change)), design_(design) {
    const bool billing = std::holds_alternative<BillingPreviewModel>(design);
    auto* v = new QVBoxLayout(this);
    v->addWidget(smallHeading(
        billing ? QStringLiteral("MENSAJE DEL PIE") : QStringLiteral("OBSERVACIONES (PREVISUALIZACIÓN)"), this));
    const QString hint = billing ? QStringLiteral("Ej: ¡Gracias por su preferencia!")
                                 : QStringLiteral("Escribe aquí para probar el diseño...");
    edit_ = floatingEdit<QPlainTextEdit>(std::move(ref), this, v,
                                         billing ? QStringLiteral("Mensaje del pie") : QStringLiteral("Observaciones"),
                                         QStringLiteral("footer"), true, [hint](QPlainTextEdit* e) {
                                           e->setPlaceholderText(hint);
                                           // Room for three lines of the current font plus 16 px:
                                           // a line spacing of 17 gives 67.
                                           e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 16);
                                         });
    // Filled before typed() is connected, so loading the stored message is not taken for an edit.
    // A closing starts empty and shows the placeholder.
    if (billing) edit_->setPlainText(std::get<BillingPreviewModel>(design).footerMessage);
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(iconLabel(billing ? AppIcon::info : AppIcon::visibility, QColor(0x75, 0x75, 0x75), 16, this));
    auto* note = new QLabel(billing ? QStringLiteral("Este mensaje aparecerá al final de la factura.")
                                    : QStringLiteral("Este texto es solo para probar el diseño, no se guarda."),
                            this);
    note->setObjectName(QStringLiteral("footerNote"));
    QFont nf = note->font();
    nf.setItalic(true);
    note->setFont(nf);
    note->setStyleSheet(QStringLiteral("color: #757575;"));
    note->setWordWrap(true);
    noteRow->addWidget(note, 1);
    v->addLayout(noteRow);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { typed(); });
  }

  void setDesign(const PrintDesign& design) override {
    design_ = design;
    const auto* b = std::get_if<BillingPreviewModel>(&design);
    // A closing design leaves the editor alone, so the trial text survives changes made in other
    // panels. For an invoice the comparison keeps the cursor in place while the user types.
    if (b && edit_->toPlainText() != b->footerMessage) {
      const QSignalBlocker block(edit_);
      edit_->setPlainText(b->footerMessage);
      edit_->moveCursor(QTextCursor::End);
    }
  }

private:
  void typed() {
    QString text = edit_->toPlainText();
    if (text.size() > print_design::kFooterLimit) {
      // Refuses the character that passes the limit.
      const QSignalBlocker block(edit_);
      // The text is cut from the end and the cursor goes there, also when the extra character was
      // typed in the middle. Signals are blocked because setPlainText would otherwise call typed()
      // again.
      text = text.left(print_design::kFooterLimit);
      edit_->setPlainText(text);
      edit_->moveCursor(QTextCursor::End);
    }
    auto* b = std::get_if<BillingPreviewModel>(&design_);
    if (!b) return;  // the closing observations are never stored
    // Typing past a full message cuts it back to what is already stored, so nothing is handed on.
    if (b->footerMessage == text) return;
    b->footerMessage = text;
    change_(design_);
  }

  PrintDesign design_;
  QPlainTextEdit* edit_;
};

}  // namespace

// The callback is moved into the panel, which calls it for each change; the caller gets a panel
// without a parent and has to place it in a widget tree.
PrintingPanel* makePrintingHeaderPanel(Ref r, const PrintDesign& d, PrintingPanel::Change c) {
  return new HeaderPanel(std::move(r), d, std::move(c));
}
// A panel of switches has no text field to float, so the Ref is unused; the parameter keeps the
// four factories callable in the same way.
PrintingPanel* makePrintingDetailPanel(Ref, const PrintDesign& d, PrintingPanel::Change c) {
  return new SwitchPanel(d, std::move(c), false);
}
PrintingPanel* makePrintingTotalPanel(Ref, const PrintDesign& d, PrintingPanel::Change c) {
  return new SwitchPanel(d, std::move(c), true);
}
PrintingPanel* makePrintingFooterPanel(Ref r, const PrintDesign& d, PrintingPanel::Change c) {
  return new FooterPanel(std::move(r), d, std::move(c));
}
