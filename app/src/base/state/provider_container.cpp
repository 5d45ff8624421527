/*
 * Builds provider values on demand and tracks who depends on whom, so that a change or a drop
 * reaches the watchers. A read runs the factory under a build frame, and once it succeeds the
 * frame's dependencies and disposers move into a stored entry linked both ways with the entries it
 * watches. A notifier's signal or an invalidation then drops the dependents, rebuilds those that
 * have listeners and calls the listeners. Owner plus generation ties each Ref to one particular
 * build. Unused auto-dispose entries go in a queued sweep, and the final teardown sets a flag that
 * stops new builds.
 */
#include "base/state/provider_container.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace state_detail {

namespace {

struct Entry {
  Instance instance;
  // Given when the build finishes, while the generation is given when it starts. If A's factory is
  // the first to run and watches B, A gets generation 1 and B 2, but B gets order 1 and A 2.
  quint64 order = 0;
  quint64 generation = 0;
  std::set<const ProviderBase*> dependencies;
  std::set<const ProviderBase*> dependents;
  std::vector<std::function<void()>> disposers;
  QMetaObject::Connection changed;
};

// A provider whose factory is running.
struct BuildFrame {
  const ProviderBase* provider;
  quint64 generation;
  // Held here because the entry does not exist until the factory returns.
  std::set<const ProviderBase*> dependencies;
  std::vector<std::function<void()>> disposers;
};

// Shared, so a notification can walk a copy of the list while callbacks add or remove listeners; a
// removed one is skipped through `active`.
struct Listener {
  quint64 id;
  std::function<void(void*)> onChange;
  bool active = true;
};

void runDisposers(std::vector<std::function<void()>>& disposers) {
  // Newest first, like destructors.
  for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
    if (*it) (*it)();
  }
  disposers.clear();
}

}  // namespace

struct ContainerCore::Impl {
  std::vector<ProviderOverride> overrides;
  std::unordered_map<const ProviderBase*, Entry> entries;
  // Kept apart from the entries, so listeners stay registered when a value is dropped and rebuilt.
  std::unordered_map<const ProviderBase*, std::vector<std::shared_ptr<Listener>>> listeners;
  // Stack of running factories, innermost last; each frame lives in the `read` call that pushed
  // it.
  std::vector<BuildFrame*> building;
  QObject context;  // receiver of notifier signals and of the queued disposal check
  quint64 nextOrder = 1;
  quint64 nextGeneration = 1;
  quint64 nextListenerId = 1;
  bool sweepQueued = false;
  bool ending = false;

  bool hasListeners(const ProviderBase* p) const {
    auto it = listeners.find(p);
    return it != listeners.end() && !it->second.empty();
  }

  bool unused(const ProviderBase* p, const Entry& e) const { return e.dependents.empty() && !hasListeners(p); }

  // Both must match: a Ref kept from an earlier build of the same provider has another generation
  // and finds no frame.
  BuildFrame* frameOf(const ProviderBase* p, quint64 generation) const {
    for (BuildFrame* f : building) {
      if (f->provider == p && f->generation == generation) return f;
    }
    return nullptr;
  }

  // An override of the provider itself wins over one of its family, whatever their order in the
  // list; among equals the first wins.
  const ProviderOverride* overrideFor(const ProviderBase& p) const {
    for (const auto& o : overrides) {
      if (o.target == &p) return &o;
    }
    if (p.family()) {
      for (const auto& o : overrides) {
        if (o.target == p.family()) return &o;
      }
    }
    return nullptr;
  }
};

ContainerCore::ContainerCore(ProviderContainer* owner, std::vector<ProviderOverride> overrides)
    : d_(std::make_unique<Impl>()), owner_(owner) {
  d_->overrides = std::move(overrides);
}

ContainerCore::~ContainerCore() { disposeAll(); }

