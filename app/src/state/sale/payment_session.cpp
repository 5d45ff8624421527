/*
 * Drives the payment dialog: it tracks the selected method, the typed amount and the partial
 * entries, and ends in a PaymentDialogResult. Typed text is parsed and, for a method that gives no
 * change, capped before it becomes the current amount; handlePaymentAction then stores it as a
 * part or confirms the sale. Comparisons and sums are done in whole cents, while entries hold
 * doubles. Confirming starts a chain of timers whose last step emits finished, and from then on a
 * cancel or a second payment is refused.
 */
#include "state/sale/payment_session.h"

#include "base/format/number_format.h"
#include "base/format/printed_amount.h"
#include "domain/sale/payment_method_kind.h"

#include <algorithm>

const QString PaymentSession::kCreditChoiceName = QStringLiteral("Venta a Crédito");
const QString PaymentSession::kCreditRestName = QStringLiteral("Crédito / Cuenta por Cobrar");
const QString PaymentSession::kAdjustNote = QStringLiteral("Monto ajustado: Este método no da cambio");

namespace {

// An amount that roundToCents cannot convert counts as 0.
std::int64_t centsOfAmount(double amount) { return roundToCents(amount).value_or(0); }

PaymentEntry makeEntry(qint64 methodId, const QString& name, double amount, double received, double change) {
  return PaymentEntry{methodId, name, amount, received, change};
}

// Lowercasing keeps the accent, so both spellings are tested: "CREDITO" and "Crédito" are both
// left out. Credit is offered through its own choice instead.
bool offeredName(const QString& name) {
  const QString lower = name.toLower();
  return !lower.contains(QStringLiteral("credito")) && !lower.contains(QStringLiteral("crédito"));
}

}  // namespace

// The whole total is proposed as the first amount: 25.5 becomes 2550 cents and the text "25.50".
// No method is selected yet, so handlePaymentAction answers none until one is.
PaymentSession::PaymentSession(double total, bool creditSalesAllowed, bool printReceipt, QObject* parent)
    : QObject(parent),
      totalCents_(roundToCents(total).value_or(0)),
      creditAllowed_(creditSalesAllowed),
      printReceipt_(printReceipt),
      currentPaid_(total),
      amountText_(amountToText(total)) {}

QString PaymentSession::amountToText(double amount) { return QString::number(amount, 'f', 2); }

void PaymentSession::setMethods(QList<PaymentMethodModel> methods) {
  methods_ = std::move(methods);
  emit changed();
}

QList<PaymentMethodModel> PaymentSession::visibleMethods() const {
  QList<PaymentMethodModel> out;
  for (const PaymentMethodModel& m : methods_)
    if (offeredName(m.name)) out.append(m);
  return out;
}

// The credit choice comes last and carries kCreditRestMethodId in place of a stored method's id.
QList<PaymentChoice> PaymentSession::choices() const {
  QList<PaymentChoice> out;
  for (const PaymentMethodModel& m : visibleMethods()) out.append(PaymentChoice{m.id, m.name, false});
  if (creditAllowed_) out.append(PaymentChoice{kCreditRestMethodId, kCreditChoiceName, true});
  return out;
}

// Prefers the first visible method whose name matches, then the first visible one, and gives none
// when no method is visible.
std::optional<PaymentChoice> PaymentSession::defaultAdvanceMethod() const {
  const QList<PaymentMethodModel> visible = visibleMethods();
  for (const PaymentMethodModel& m : visible)
    if (nameAnswers(m.name, MethodNameMatch::within, downPaymentDefault)) return PaymentChoice{m.id, m.name, false};
  if (visible.isEmpty()) return std::nullopt;
  return PaymentChoice{visible.first().id, visible.first().name, false};
}

// Searches hidden methods as well. The pointer leads into methods_ and must not be kept across
// setMethods.
const PaymentMethodModel* PaymentSession::methodById(qint64 id) const {
  for (const PaymentMethodModel& m : methods_)
    if (m.id == id) return &m;
  return nullptr;
}

