#pragma once
// Amounts per payment-method name, in insertion order (the expected totals of
// a shift and the counted amounts of its close).

#include <QString>
#include <utility>
#include <vector>

class AmountsByMethod {
public:
  using Entry = std::pair<QString, double>;

  AmountsByMethod() = default;
  AmountsByMethod(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) set(e.first, e.second);
  }

  // Replaces the amount of an existing name in place; a new name goes last.
  void set(const QString& name, double amount) {
    if (double* v = find(name))
      *v = amount;
    else
      entries_.emplace_back(name, amount);
  }
  // Adds to the name's amount; a new name starts at 0.0 and goes last.
  void add(const QString& name, double amount) {
    if (double* v = find(name))
      *v += amount;
    else
      entries_.emplace_back(name, amount);
  }
  bool contains(const QString& name) const { return find(name) != nullptr; }
  // 0.0 for a name not held.
  double value(const QString& name, double fallback = 0.0) const {
    const double* v = find(name);
    return v ? *v : fallback;
  }
  template <class Pred>
  void removeIf(Pred pred) {
    std::erase_if(entries_, [&](const Entry& e) { return pred(e.first, e.second); });
  }

  const std::vector<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }
  int size() const { return int(entries_.size()); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // "{Efectivo: 100.0, Tarjeta: 5.5}"
  QString toString() const;

  friend bool operator==(const AmountsByMethod&, const AmountsByMethod&) = default;

private:
  double* find(const QString& name) {
    for (Entry& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  const double* find(const QString& name) const { return const_cast<AmountsByMethod*>(this)->find(name); }
  std::vector<Entry> entries_;
};
