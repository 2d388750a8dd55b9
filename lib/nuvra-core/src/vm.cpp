#include "nuvra/core/vm.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <unordered_map>

#include "machine.hpp"
#include "machine_loop.hpp"

namespace nuvra {
namespace {

// Cheap instructions read the clock once in this many; see Machine::read_clock_soon.
constexpr std::uint32_t kClockStride = 256;

std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration d) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

bool is_variable_op(Op op) {
  return op == Op::LoadVar || op == Op::StoreVar || op == Op::StoreIndexed;
}
bool is_store_op(Op op) {
  return op == Op::StoreVar || op == Op::StoreIndexed;
}

Handler special_handler(const Step& step) {
  switch (step.op) {
    case Op::LoadVar:
      return step.local >= 0 ? Handler::LoadLocal : Handler::LoadVar;
    case Op::StoreVar:
      return step.local >= 0 ? Handler::StoreLocal : Handler::StoreVar;
    case Op::BinaryOp:
      switch (step.binary_op) {
        case BinaryOperator::Add:
          return Handler::Add;
        case BinaryOperator::Subtract:
          return Handler::Subtract;
        case BinaryOperator::Multiply:
          return Handler::Multiply;
        case BinaryOperator::Equal:
          return Handler::Equal;
        case BinaryOperator::NotEqual:
          return Handler::NotEqual;
        case BinaryOperator::Less:
          return Handler::Less;
        case BinaryOperator::LessEqual:
          return Handler::LessEqual;
        case BinaryOperator::Greater:
          return Handler::Greater;
        case BinaryOperator::GreaterEqual:
          return Handler::GreaterEqual;
        default:
          return Handler::BinaryOp;
      }
    default:
      return static_cast<Handler>(step.op);
  }
}

}  // namespace

// The watched loop is made in watched_run.cpp, where it cannot change how this unit's loop, for
// runs nobody watches, is compiled.
extern template void Machine::execute_loop<true>();

Machine::Machine(const CompiledProgram& program, const RunLimits& limits,
                 const std::atomic<bool>& cancel, InputProvider& input, RunObserver* observer)
    : limits_(limits),
      cancel_(cancel),
      input_(input),
      turtle_(limits.max_segments),
      observer_(observer) {
  link(program);
  if (observer_) {
    statement_at_.reserve(program.code.size());
    for (const Instruction& i : program.code)
      statement_at_.push_back({i.statement_line, i.statement_column});
    turtle_.record_segments_into(&moment_.segments);
  }
}

// Gives every variable instruction its slots. A function's frame holds its parameters and every
// other name its body assigns; a name the body only reads is a global.
void Machine::link(const CompiledProgram& program) {
  code_.reserve(program.code.size());
  for (const Instruction& i : program.code) {
    Step step{};
    step.op = i.op;
    step.binary_op = i.binary_op;
    step.starts_statement = i.starts_statement();
    step.local = -1;
    step.index = i.name;
    step.line = static_cast<std::uint32_t>(i.line);
    step.column = static_cast<std::uint32_t>(i.column);
    if (i.op == Op::PushNumber) {
      step.number = i.number;
    } else {
      step.operand = i.operand;
    }
    code_.push_back(step);
  }
  texts_.reserve(program.texts.size());
  for (const std::string& text : program.texts) texts_.push_back(Value::text(text));
  names_ = program.names;
  globals_.resize(names_.size());

  std::unordered_map<std::string_view, std::uint32_t> name_index;
  for (std::uint32_t n = 0; n < names_.size(); ++n) name_index.emplace(names_[n], n);

  std::unordered_map<std::uint32_t, std::int32_t> slots;
  for (std::size_t f = 0; f < program.functions.size(); ++f) {
    const FunctionInfo& info = program.functions[f];
    const std::uint64_t begin = std::min<std::uint64_t>(info.entry, code_.size());
    const std::uint64_t end =
        f + 1 < program.functions.size()
            ? std::min<std::uint64_t>(program.functions[f + 1].entry, code_.size())
            : code_.size();
    slots.clear();
    std::int32_t next = 0;
    for (const std::string& param : info.params) {
      const auto found = name_index.find(param);
      if (found != name_index.end()) slots.emplace(found->second, next);
      ++next;
    }
    for (std::uint64_t pc = begin; pc < end; ++pc) {
      if (is_store_op(code_[pc].op) && slots.try_emplace(code_[pc].index, next).second) ++next;
    }
    for (std::uint64_t pc = begin; pc < end; ++pc) {
      if (!is_variable_op(code_[pc].op)) continue;
      const auto found = slots.find(code_[pc].index);
      if (found != slots.end()) code_[pc].local = found->second;
    }
    function_names_.push_back(info.name);
    std::vector<std::uint32_t> slot_names(static_cast<std::size_t>(next));
    for (const auto& [name, slot] : slots) slot_names[static_cast<std::size_t>(slot)] = name;
    functions_.push_back(FunctionLayout{std::min<std::uint64_t>(info.entry, code_.size()),
                                        info.params.size(), static_cast<std::size_t>(next),
                                        std::vector<LocalSlot>(static_cast<std::size_t>(next)),
                                        std::move(slot_names)});
  }
  // Past the last instruction, one of the machine's own ends the run.
  Step end{};
  end.op = Op::Jump;
  end.handler = Handler::End;
  end.local = -1;
  end.target = static_cast<std::uint32_t>(code_.size());
  for (Step& step : code_) {
    step.handler = special_handler(step);
    if (op_operand(step.op) == OperandKind::Target)
      step.target = static_cast<std::uint32_t>(std::min<std::uint64_t>(step.operand, code_.size()));
  }
  // A local, a number and a number operator, as in `n - 1` or `n < 2`: run as one (see
  // Handler::LocalAndAdd). A jump into the middle finds the later two as they were.
  for (std::size_t pc = 0; pc + 2 < code_.size(); ++pc) {
    const Handler operation = code_[pc + 2].handler;
    if (code_[pc].handler == Handler::LoadLocal && code_[pc + 1].op == Op::PushNumber &&
        operation >= Handler::Add && operation <= Handler::GreaterEqual) {
      code_[pc].handler =
          static_cast<Handler>(static_cast<int>(Handler::LocalAndAdd) +
                               static_cast<int>(operation) - static_cast<int>(Handler::Add));
    }
  }
  code_.push_back(end);
}

