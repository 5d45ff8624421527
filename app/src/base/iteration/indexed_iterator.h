#pragma once
// A read-only input iterator over a container read by position: each step
// hands out `(*container)[at]` by value, made when it is read (the lazy lists
// build their rows or models on demand).
//
//   using const_iterator = IndexedIterator<TableRows, QStringList>;
//   const_iterator begin() const { return {this, 0}; }

#include <cstddef>
#include <iterator>

template <class Container, class Value>
class IndexedIterator {
public:
  using iterator_category = std::input_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Value;

  IndexedIterator() = default;
  IndexedIterator(const Container* container, size_t at) : container_(container), at_(at) {}
  Value operator*() const { return (*container_)[at_]; }
  IndexedIterator& operator++() {
    ++at_;
    return *this;
  }
  IndexedIterator operator++(int) {
    IndexedIterator before = *this;
    ++at_;
    return before;
  }
  friend bool operator==(const IndexedIterator&, const IndexedIterator&) = default;

private:
  const Container* container_ = nullptr;
  size_t at_ = 0;
};