int PaymentSession::indexOfEntry(qint64 methodId) const {
  for (int i = 0; i < payments_.size(); ++i)
    if (payments_[i].methodId == methodId) return i;
  return -1;
}

// What the selected method may still cover: the total less the entries of the other methods. Its
// own entry is left out because a new amount would replace it. With a total of 10000 cents, 3000
// on another method and 2000 on the selected one, the result is 10000 - (5000 - 2000) = 7000. It
// does not go below 0.
std::int64_t PaymentSession::remainingCents() const {
  std::int64_t sum = 0;
  for (const PaymentEntry& p : payments_) sum += centsOfAmount(p.amount);
  std::int64_t own = 0;
  if (selectedId_) {
    const int i = indexOfEntry(*selectedId_);
    if (i >= 0) own = centsOfAmount(payments_[i].amount);
  }
  return std::max<std::int64_t>(0, totalCents_ - (sum - own));
}

std::int64_t PaymentSession::currentPaidCents() const { return roundToCents(currentPaid_).value_or(0); }

double PaymentSession::paidWith(qint64 methodId) const {
  std::int64_t cents = 0;
  for (const PaymentEntry& p : payments_)
    if (p.methodId == methodId) cents += centsOfAmount(p.amount);
  return centsToDouble(cents);
}

// Does nothing once a method is selected, so a repeated call cannot override the cashier's choice.
// True means that this call made the selection.
bool PaymentSession::chooseFirst() {
  if (selectedId_) return false;
  const QList<PaymentMethodModel> visible = visibleMethods();
  if (visible.isEmpty()) return false;
  auto it = std::find_if(visible.begin(), visible.end(), [](const PaymentMethodModel& m) {
    return nameAnswers(m.name, MethodNameMatch::anyCase, counterFirstChoice);
  });
  const PaymentMethodModel& first = it != visible.end() ? *it : visible.first();
  selectMethod(first.id, first.name, false);
  return true;
}

// Replays signed steps one at a time, so -3 moves back three times, without storing parts on the
// way. The typed text comes last because each selection overwrites the amount; an empty one leaves
// the selected method's own amount.
void PaymentSession::takeOver(int moves, const QString& typed) {
  for (; moves != 0; moves += moves > 0 ? -1 : 1) moveSelection(moves > 0 ? 1 : -1, /*keepPart=*/false);
  if (typed.isEmpty()) return;
  setAmountTextInternal(typed);
  readAmountText();
}

// For text the session sets itself: it is readable by construction and is not parsed, so callers
// set currentPaid_ themselves.
void PaymentSession::setAmountTextInternal(const QString& text) {
  amountText_ = text;
  unreadable_ = false;
  emit amountTextSet();
}

void PaymentSession::setAmountText(const QString& text) {
  // The early return also keeps the adjust note visible: after a cap to "50.00" the field may send
  // "50.00" back, and reading it again would clear the note.
  if (text == amountText_) return;  // the session's own text coming back from the field
  amountText_ = text;
  readAmountText();
}

void PaymentSession::readAmountText() {
  // Blank text is a valid 0. Unparsable text also counts as 0 but sets unreadable_, which blocks
  // handlePaymentAction.
  const std::optional<double> amount =
      amountText_.trimmed().isEmpty() ? std::optional<double>(0.0) : parsePrintedAmount(amountText_);
  unreadable_ = !amount;
  updateAmount(amount.value_or(0.0));
}

void PaymentSession::clearAdjustNote() {
  if (!adjustNote_) return;
  adjustNote_.reset();
  noteTimer_.cancel();
}

void PaymentSession::showAdjustNote() {
  // The earlier timer is cancelled first, or it would remove the new note too soon.
  noteTimer_.cancel();
  adjustNote_ = kAdjustNote;
  noteTimer_ = TimeSource::current().singleShot(kAdjustNoteMs, this, [this] {
    adjustNote_.reset();
    emit changed();
  });
}

