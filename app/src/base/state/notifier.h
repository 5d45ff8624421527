#pragma once
// State holders. A notifier keeps one immutable state value that is replaced as
// a whole and announces every replacement with `changed()`; the container
// forwards that to listeners and rebuilds the providers that watch it.
//
//   class CartNotifier : public Notifier<QList<CartItem>> {
//   public:
//     CartNotifier() : Notifier({}) {}
//     void add(CartItem item) { auto next = state(); next.append(item); setState(std::move(next)); }
//   };

#include <QObject>
#include <utility>

class NotifierBase : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

signals:
  // Emitted after every replacement of the state, also by an equal value.
  void changed();
};

template <class S>
class Notifier : public NotifierBase {
public:
  using State = S;

  explicit Notifier(S initial, QObject* parent = nullptr) : NotifierBase(parent), state_(std::move(initial)) {}

  const S& state() const { return state_; }

protected:
  void setState(S next) {
    state_ = std::move(next);
    emit changed();
  }

private:
  S state_;
};

// A holder whose value anyone may replace (a mutable state holder):
//   const Provider<StateController<PostLoginAction>> postLoginActionProvider(...);
//   ref.read(postLoginActionProvider).set(PostLoginAction::openShift);
template <class T>
class StateController : public Notifier<T> {
public:
  explicit StateController(T initial = T{}, QObject* parent = nullptr) : Notifier<T>(std::move(initial), parent) {}

  void set(T next) { this->setState(std::move(next)); }

  template <class F>
  void update(F change) {
    this->setState(change(this->state()));
  }
};
