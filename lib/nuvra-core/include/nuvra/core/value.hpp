// The values a running program computes with: Number, Text, Bool and shared immutable Arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nuvra/core/diagnostic.hpp"
#include "nuvra/core/instructions.hpp"

namespace nuvra {

// The reference count at the head of every shared body.
struct SharedBody {
  std::size_t references = 1;
};
struct TextData;
struct ArrayData;

// A value is 16 bytes: a kind and either a payload or a reference to a shared immutable body.
// Bodies are reference-counted without atomics: a run's values never leave its thread.
class Value {
 public:
  // Empty marks an unset variable slot inside the machine; programs never see it.
  // The kinds that refer to a shared body come last, so telling them apart is one comparison.
  enum class Kind : std::uint8_t { Empty, Number, Bool, Text, Array };

  Value() noexcept : kind_(Kind::Empty), number_(0) {}
  static Value number(double n) noexcept { return Value(Kind::Number, n); }
  static Value boolean(bool b) noexcept;
  static Value text(std::string bytes);
  static Value array(ArrayData* body) noexcept;  // takes over the caller's reference

  Value(const Value& other) noexcept : kind_(other.kind_) {
    copy_payload(other, *this);
    retain();
  }
  Value(Value&& other) noexcept : kind_(other.kind_) {
    copy_payload(other, *this);
    other.kind_ = Kind::Empty;
  }
  // Assignment takes the new reference before dropping the old one, so assigning a value to
  // itself, or a value to the array that holds it, never frees what is still to be read.
  Value& operator=(const Value& other) noexcept {
    other.retain();
    const Value old(std::move(*this));
    kind_ = other.kind_;
    copy_payload(other, *this);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    const Kind old_kind = kind_;
    SharedBody* const old_body = shared_;
    kind_ = other.kind_;
    copy_payload(other, *this);
    other.kind_ = Kind::Empty;
    if (old_kind >= Kind::Text && --old_body->references == 0) destroy(old_kind, old_body);
    return *this;
  }
  ~Value() { release(); }

  void swap(Value& other) noexcept {
    std::swap(kind_, other.kind_);
    Value held(Kind::Empty, 0);
    copy_payload(*this, held);
    copy_payload(other, *this);
    copy_payload(held, other);
  }

  Kind kind() const noexcept { return kind_; }
  bool is_number() const noexcept { return kind_ == Kind::Number; }
  bool is_text() const noexcept { return kind_ == Kind::Text; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_empty() const noexcept { return kind_ == Kind::Empty; }
  // Text and Array values refer to a shared body.
  bool is_shared() const noexcept { return kind_ >= Kind::Text; }

  double as_number() const noexcept { return number_; }
  // Moves `other` into this empty value, leaving `other` empty.
  void take_over(Value& other) noexcept {
    kind_ = other.kind_;
    copy_payload(other, *this);
    other.kind_ = Kind::Empty;
  }
  // Empties a number or a bool: nothing to count or free, and the payload may stay.
  void clear_plain() noexcept { kind_ = Kind::Empty; }
  // Writes a number or a bool over a value that refers to no shared body, with nothing to
  // count or free.
  void overwrite_plain(const Value& plain) noexcept {
    kind_ = plain.kind_;
    copy_payload(plain, *this);
  }
  bool as_bool() const noexcept { return raw_ != 0; }
  const std::string& as_text() const noexcept;
  const ArrayData& as_array() const noexcept { return *array_; }

 private:
  Value(Kind kind, double n) noexcept : kind_(kind), number_(n) {}
  // The payload moves as bytes, whichever member was written last: a copy through one member
  // type would let the optimiser reorder it against reads through another.
  static void copy_payload(const Value& from, Value& to) noexcept {
    std::memcpy(&to.raw_, &from.raw_, sizeof raw_);
  }
  void retain() const noexcept {
    if (is_shared()) ++shared_->references;
  }
  void release() noexcept {
    if (is_shared() && --shared_->references == 0) destroy();
  }
  void destroy() noexcept { destroy(kind_, shared_); }  // frees the body of the last reference
  static void destroy(Kind kind, SharedBody* body) noexcept;

  Kind kind_;
  union {
    double number_;
    SharedBody* shared_;
    TextData* text_;
    ArrayData* array_;
    std::uint64_t raw_;
  };
};

struct TextData : SharedBody {
  std::string bytes;
};

// The elements behind an array. An array made by appending one element to another may share
// its storage (see append_element), so building an array element by element costs each
// element once instead of copying the array every time.
struct ArrayStorage : SharedBody {
  std::vector<Value> items;
};

struct ArrayData : SharedBody {
  ArrayStorage* storage = nullptr;
  std::size_t length = 0;    // this array's elements are the first `length` items
  std::uint64_t depth = 1;   // 1 + the deepest nested array
  std::uint64_t bytes = 40;  // 40 + for each element 24 + its value_size

