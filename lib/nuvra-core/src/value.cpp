#include "nuvra/core/value.hpp"

#include <algorithm>
#include <cmath>

#include "number_text.hpp"

namespace nuvra {
namespace {

constexpr std::uint64_t kArrayHeaderBytes = 40;
constexpr std::uint64_t kElementBytes = 24;

ValueResult<Value> checked_number(double result) {
  if (!std::isfinite(result)) return std::unexpected(Problem::NonFiniteResult);
  return Value::number(result);
}

// Writes display texts, stopping as soon as the text passes its limit.
class DisplayWriter {
 public:
  explicit DisplayWriter(std::size_t limit = ValueLimits::max_display_bytes) : limit_(limit) {}

  bool write(const Value& v, bool inside_array) {
    switch (v.kind()) {
      case Value::Kind::Number:
        append_number(out_, v.as_number());
        break;
      case Value::Kind::Bool:
        out_ += v.as_bool() ? "dogry" : "nädogry";
        break;
      case Value::Kind::Text:
        if (inside_array) {
          write_quoted(v.as_text());
        } else {
          out_ += v.as_text();
        }
        break;
      case Value::Kind::Array: {
        out_ += '[';
        if (too_long()) return false;
        bool first = true;
        for (const Value& element : v.as_array().elements()) {
          if (!first) {
            out_ += ", ";
            if (too_long()) return false;
          }
          first = false;
          if (!write(element, true)) return false;
        }
        out_ += ']';
        break;
      }
      case Value::Kind::Empty:
        break;
    }
    return !too_long();
  }

  std::string take() { return std::move(out_); }

 private:
  bool too_long() const { return out_.size() > limit_; }

  // A Text inside an array is written as a JSON string literal.
  void write_quoted(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\r':
          out_ += "\\r";
          break;
        default:
          if (c < 0x20) {
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 0xF];
          } else {
            out_ += ch;
          }
      }
    }
    out_ += '"';
  }

  std::size_t limit_;
  std::string out_;
};

}  // namespace

// A storage is shared by at most two arrays: one, and the array made by appending to it. When
// the longer one goes, its last item can no longer be reached and is dropped at once, so no
// storage ever holds what no array shows.
ArrayData::~ArrayData() {
  if (--storage->references == 0) {
    delete storage;
  } else if (storage->items.size() == length) {
    storage->items.pop_back();
  }
}

void Value::destroy(Kind kind, SharedBody* body) noexcept {
  if (kind == Kind::Text) {
    delete static_cast<TextData*>(body);
  } else {
    delete static_cast<ArrayData*>(body);
  }
}

ValueResult<Value> make_array(std::vector<Value> elements) {
  if (elements.size() > ValueLimits::max_array_elements) {
    return std::unexpected(Problem::ArrayLimit);
  }
  std::uint64_t depth = 1;
  std::uint64_t bytes = kArrayHeaderBytes;
  for (const Value& e : elements) {
    if (e.is_array()) depth = std::max(depth, e.as_array().depth + 1);
    bytes += kElementBytes + value_size(e);
  }
  if (depth > ValueLimits::max_array_depth || bytes > ValueLimits::max_array_bytes) {
    return std::unexpected(Problem::ArrayLimit);
  }
  auto* storage = new ArrayStorage;
  storage->items = std::move(elements);
  auto* body = new ArrayData;
  body->storage = storage;
  body->length = storage->items.size();
  body->depth = depth;
  body->bytes = bytes;
  return Value::array(body);
}

ValueResult<Value> append_element(const Value& array, Value item) {
  const ArrayData& a = array.as_array();
  const std::uint64_t depth =
      item.is_array() ? std::max(a.depth, item.as_array().depth + 1) : a.depth;
  const std::uint64_t bytes = a.bytes + kElementBytes + value_size(item);
  if (a.length + 1 > ValueLimits::max_array_elements || depth > ValueLimits::max_array_depth ||
      bytes > ValueLimits::max_array_bytes) {
    return std::unexpected(Problem::ArrayLimit);
  }
  ArrayStorage* storage = a.storage;
  // Share the storage only while this array is its only user and shows all of it; an array item
  // is never put into a shared storage, so no storage can come to hold itself.
  if (storage->references == 1 && storage->items.size() == a.length && !item.is_array()) {
    storage->items.push_back(std::move(item));
    ++storage->references;
  } else {
    storage = new ArrayStorage;
    storage->items.reserve(a.length + 1);
    storage->items.assign(a.elements().begin(), a.elements().end());
    storage->items.push_back(std::move(item));
  }
  auto* body = new ArrayData;
  body->storage = storage;
  body->length = a.length + 1;
  body->depth = depth;
  body->bytes = bytes;
  return Value::array(body);
}