void* ContainerCore::read(const ProviderBase& provider) {
  auto found = d_->entries.find(&provider);
  if (found != d_->entries.end()) return found->second.instance.value;
  if (d_->ending) throw std::logic_error("provider read while the container ends: " + provider.name().toStdString());
  // A provider being built has no entry yet, so without this check a factory that reads itself,
  // directly or through others, would recurse without end.
  for (const BuildFrame* f : d_->building) {
    if (f->provider == &provider) {
      throw std::logic_error("circular provider dependency: " + provider.name().toStdString());
    }
  }

  BuildFrame frame{&provider, d_->nextGeneration++, {}, {}};
  d_->building.push_back(&frame);
  Instance instance;
  try {
    Ref ref(weak_from_this(), &provider, frame.generation);
    const ProviderOverride* o = d_->overrideFor(provider);
    instance = o ? o->create(ref, provider) : provider.create(ref);
  } catch (...) {
    // Nothing was stored, so the next read tries again. What the factory registered for cleanup
    // before it threw runs now.
    d_->building.pop_back();
    runDisposers(frame.disposers);
    throw;
  }
  d_->building.pop_back();

  Entry& entry = d_->entries[&provider];
  entry.instance = instance;
  entry.order = d_->nextOrder++;
  entry.generation = frame.generation;
  entry.disposers = std::move(frame.disposers);
  for (const ProviderBase* dep : frame.dependencies) {
    auto it = d_->entries.find(dep);
    if (it == d_->entries.end()) continue;
    it->second.dependents.insert(&provider);
    entry.dependencies.insert(dep);
  }
  if (instance.notifier) {
    const ProviderBase* p = &provider;
    entry.changed = QObject::connect(instance.notifier, &NotifierBase::changed, &d_->context, [this, p] {
      // Dependents first, so a listener reading a derived provider sees it rebuilt.
      auto it = d_->entries.find(p);
      if (it == d_->entries.end()) return;
      // Copied because each dependent erases itself from the original set when it is dropped.
      const auto dependents = it->second.dependents;
      for (const ProviderBase* dependent : dependents) invalidate(*dependent);
      auto found = d_->listeners.find(p);
      if (found == d_->listeners.end()) return;
      auto listeners = found->second;
      for (const auto& l : listeners) {
        if (!l->active) continue;
        // Looked up for every listener, as an earlier callback may have dropped or replaced the
        // value.
        auto current = d_->entries.find(p);
        if (current == d_->entries.end()) break;
        l->onChange(current->second.instance.value);
      }
    });
  }
  if (provider.isAutoDispose() && d_->unused(&provider, entry)) scheduleSweep();
  return instance.value;
}

void* ContainerCore::watch(const ProviderBase& provider, const ProviderBase* owner, quint64 generation) {
  void* value = read(provider);
  // A Ref made by the container has no owner, so its watch is a plain read.
  if (!owner || owner == &provider) return value;
  if (BuildFrame* f = d_->frameOf(owner, generation)) {
    f->dependencies.insert(&provider);
    return value;
  }
  auto ownerEntry = d_->entries.find(owner);
  // The Ref belongs to a build that has since been dropped: with generation 5 against a rebuilt
  // entry's 6, the value is returned but no link is made.
  if (ownerEntry == d_->entries.end() || ownerEntry->second.generation != generation) return value;
  auto depEntry = d_->entries.find(&provider);
  if (depEntry == d_->entries.end()) return value;
  ownerEntry->second.dependencies.insert(&provider);
  depEntry->second.dependents.insert(owner);
  return value;
}

ProviderSubscription ContainerCore::listen(const ProviderBase& provider, std::function<void(void*)> onChange,
                                           bool fireImmediately) {
  // Read first, so a factory that throws leaves no listener behind.
  void* value = read(provider);
  auto listener = std::make_shared<Listener>(Listener{d_->nextListenerId++, std::move(onChange)});
  d_->listeners[&provider].push_back(listener);
  if (fireImmediately) listener->onChange(value);
  return ProviderSubscription(weak_from_this(), &provider, listener->id);
}

void ContainerCore::removeListener(const ProviderBase* provider, quint64 id) {
  auto it = d_->listeners.find(provider);
  if (it == d_->listeners.end()) return;
  auto& list = it->second;
  for (auto l = list.begin(); l != list.end(); ++l) {
    if ((*l)->id == id) {
      (*l)->active = false;
      list.erase(l);
      break;
    }
  }
  if (list.empty()) d_->listeners.erase(it);
  scheduleSweep();
}

namespace {
// Removes the entry, unlinks it and releases its value. Dependents are the
// caller's business.
void dropEntry(std::unordered_map<const ProviderBase*, Entry>& entries, const ProviderBase* provider, bool ending) {
  auto it = entries.find(provider);
  if (it == entries.end()) return;
  // Taken out of the map before any callback runs, so a disposer that looks this provider up does
  // not find the entry being dropped.
  Entry entry = std::move(it->second);
  entries.erase(it);
  for (const ProviderBase* dep : entry.dependencies) {
    auto d = entries.find(dep);
    if (d != entries.end()) d->second.dependents.erase(provider);
  }
  // An object left to deleteLater() can still emit until it is deleted; that must not notify on
  // behalf of its successor.
  QObject::disconnect(entry.changed);
  // Runs before the value is released, so the callbacks can still use it.
  runDisposers(entry.disposers);
  if (entry.instance.object && !ending) {
    entry.instance.object->deleteLater();
  } else if (entry.instance.destroy) {
    entry.instance.destroy(entry.instance.value);
  }
}
}  // namespace

void ContainerCore::invalidate(const ProviderBase& provider) {
  auto it = d_->entries.find(&provider);
  if (it == d_->entries.end() || d_->ending) return;
  // Saved before the drop, which destroys the entry and its set.
  const auto dependents = it->second.dependents;
  dropEntry(d_->entries, &provider, false);
  for (const ProviderBase* dependent : dependents) invalidate(*dependent);
  // With no listeners the rebuild waits for the next read. A dependent rebuilt just above may
  // already have created the value again, and then this read returns that one.
  if (d_->hasListeners(&provider)) {
    void* value = read(provider);
    auto listeners = d_->listeners[&provider];
    for (const auto& l : listeners) {
      if (l->active) l->onChange(value);
      auto current = d_->entries.find(&provider);
      if (current == d_->entries.end()) break;
      value = current->second.instance.value;
    }
  }
  scheduleSweep();
}

