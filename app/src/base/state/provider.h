#pragma once
// Provider declarations: global, named, immutable descriptions of an item of
// shared state and how to build it. The values live in a ProviderContainer.
//
//   const Provider<CartNotifier> cartProvider("cartProvider",
//       [](Ref& ref) { return std::make_unique<CartNotifier>(ref); });
//   const ProviderFamily<InvoiceItemNotifier, int> invoiceItemProvider("invoiceItemProvider",
//       [](Ref& ref, int id) { return std::make_unique<InvoiceItemNotifier>(ref, id); });
//   const AutoDisposeProvider<QString> greetingProvider("greetingProvider",
//       [](Ref&) { return QStringLiteral("hola"); });
//
// A factory returns either a std::unique_ptr<T> (required for QObjects) or a T
// by value. Auto-dispose providers are kept only while someone listens to them
// (a listener or a provider that watches them); the others live as long as the
// container.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

class NotifierBase;
class Ref;
class ProviderFamilyBase;

namespace state_detail {

class ContainerCore;

// A created value and what the container needs to know about it.
struct Instance {
  void* value = nullptr;
  void (*destroy)(void*) = nullptr;
  QObject* object = nullptr;         // the value as a QObject, when it is one
  NotifierBase* notifier = nullptr;  // the value as a notifier, when it announces changes
};

template <class T>
Instance makeInstance(std::unique_ptr<T> value);

template <class>
struct IsUniquePtr : std::false_type {};
template <class U, class D>
struct IsUniquePtr<std::unique_ptr<U, D>> : std::true_type {};

// Turns a factory result (unique_ptr<U> with U a T, or a T by value) into unique_ptr<T>.
template <class T, class R>
std::unique_ptr<T> toOwned(R&& result) {
  if constexpr (IsUniquePtr<std::decay_t<R>>::value) {
    return std::unique_ptr<T>(std::forward<R>(result).release());
  } else {
    return std::make_unique<T>(std::forward<R>(result));
  }
}

template <class Arg>
QString argumentText(const Arg& arg) {
  if constexpr (std::is_arithmetic_v<Arg>) {
    return QString::number(arg);
  } else if constexpr (std::is_convertible_v<const Arg&, QString>) {
    return QString(arg);
  } else {
    return QStringLiteral("…");
  }
}

}  // namespace state_detail

// Replaces how one provider (or every member of a family) is built in one
// container; tests use it to put fakes in place.
struct ProviderOverride {
  const void* target = nullptr;  // a ProviderBase or a ProviderFamilyBase
  std::function<state_detail::Instance(Ref&, const class ProviderBase&)> create;
};

// Identity of a provider. The container keys its values by the address of the
// declaration, so declarations must outlive every container (they are globals).
class ProviderBase {
public:
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  virtual ~ProviderBase() = default;

  const QString& name() const { return name_; }
  bool isAutoDispose() const { return autoDispose_; }
  const ProviderFamilyBase* family() const { return family_; }

protected:
  ProviderBase(QString name, bool autoDispose, const ProviderFamilyBase* family = nullptr)
      : name_(std::move(name)), autoDispose_(autoDispose), family_(family) {}

private:
  friend class state_detail::ContainerCore;
  virtual state_detail::Instance create(Ref& ref) const = 0;

  QString name_;
  bool autoDispose_;
  const ProviderFamilyBase* family_;
};

// A provider of values of type T: what `read`, `watch` and `listen` take.
template <class T>
class ProviderKey : public ProviderBase {
public:
  using Value = T;
  using Factory = std::function<std::unique_ptr<T>(Ref&)>;

  // This provider built by `factory` instead, in the container given the override.
  template <class F>
  ProviderOverride overrideWith(F factory) const {
    return ProviderOverride{this, [factory](Ref& ref, const ProviderBase&) {
                              return state_detail::makeInstance<T>(state_detail::toOwned<T>(factory(ref)));
                            }};
  }

protected:
  ProviderKey(QString name, bool autoDispose, Factory factory, const ProviderFamilyBase* family = nullptr)
      : ProviderBase(std::move(name), autoDispose, family), factory_(std::move(factory)) {}

