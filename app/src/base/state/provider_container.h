#pragma once
// The container that holds the values of the providers: each is created on
// its first read and kept for the process (an auto-dispose one while someone
// listens); invalidate() drops it to be built again on the next read.
//
//   ProviderContainer container;                       // one per process; tests make their own
//   Ref ref = container.ref();
//   CartNotifier& cart = ref.read(cartProvider);       // created on first read
//   auto sub = ref.listen(cartProvider, [](CartNotifier& c) { ... });   // every change
//   ref.invalidate(currentClosureProvider);            // dropped; rebuilt on next read
//
// Inside a factory, `ref.watch(other)` reads `other` and rebuilds this provider
// whenever `other` changes (a notifier's changed(), or `other` being rebuilt).
// A rebuild replaces the value: keep the Ref, not the value, across events.
//
// Values are dropped when invalidated, when an auto-dispose provider has no
// listener and no watcher left (checked on the next turn of the event loop), and
// when the container ends (dependents before what they depend on, newest first).
// A dropped QObject is deleted with deleteLater(), so a notifier can safely drop
// itself from inside its own signal; the container's end deletes at once.
// Everything runs on the UI thread.

#include "base/state/provider.h"

#include <functional>
#include <memory>
#include <vector>

class ProviderContainer;
namespace state_detail {
class ContainerCore;
}

// Keeps a listener registered; closing it (or destroying it) removes the listener.
class ProviderSubscription {
public:
  ProviderSubscription() = default;
  ProviderSubscription(ProviderSubscription&& other) noexcept;
  ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
  ProviderSubscription(const ProviderSubscription&) = delete;
  ProviderSubscription& operator=(const ProviderSubscription&) = delete;
  ~ProviderSubscription() { close(); }

  void close();
  bool isActive() const { return id_ != 0 && !core_.expired(); }

private:
  friend class state_detail::ContainerCore;
  ProviderSubscription(std::weak_ptr<state_detail::ContainerCore> core, const ProviderBase* provider, quint64 id)
      : core_(std::move(core)), provider_(provider), id_(id) {}

  std::weak_ptr<state_detail::ContainerCore> core_;
  const ProviderBase* provider_ = nullptr;
  quint64 id_ = 0;
};

namespace state_detail {

// The untyped machinery behind ProviderContainer and Ref.
class ContainerCore : public std::enable_shared_from_this<ContainerCore> {
public:
  explicit ContainerCore(ProviderContainer* owner, std::vector<ProviderOverride> overrides);
  ~ContainerCore();

  void* read(const ProviderBase& provider);
  void* watch(const ProviderBase& provider, const ProviderBase* owner, quint64 generation);
  ProviderSubscription listen(const ProviderBase& provider, std::function<void(void*)> onChange, bool fireImmediately);
  void invalidate(const ProviderBase& provider);
  void invalidateFamily(const ProviderFamilyBase& family);
  bool exists(const ProviderBase& provider) const;
  void onDispose(const ProviderBase* owner, quint64 generation, std::function<void()> callback);
  void scheduleSweep();
  void disposeUnused();
  void disposeAll();
  void removeListener(const ProviderBase* provider, quint64 id);
  ProviderContainer* owner() const { return owner_; }

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  ProviderContainer* owner_;
};

}  // namespace state_detail

// A handle on the container, handed to factories, screens and services. Cheap to
// copy; valid as long as the container. The Ref a factory receives also knows
// which provider is being built, for `watch` and `onDispose`.
class Ref {
public:
  Ref() = default;

  template <class T>
  T& read(const ProviderKey<T>& provider) const {
    return *static_cast<T*>(core().read(provider));
  }

  // Like read; inside a factory it also rebuilds the provider being built
  // whenever `provider` changes.
  template <class T>
  T& watch(const ProviderKey<T>& provider) const {
    return *static_cast<T*>(core().watch(provider, owner_, generation_));
  }

  // Calls `onChange` with the current value after each change of `provider`
  // (and after it was rebuilt), until the subscription is closed.
  template <class T>
  [[nodiscard]] ProviderSubscription listen(const ProviderKey<T>& provider, std::function<void(T&)> onChange,
                                            bool fireImmediately = false) const {
    return core().listen(
        provider, [onChange = std::move(onChange)](void* value) { onChange(*static_cast<T*>(value)); },
        fireImmediately);
  }

  void invalidate(const ProviderBase& provider) const { core().invalidate(provider); }
  void invalidate(const ProviderFamilyBase& family) const { core().invalidateFamily(family); }
  // Drops the provider this Ref was handed to when it was built.
  void invalidateSelf() const {
    if (owner_) core().invalidate(*owner_);
  }
  bool exists(const ProviderBase& provider) const { return core().exists(provider); }

  // Runs `callback` when the provider being built is dropped (at once when it
  // already was).
  void onDispose(std::function<void()> callback) const { core().onDispose(owner_, generation_, std::move(callback)); }

  ProviderContainer& container() const;
  bool isValid() const { return !core_.expired(); }

private:
  friend class ProviderContainer;
  friend class state_detail::ContainerCore;
  Ref(std::weak_ptr<state_detail::ContainerCore> core, const ProviderBase* owner, quint64 generation)
      : core_(std::move(core)), owner_(owner), generation_(generation) {}

  state_detail::ContainerCore& core() const;

  std::weak_ptr<state_detail::ContainerCore> core_;
  const ProviderBase* owner_ = nullptr;
  quint64 generation_ = 0;
};

class ProviderContainer {
public:
  explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  Ref ref() const { return Ref(core_, nullptr, 0); }

  template <class T>
  T& read(const ProviderKey<T>& provider) {
    return ref().read(provider);
  }
  template <class T>
  [[nodiscard]] ProviderSubscription listen(const ProviderKey<T>& provider, std::function<void(T&)> onChange,
                                            bool fireImmediately = false) {
    return ref().listen(provider, std::move(onChange), fireImmediately);
  }
  void invalidate(const ProviderBase& provider) { core_->invalidate(provider); }
  void invalidate(const ProviderFamilyBase& family) { core_->invalidateFamily(family); }
  bool exists(const ProviderBase& provider) const { return core_->exists(provider); }

  // Drops the unused auto-dispose values now instead of on the next event-loop turn.
  void disposeUnused() { core_->disposeUnused(); }

private:
  std::shared_ptr<state_detail::ContainerCore> core_;
};