void ContainerCore::invalidateFamily(const ProviderFamilyBase& family) {
  // Collected first, since invalidating changes the map being walked.
  std::vector<const ProviderBase*> members;
  for (const auto& [p, e] : d_->entries) {
    if (p->family() == &family) members.push_back(p);
  }
  for (const ProviderBase* p : members) invalidate(*p);
}

bool ContainerCore::exists(const ProviderBase& provider) const { return d_->entries.count(&provider) > 0; }

void ContainerCore::onDispose(const ProviderBase* owner, quint64 generation, std::function<void()> callback) {
  if (!callback) return;
  // While the factory runs the callback goes to its frame, and after that to the entry of the same
  // generation.
  if (owner) {
    if (BuildFrame* f = d_->frameOf(owner, generation)) {
      f->disposers.push_back(std::move(callback));
      return;
    }
    auto it = d_->entries.find(owner);
    if (it != d_->entries.end() && it->second.generation == generation) {
      it->second.disposers.push_back(std::move(callback));
      return;
    }
  }
  // Nothing being built, or already dropped: clean up now.
  callback();
}

void ContainerCore::scheduleSweep() {
  // Deferred to the next turn of the event loop, so a value read just now (or a
  // listener closed and reopened at once) survives the current call.
  if (d_->sweepQueued || d_->ending) return;
  // Many requests in one turn share a single sweep.
  d_->sweepQueued = true;
  // Weak, so a pending sweep does not keep the core alive.
  std::weak_ptr<ContainerCore> weak = weak_from_this();
  QMetaObject::invokeMethod(
      &d_->context,
      [weak] {
        if (auto self = weak.lock()) self->disposeUnused();
      },
      Qt::QueuedConnection);
}

void ContainerCore::disposeUnused() {
  // Cleared before dropping, so a disposer that closes a subscription can queue another sweep.
  d_->sweepQueued = false;
  if (d_->ending) return;
  bool dropped = true;
  while (dropped) {
    dropped = false;
    for (const auto& [p, e] : d_->entries) {
      if (p->isAutoDispose() && d_->unused(p, e)) {
        dropEntry(d_->entries, p, false);
        dropped = true;
        // The drop invalidated the iterator and may have freed others, so the scan restarts. If
        // unused B watches A, both auto-dispose, B goes first and A, now without dependents, in a
        // later pass.
        break;
      }
    }
  }
}

void ContainerCore::disposeAll() {
  // Set first: from here a read of a missing value throws, and invalidations and sweeps do
  // nothing.
  d_->ending = true;
  // Dependents before what they depend on; otherwise newest first.
  while (!d_->entries.empty()) {
    const ProviderBase* next = nullptr;
    quint64 newest = 0;
    for (const auto& [p, e] : d_->entries) {
      // Links outrank age. With A (order 1) watched by B (2), and C (3) watched by A since its
      // creation, the drops go B, A, C.
      if (e.dependents.empty() && e.order >= newest) {
        newest = e.order;
        next = p;
      }
    }
    if (!next) next = d_->entries.begin()->first;  // a cycle of watches made after creation
    dropEntry(d_->entries, next, true);
  }
  d_->listeners.clear();
}

}  // namespace state_detail

ProviderSubscription::ProviderSubscription(ProviderSubscription&& other) noexcept
    : core_(std::move(other.core_)), provider_(other.provider_), id_(other.id_) {
  // Id 0 means closed, so destroying the moved-from object leaves the listener registered.
  other.id_ = 0;
}

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept {
  if (this != &other) {
    // Removes the listener held so far, which would otherwise stay registered with nothing left to
    // close it.
    close();
    core_ = std::move(other.core_);
    provider_ = other.provider_;
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void ProviderSubscription::close() {
  if (id_ == 0) return;
  const quint64 id = id_;
  // Zeroed before the removal, so a second close does nothing; if the core is gone there is
  // nothing to remove.
  id_ = 0;
  if (auto core = core_.lock()) core->removeListener(provider_, id);
}

state_detail::ContainerCore& Ref::core() const {
  auto core = core_.lock();
  // Reached by a default-constructed Ref as well as by one that outlived its container.
  if (!core) throw std::logic_error("Ref used without a live ProviderContainer");
  return *core;
}

ProviderContainer& Ref::container() const { return *core().owner(); }

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides)
    : core_(std::make_shared<state_detail::ContainerCore>(this, std::move(overrides))) {}

ProviderContainer::~ProviderContainer() {
  // Values may still hold Refs; they find the core alive while it drops them.
  core_->disposeAll();
}