void PaymentSession::updateAmount(double amount) {
  if (!isCreditSelected()) {
    const PaymentMethodModel* method = selectedId_ ? methodById(*selectedId_) : nullptr;
    if (!method && !methods_.isEmpty()) method = &methods_.first();
    clearAdjustNote();
    const std::int64_t remaining = remainingCents();
    // A method without change cannot take more than is owed: with 5000 cents remaining, a typed 80
    // becomes 50.00 and the note appears. Under the credit choice this cap is skipped.
    if (method && !method->acceptsChange && roundToCents(amount).value_or(0) > remaining) {
      amount = centsToDouble(remaining);
      setAmountTextInternal(amountToText(amount));
      showAdjustNote();
    }
  }
  currentPaid_ = amount;
  emit changed();
}

void PaymentSession::selectMethod(qint64 id, const QString& name, bool isCredit) {
  // Must be set before the remaining amount is asked for, since remainingCents leaves out the
  // selected method's entry. An existing entry brings back its amount, credit starts at 0, and
  // another method proposes the rest.
  selectedId_ = id;
  selectedName_ = name;
  clearAdjustNote();
  const int i = indexOfEntry(id);
  if (i >= 0) {
    currentPaid_ = payments_[i].amount;
  } else if (isCredit) {
    currentPaid_ = 0.0;
  } else {
    currentPaid_ = remainingAmount();
  }
  setAmountTextInternal(amountToText(currentPaid_));
  emit focusRequested();
  emit changed();
}

void PaymentSession::handleNavigation(int direction) { moveSelection(direction, true); }

void PaymentSession::moveSelection(int direction, bool keepPart) {
  if (!selectedId_) return;
  // A part typed for a method is kept as its entry before moving; under the
  // credit choice nothing is stored (its rest is never a payment).
  if (keepPart && !isCreditSelected()) {
    const std::int64_t paid = currentPaidCents();
    // Just a real part is stored, above 0 and below the rest. With 10000 cents remaining and 30
    // typed, an entry of 3000 is kept and a next method without an entry finds 7000 left.
    if (paid > 0 && paid < remainingCents()) addOrUpdatePayment(centsToDouble(paid));
  }
  const QList<PaymentChoice> list = choices();
  int position = -1;
  for (int i = 0; i < list.size(); ++i)
    if (list[i].id == *selectedId_) position = i;
  if (list.isEmpty()) return;
  // The selection stops at both ends and does not wrap. If the selected id is no longer among the
  // choices, position is -1 and a single step either way lands on the first choice.
  const int next = std::clamp(position + direction, 0, int(list.size()) - 1);
  if (next == position) return;
  selectMethod(list[next].id, list[next].name, list[next].isCredit);
}

void PaymentSession::addOrUpdatePayment(double amount) {
  if (!selectedId_) return;
  const PaymentEntry entry = makeEntry(*selectedId_, selectedName_, amount, amount, 0.0);
  // A method has at most one entry in payments_; a new amount replaces the old one in its place
  // and is not added to it.
  const int i = indexOfEntry(*selectedId_);
  if (i >= 0)
    payments_[i] = entry;
  else
    payments_.append(entry);
  emit changed();
}

void PaymentSession::removePayment(qint64 methodId) {
  // Runs backwards so that removals do not shift the indexes still to be visited.
  for (int i = int(payments_.size()) - 1; i >= 0; --i)
    if (payments_[i].methodId == methodId) payments_.removeAt(i);
  currentPaid_ = remainingAmount();
  setAmountTextInternal(amountToText(currentPaid_));
  clearAdjustNote();
  emit focusRequested();
  emit changed();
}

void PaymentSession::setPrintReceipt(bool on) {
  printReceipt_ = on;
  emit focusRequested();
  emit changed();
}