RunResult Machine::run() {
  start_ = Clock::now();
  RunResult result;
  try {
    try {
      if (observer_) {
        execute_loop<true>();
      } else {
        execute_loop<false>();
      }
    } catch (const std::exception&) {
      // Nothing a program does should get here; report it as the machine's own fault.
      throw RunError{Problem::InternalError};
    }
  } catch (const RunError& error) {
    const Position at = current_ ? Position{current_->line, current_->column} : Position{};
    result.diagnostics = {make_diagnostic(error.problem, at, {error.argument})};
    result.success = false;
    result.cancelled = error.problem == Problem::Cancelled;
  }
  if (observer_) show_end();
  result.output = std::move(output_);
  result.graphics_svg = turtle_.svg();
  result.instructions = executed_;
  result.execution_time_ms = whole_milliseconds(Clock::now() - start_);
  return result;
}

bool Machine::timed_out() {
  clock_countdown_ = kClockStride;
  const Clock::duration since_start = Clock::now() - start_;
  const Clock::duration elapsed =
      since_start > input_wait_ ? since_start - input_wait_ : Clock::duration{0};
  return elapsed >= limits_.timeout;
}

void Machine::check_budgets(std::uint64_t executed) {
  if (timed_out()) throw RunError{Problem::Timeout};
  if (executed >= limits_.max_instructions) throw RunError{Problem::InstructionLimit};
  clock_countdown_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(kClockStride, limits_.max_instructions - executed));
}

void Machine::fail(Problem problem) {
  throw RunError{problem};
}

// The instant timed_out() turns true if no wait is taken off meanwhile.
Machine::Clock::time_point Machine::time_up() const {
  const Clock::time_point from = start_ + input_wait_;
  if (limits_.timeout >= Clock::time_point::max() - from) return Clock::time_point::max();
  return from + std::chrono::duration_cast<Clock::duration>(limits_.timeout);
}

void Machine::undefined_variable(const Step& step) const {
  throw RunError{Problem::UndefinedVariable, names_[step.index]};
}

// Assignment inside a function always goes to a local; at top level to a global.
void Machine::store(const Step& step, Value value) {
  if (step.local >= 0 && !frames_.empty()) {
    LocalSlot& local = locals_[step.local];
    if (local.activation != activation_)
      return bind_local(static_cast<std::uint32_t>(step.local), std::move(value));
    return replace_held(local.value, std::move(value));
  }
  replace_held(globals_[step.index], std::move(value));
}

void Machine::replace_held(Value& slot, Value&& value) {
  if (slot.is_number() && value.is_number()) {  // the common case: sizes and count unchanged
    slot = std::move(value);
    return;
  }
  const std::uint64_t bytes = variable_bytes_ - value_size(slot) + value_size(value);
  const std::uint64_t count = variable_count_ + (slot.is_empty() ? 1 : 0);
  if (bytes > MachineLimits::max_memory_bytes || count > MachineLimits::max_variables) {
    throw RunError{Problem::MemoryLimit};
  }
  slot = std::move(value);
  variable_bytes_ = bytes;
  variable_count_ = count;
}

void Machine::bind_local(std::uint32_t slot, Value&& value) {
  const std::uint64_t bytes = variable_bytes_ + value_size(value);
  if (bytes > MachineLimits::max_memory_bytes ||
      variable_count_ + 1 > MachineLimits::max_variables) {
    throw RunError{Problem::MemoryLimit};
  }
  LocalSlot& local = locals_[slot];
  SavedLocal& saved = saved_.push();
  saved.slot = slot;
  saved.activation = local.activation;
  saved.value.take_over(local.value);
  local.value = std::move(value);
  local.activation = activation_;
  variable_bytes_ = bytes;
  ++variable_count_;
}