  std::span<const Value> elements() const { return {storage->items.data(), length}; }
  ~ArrayData();
};

inline Value Value::boolean(bool b) noexcept {
  Value v;
  v.kind_ = Kind::Bool;
  v.raw_ = b ? 1 : 0;  // the whole payload, so a bool is made in a register
  return v;
}

inline Value Value::text(std::string bytes) {
  Value v;
  v.kind_ = Kind::Text;
  v.text_ = new TextData;
  v.text_->bytes = std::move(bytes);
  return v;
}

inline Value Value::array(ArrayData* body) noexcept {
  Value v;
  v.kind_ = Kind::Array;
  v.array_ = body;
  return v;
}

inline const std::string& Value::as_text() const noexcept {
  return text_->bytes;
}

// Limits on values; each is an ordinary error when exceeded.
struct ValueLimits {
  static constexpr std::size_t max_array_elements = 10'000;
  static constexpr std::uint64_t max_array_depth = 32;
  static constexpr std::uint64_t max_array_bytes = 4'194'304;
  static constexpr std::size_t max_text_bytes = 262'144;     // concatenation and `tekst`
  static constexpr std::size_t max_display_bytes = 262'144;  // display text of a non-Text
};

// The memory measure of the run budgets: 8 for Number and Bool, the UTF-8 length of a Text, the
// cached `bytes` of an Array.
inline std::uint64_t value_size(const Value& v) noexcept {
  switch (v.kind()) {
    case Value::Kind::Text:
      return v.as_text().size();
    case Value::Kind::Array:
      return v.as_array().bytes;
    case Value::Kind::Empty:
      return 0;
    default:
      return 8;
  }
}

// Operations fail with the Problem (and its arguments, none here) of their diagnostic; the
// machine adds the position of the instruction.
template <typename T>
using ValueResult = std::expected<T, Problem>;

ValueResult<Value> make_array(std::vector<Value> elements);
// The array with `item` added at the end (`goş`).
ValueResult<Value> append_element(const Value& array, Value item);
ValueResult<Value> binary_operation(BinaryOperator op, const Value& left, const Value& right);
bool values_equal(const Value& a, const Value& b);
bool is_truthy(const Value& v);
// The element position, when `index` is valid for an array of `length` elements.
ValueResult<std::size_t> check_index(const Value& index, std::size_t length);
ValueResult<Value> index_get(const Value& target, const Value& index);
ValueResult<Value> indexed_update(const Value& target, const Value* indices, std::size_t count,
                                  const Value& replacement);
// The text `ýaz` prints and `tekst` gives.
ValueResult<std::string> display_text(const Value& v);

// The value as a program writes it (texts in quotes, arrays in brackets), cut after
// `characters` characters with "…" in place of the rest, never inside a number; only what is
// shown is ever written, however large the value.
std::string written_preview(const Value& v, std::size_t characters);

}  // namespace nuvra