ValueResult<Value> binary_operation(BinaryOperator op, const Value& left, const Value& right) {
  if (op == BinaryOperator::Equal) return Value::boolean(values_equal(left, right));
  if (op == BinaryOperator::NotEqual) return Value::boolean(!values_equal(left, right));

  if (left.is_number() && right.is_number()) {
    const double a = left.as_number();
    const double b = right.as_number();
    switch (op) {
      case BinaryOperator::Add:
        return checked_number(a + b);
      case BinaryOperator::Subtract:
        return checked_number(a - b);
      case BinaryOperator::Multiply:
        return checked_number(a * b);
      case BinaryOperator::Divide:
        if (b == 0) return std::unexpected(Problem::DivisionByZero);
        return checked_number(a / b);
      case BinaryOperator::Remainder:
        if (b == 0) return std::unexpected(Problem::DivisionByZero);
        return checked_number(std::fmod(a, b));
      case BinaryOperator::Less:
        return Value::boolean(a < b);
      case BinaryOperator::LessEqual:
        return Value::boolean(a <= b);
      case BinaryOperator::Greater:
        return Value::boolean(a > b);
      case BinaryOperator::GreaterEqual:
        return Value::boolean(a >= b);
      default:
        return std::unexpected(Problem::IncompatibleOperands);
    }
  }
  if (op == BinaryOperator::Add && left.is_text() && right.is_text()) {
    const std::string& a = left.as_text();
    const std::string& b = right.as_text();
    if (a.size() + b.size() > ValueLimits::max_text_bytes) {
      return std::unexpected(Problem::TextTooLong);
    }
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined += a;
    joined += b;
    return Value::text(std::move(joined));
  }
  if (op == BinaryOperator::Add && left.is_array() && right.is_array()) {
    const auto a = left.as_array().elements();
    const auto b = right.as_array().elements();
    if (a.size() + b.size() > ValueLimits::max_array_elements) {
      return std::unexpected(Problem::ArrayLimit);
    }
    std::vector<Value> joined;
    joined.reserve(a.size() + b.size());
    joined.insert(joined.end(), a.begin(), a.end());
    joined.insert(joined.end(), b.begin(), b.end());
    return make_array(std::move(joined));
  }
  return std::unexpected(Problem::IncompatibleOperands);
}

bool values_equal(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Number:
      return a.as_number() == b.as_number();
    case Value::Kind::Bool:
      return a.as_bool() == b.as_bool();
    case Value::Kind::Text:
      return a.as_text() == b.as_text();
    case Value::Kind::Array: {
      const auto x = a.as_array().elements();
      const auto y = b.as_array().elements();
      if (x.data() == y.data() && x.size() == y.size()) return true;
      return std::equal(x.begin(), x.end(), y.begin(), y.end(), values_equal);
    }
    case Value::Kind::Empty:
      return true;
  }
  return false;
}

bool is_truthy(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number:
      return v.as_number() != 0;
    case Value::Kind::Text:
      return !v.as_text().empty();
    case Value::Kind::Bool:
      return v.as_bool();
    case Value::Kind::Array:
      return v.as_array().length != 0;
    case Value::Kind::Empty:
      return false;
  }
  return false;
}

ValueResult<std::size_t> check_index(const Value& index, std::size_t length) {
  if (!index.is_number()) return std::unexpected(Problem::InvalidIndex);
  const double i = index.as_number();
  if (i != std::trunc(i) || i < 0 || i >= static_cast<double>(length)) {
    return std::unexpected(Problem::InvalidIndex);
  }
  return static_cast<std::size_t>(i);
}

ValueResult<Value> index_get(const Value& target, const Value& index) {
  if (!target.is_array()) return std::unexpected(Problem::ExpectedArray);
  const auto elements = target.as_array().elements();
  const auto position = check_index(index, elements.size());
  if (!position) return std::unexpected(position.error());
  return elements[*position];
}

ValueResult<Value> indexed_update(const Value& target, const Value* indices, std::size_t count,
                                  const Value& replacement) {
  if (!target.is_array()) return std::unexpected(Problem::ExpectedArray);
  const auto elements = target.as_array().elements();
  const auto position = check_index(indices[0], elements.size());
  if (!position) return std::unexpected(position.error());
  ValueResult<Value> element = replacement;
  if (count > 1) {
    element = indexed_update(elements[*position], indices + 1, count - 1, replacement);
    if (!element) return element;
  }
  std::vector<Value> updated(elements.begin(), elements.end());
  updated[*position] = std::move(*element);
  return make_array(std::move(updated));
}

ValueResult<std::string> display_text(const Value& v) {
  if (v.is_text()) return v.as_text();
  DisplayWriter writer;
  if (!writer.write(v, false)) return std::unexpected(Problem::FormattedValueTooLong);
  return writer.take();
}

std::string written_preview(const Value& v, std::size_t characters) {
  // A character takes at most four bytes, so this many bytes always hold enough of the text.
  const std::size_t bytes = characters * 4 + 4;
  DisplayWriter writer(bytes);
  writer.write(v.is_text() ? Value::text(v.as_text().substr(0, bytes)) : v, true);
  std::string text = writer.take();
  std::size_t end = 0, counted = 0;
  while (end < text.size() && counted < characters) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++counted;
  }
  if (end < text.size()) {
    const auto in_number = [&](std::size_t at) {
      const char c = text[at];
      return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e';
    };
    if (in_number(end) && end > 0 && in_number(end - 1)) {
      while (end > 0 && in_number(end - 1)) --end;
    }
    text.resize(end);
    text += "…";
  }
  return text;
}

}  // namespace nuvra