PaymentSession::Outcome PaymentSession::handlePaymentAction(std::optional<qint64> customerId,
                                                            std::optional<qint64> advanceMethodId,
                                                            std::optional<QString> advanceMethodName) {
  if (processing_ || !selectedId_ || unreadable_) return Outcome::none;
  // A customer must be given exactly when credit is selected; either mismatch is refused before
  // any state changes.
  if (isCreditSelected() != customerId.has_value()) return Outcome::none;
  const std::int64_t paid = currentPaidCents();
  const std::int64_t remaining = remainingCents();
  if (!customerId) {
    if (paid <= 0) return Outcome::none;
    // Less than the rest is stored as a part and the dialog goes on, with the same method still
    // selected.
    if (paid < remaining) {
      addOrUpdatePayment(centsToDouble(paid));
      emit focusRequested();
      return Outcome::partialAdded;
    }
    QList<PaymentEntry> entries = payments_;
    const std::int64_t change = paid - remaining;
    // The entry's amount is what was owed, not what was handed over: with 7000 cents remaining and
    // 100.00 paid, amount is 70.00, received 100.00 and change 30.00.
    const PaymentEntry entry =
        makeEntry(*selectedId_, selectedName_, centsToDouble(remaining), currentPaid_, centsToDouble(change));
    const int i = indexOfEntry(*selectedId_);
    if (i >= 0)
      entries[i] = entry;
    else
      entries.append(entry);
    confirm(entries, centsToDouble(change), std::nullopt);
    return Outcome::confirmed;
  }
  // Credit: the partial entries stay payments; the down payment covers at
  // most what is owed (the excess is change); the rest is the debt.
  QList<PaymentEntry> entries = payments_;
  const qint64 advanceId = advanceMethodId.value_or(1);
  const QString advanceName = advanceMethodName.value_or(kCashMethodName);
  const std::int64_t down = std::max<std::int64_t>(0, paid);
  std::int64_t change = 0;
  if (down > 0 && remaining > 0) {
    const std::int64_t covered = std::min(down, remaining);
    change = down - covered;
    // Appended and not merged, so a part already stored for the same method stays a separate
    // entry. With 10000 cents remaining, 30.00 down covers 3000 and leaves 7000 as debt; 120.00
    // down covers 10000, gives 20.00 change and leaves no credit line.
    entries.append(makeEntry(advanceId, advanceName, centsToDouble(covered),
                             change > 0 ? currentPaid_ : centsToDouble(down), centsToDouble(change)));
  }
  const std::int64_t rest = remaining - std::min(down, remaining);
  if (rest > 0)
    entries.append(makeEntry(kCreditRestMethodId, kCreditRestName, centsToDouble(rest), centsToDouble(rest), 0.0));
  confirm(entries, centsToDouble(change), customerId);
  return Outcome::confirmed;
}

void PaymentSession::confirm(const QList<PaymentEntry>& entries, double totalChange, std::optional<qint64> customerId) {
  // Set before anything is emitted, so a listener that calls handlePaymentAction or cancel in
  // response is refused.
  processing_ = true;
  clearAdjustNote();
  // The result is fixed at this moment; a later setPrintReceipt no longer affects it.
  result_ = PaymentDialogResult{true, entries, totalChange, printReceipt_, customerId};
  emit changed();
  // Each timer starts the next, so processing, success and fading follow in order, and finished is
  // emitted after the three delays together.
  TimeSource::current().singleShot(kProcessingMs, this, [this] {
    success_ = true;
    emit changed();
    TimeSource::current().singleShot(kSuccessMs, this, [this] {
      fading_ = true;
      emit changed();
      TimeSource::current().singleShot(kFadeMs, this, [this] { emit finished(result_); });
    });
  });
}

// Emits a default result at once, without the timers. It returns false once a confirmation has
// started, because that chain will emit finished itself.
bool PaymentSession::cancel() {
  if (processing_ || success_) return false;
  emit finished(PaymentDialogResult{});
  return true;
}

#include "moc_payment_session.cpp"