  template <class F>
  static Factory wrap(F factory) {
    return [factory = std::move(factory)](Ref& ref) -> std::unique_ptr<T> {
      return state_detail::toOwned<T>(factory(ref));
    };
  }

private:
  state_detail::Instance create(Ref& ref) const override { return state_detail::makeInstance<T>(factory_(ref)); }

  Factory factory_;
};

template <class T>
class Provider : public ProviderKey<T> {
public:
  template <class F>
  Provider(QString name, F factory)
      : ProviderKey<T>(std::move(name), false, ProviderKey<T>::wrap(std::move(factory))) {}
};

template <class T>
class AutoDisposeProvider : public ProviderKey<T> {
public:
  template <class F>
  AutoDisposeProvider(QString name, F factory)
      : ProviderKey<T>(std::move(name), true, ProviderKey<T>::wrap(std::move(factory))) {}
};

// Identity of a family, for invalidating all of its members or overriding them.
class ProviderFamilyBase {
public:
  ProviderFamilyBase(const ProviderFamilyBase&) = delete;
  ProviderFamilyBase& operator=(const ProviderFamilyBase&) = delete;
  virtual ~ProviderFamilyBase() = default;
  const QString& name() const { return name_; }

protected:
  explicit ProviderFamilyBase(QString name) : name_(std::move(name)) {}

private:
  QString name_;
};

// One provider per argument: `invoiceItemProvider(42)` is a provider of its own,
// created on first use and kept by the family (one small object per argument).
// Arg must be copyable and ordered by operator<.
template <class T, class Arg>
class ProviderFamily : public ProviderFamilyBase {
public:
  using Factory = std::function<std::unique_ptr<T>(Ref&, const Arg&)>;

  class Member : public ProviderKey<T> {
  public:
    Member(const ProviderFamily& family, Arg arg)
        : ProviderKey<T>(
              family.name() + QLatin1Char('(') + state_detail::argumentText(arg) + QLatin1Char(')'),
              family.autoDispose_, [factory = family.factory_, arg](Ref& ref) { return factory(ref, arg); }, &family),
          arg_(std::move(arg)) {}
    const Arg& arg() const { return arg_; }

  private:
    Arg arg_;
  };

  template <class F>
  ProviderFamily(QString name, F factory) : ProviderFamily(std::move(name), false, std::move(factory)) {}

  const ProviderKey<T>& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it == members_.end()) it = members_.emplace(arg, std::make_unique<Member>(*this, arg)).first;
    return *it->second;
  }

  // Every member built by `factory(ref, arg)` instead, in the container given the override.
  template <class F>
  ProviderOverride overrideWith(F factory) const {
    return ProviderOverride{this, [factory](Ref& ref, const ProviderBase& member) {
                              const Arg& arg = static_cast<const Member&>(member).arg();
                              return state_detail::makeInstance<T>(state_detail::toOwned<T>(factory(ref, arg)));
                            }};
  }

protected:
  template <class F>
  ProviderFamily(QString name, bool autoDispose, F factory)
      : ProviderFamilyBase(std::move(name)),
        autoDispose_(autoDispose),
        factory_([factory = std::move(factory)](Ref& ref, const Arg& arg) -> std::unique_ptr<T> {
          return state_detail::toOwned<T>(factory(ref, arg));
        }) {}

private:
  bool autoDispose_;
  Factory factory_;
  mutable std::map<Arg, std::unique_ptr<Member>> members_;
};

template <class T, class Arg>
class AutoDisposeProviderFamily : public ProviderFamily<T, Arg> {
public:
  template <class F>
  AutoDisposeProviderFamily(QString name, F factory)
      : ProviderFamily<T, Arg>(std::move(name), true, std::move(factory)) {}
};

#include "base/state/notifier.h"

namespace state_detail {
template <class T>
Instance makeInstance(std::unique_ptr<T> value) {
  Instance instance;
  T* raw = value.release();
  instance.value = raw;
  instance.destroy = [](void* p) { delete static_cast<T*>(p); };
  if constexpr (std::is_base_of_v<QObject, T>) instance.object = raw;
  if constexpr (std::is_base_of_v<NotifierBase, T>) instance.notifier = raw;
  return instance;
}
}  // namespace state_detail