void Machine::turtle(const Step& step) {
  const Value argument = pop();
  const auto drawn = turtle_.command(static_cast<TurtleCommand>(step.operand), argument);
  if (!drawn) throw RunError{drawn.error()};
}

void Machine::store_indexed(const Step& step) {
  Value replacement = pop();
  const std::size_t count = step.operand;
  if (stack_.size() < count) throw RunError{Problem::InternalError};
  std::vector<Value> indices;
  indices.reserve(count);
  const std::size_t first = stack_.size() - count;
  for (std::size_t i = first; i < first + count; ++i) indices.push_back(stack_.take(i));
  stack_.truncate(first);
  auto updated = indexed_update(load(step), indices.data(), count, replacement);
  if (!updated) throw RunError{updated.error()};
  store(step, std::move(*updated));
  read_clock_soon();
}

void Machine::binary(const Step& step) {
  if (stack_.size() < 2) throw RunError{Problem::InternalError};
  Value& left = stack_[stack_.size() - 2];
  const Value& right = stack_.back();
  if (left.is_number() && right.is_number()) {
    const double a = left.as_number();
    const double b = right.as_number();
    double result = 0;
    switch (step.binary_op) {
      case BinaryOperator::Add:
        result = a + b;
        break;
      case BinaryOperator::Subtract:
        result = a - b;
        break;
      case BinaryOperator::Multiply:
        result = a * b;
        break;
      case BinaryOperator::Less:
        left.overwrite_plain(Value::boolean(a < b));
        stack_.pop();
        return;
      case BinaryOperator::LessEqual:
        left.overwrite_plain(Value::boolean(a <= b));
        stack_.pop();
        return;
      case BinaryOperator::Greater:
        left.overwrite_plain(Value::boolean(a > b));
        stack_.pop();
        return;
      case BinaryOperator::GreaterEqual:
        left.overwrite_plain(Value::boolean(a >= b));
        stack_.pop();
        return;
      case BinaryOperator::Equal:
        left.overwrite_plain(Value::boolean(a == b));
        stack_.pop();
        return;
      case BinaryOperator::NotEqual:
        left.overwrite_plain(Value::boolean(a != b));
        stack_.pop();
        return;
      default:
        goto general;  // division and remainder check their divisor first
    }
    if (!std::isfinite(result)) throw RunError{Problem::NonFiniteResult};
    left.overwrite_plain(Value::number(result));
    stack_.pop();
    return;
  }
general:
  const Value r = pop();
  const Value l = pop();
  if (!l.is_number() || !r.is_number()) read_clock_soon();
  auto result = binary_operation(step.binary_op, l, r);
  if (!result) throw RunError{result.error()};
  push(std::move(*result));
}

void Machine::print() {
  const Value v = pop();
  read_clock_soon();
  std::string formatted;
  if (!v.is_text()) {
    auto text = display_text(v);
    if (!text) throw RunError{text.error()};
    formatted = std::move(*text);
  }
  const std::string& line = v.is_text() ? v.as_text() : formatted;
  if (output_.size() + line.size() >= limits_.max_output_bytes) {
    throw RunError{Problem::OutputLimit};
  }
  output_ += line;
  output_ += '\n';
}

bool Machine::repeat_start() {
  const Value v = pop();
  if (!v.is_number()) throw RunError{Problem::ExpectedNumber};
  const double count = v.as_number();
  if (count < 0 || count > MachineLimits::max_repeat_count || count != std::trunc(count)) {
    throw RunError{Problem::InvalidRepeatCount};
  }
  if (count == 0) return true;
  loops_.push_back(static_cast<std::uint64_t>(count));
  return false;
}

void Machine::make_array(const Step& step) {
  const std::size_t count = step.operand;
  if (stack_.size() < count) throw RunError{Problem::InternalError};
  std::vector<Value> elements;
  elements.reserve(count);
  const std::size_t first = stack_.size() - count;
  for (std::size_t i = first; i < first + count; ++i) elements.push_back(stack_.take(i));
  stack_.truncate(first);
  auto array = nuvra::make_array(std::move(elements));
  if (!array) throw RunError{array.error()};
  push(std::move(*array));
  read_clock_soon();
}

void Machine::index_get() {
  const Value index = pop();
  const Value target = pop();
  auto element = nuvra::index_get(target, index);
  if (!element) throw RunError{element.error()};
  push(std::move(*element));
}

template void Machine::execute_loop<false>();

RunResult run(const CompiledProgram& program, const RunLimits& limits,
              const std::atomic<bool>& cancel, InputProvider& input, RunObserver* observer) {
  return Machine(program, limits, cancel, input, observer).run();
}

RunResult run_source(std::string_view source, const RunLimits& limits,
                     const std::atomic<bool>& cancel, InputProvider& input, RunObserver* observer) {
  const auto start = std::chrono::steady_clock::now();
  RunResult result;
  auto compiled = compile(source);
  if (compiled) {
    result = run(*compiled, limits, cancel, input, observer);
  } else {
    result.success = false;
    result.diagnostics = std::move(compiled.error());
  }
  result.execution_time_ms = whole_milliseconds(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace nuvra
