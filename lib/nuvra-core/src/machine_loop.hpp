// The machine's instruction loop, for vm.cpp (runs nobody watches) and watched_run.cpp (runs
// an observer watches) to instantiate each in its own unit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "machine.hpp"

namespace nuvra {

// The budget checks come before every instruction: cancel flag, time, instruction count; the
// memory check after each one that completes and can make the held values grow (the others
// only move or drop values, so the sum they leave is never larger than the one checked before).
//
// Dispatch is threaded: every handler ends with its own jump to the next one, which lets the
// processor predict the jumps of a loop body one by one. Labels as values are a GNU extension
// that g++ and clang both have; clang also wants no handler to hold an object with a destructor,
// so handlers that need one call a member function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
// g++ would merge the handlers' identical jumps into one, which leaves the processor a single
// jump to predict for every instruction.
#if defined(__GNUC__) && !defined(__clang__)
#define NUVRA_KEEP_EACH_JUMP __attribute__((optimize("no-crossjumping", "no-gcse")))
#else
#define NUVRA_KEEP_EACH_JUMP
#endif

template <bool Watched>
NUVRA_KEEP_EACH_JUMP void Machine::execute_loop() {
  // One handler per instruction, labelled with its name: a missing one does not compile.
  static const void* const kHandlers[] = {
#define NUVRA_HANDLER(name, ...) &&name,
      NUVRA_INSTRUCTIONS(NUVRA_HANDLER) NUVRA_SPECIAL_HANDLERS(NUVRA_HANDLER)
#undef NUVRA_HANDLER
  };
  static_assert(std::size(kHandlers) == static_cast<std::size_t>(Handler::Count));
  const Step* const code = code_.data();
  // The next instruction, the top of the stack and the clock's countdown stay in registers:
  // the members get them back before a function that uses them runs, when the loop ends and
  // when an instruction fails.
  const Step* ip = code + pc_;
  Value* sp = stack_.top_pointer();
  // The count is not kept on its own: it is `mark` less the countdown, which every instruction
  // lowers by one, so the one counter an instruction touches is the countdown.
  std::uint32_t countdown = clock_countdown_;
  std::uint64_t mark = executed_ + countdown;
  // Read through a register of its own: the member would be read again after every store.
  const std::atomic<bool>& cancel = cancel_;
#define NUVRA_EXECUTED() (mark - countdown)
  // Takes the countdown back from the member, which a function may have changed (see
  // read_clock_soon), keeping the count.
#define NUVRA_RELOAD_COUNTDOWN()                \
  do {                                          \
    mark = NUVRA_EXECUTED() + clock_countdown_; \
    countdown = clock_countdown_;               \
  } while (false)
// The running instruction is the one before `ip`: one register less for the handlers.
#define step (ip - 1)

  // The program ends at an instruction of the machine's own past the last (see link), which
  // stops without checking or counting anything.
#define NUVRA_NEXT()                                          \
  do {                                                        \
    ++ip;                                                     \
    goto* kHandlers[static_cast<std::size_t>(step->handler)]; \
  } while (false)
  // Each instruction's handler begins with the checks, run with the count of the instructions
  // before it. The clock's countdown also stops at the end of the instruction budget (see
  // check_budgets), so a run nobody watches compares the count only then; a watcher's pause
  // resets the countdown, so a watched run compares it every time.
#define NUVRA_CHECKS()                                                                   \
  do {                                                                                   \
    if (cancel.load(std::memory_order_relaxed)) fail(Problem::Cancelled);                \
    if (countdown == 1) {                                                                \
      check_budgets(NUVRA_EXECUTED());                                                   \
      ++clock_countdown_; /* this instruction's share, taken below */                    \
      NUVRA_RELOAD_COUNTDOWN();                                                          \
    }                                                                                    \
    if constexpr (Watched) {                                                             \
      if (NUVRA_EXECUTED() >= limits_.max_instructions) fail(Problem::InstructionLimit); \
      if (step->starts_statement) {                                                      \
        pc_ = static_cast<std::uint64_t>(step - code);                                   \
        clock_countdown_ = countdown;                                                    \
        show_moment();                                                                   \
        NUVRA_RELOAD_COUNTDOWN();                                                        \
      }                                                                                  \
    }                                                                                    \
    --countdown;                                                                         \
  } while (false)
#define NUVRA_CHECK_MEMORY_AND_NEXT()                                                 \
  do {                                                                                \
    if (variable_bytes_ + stack_.bytes_below(sp) > MachineLimits::max_memory_bytes) { \
      fail(Problem::MemoryLimit);                                                     \
    }                                                                                 \
    NUVRA_NEXT();                                                                     \
  } while (false)

  // Handlers that use the stack through the machine's functions hand them the top first.
#define NUVRA_WITH_STACK(work)    \
  do {                            \
    stack_.set_top(sp);           \
    clock_countdown_ = countdown; \
    work;                         \
    sp = stack_.top_pointer();    \
    NUVRA_RELOAD_COUNTDOWN();     \
  } while (false)
  // Every slot above the top is empty: a push writes it without a value to drop first.
#define NUVRA_PUSH_COPY(value)                                                                   \
  do {                                                                                           \
    const Value& pushed = value;                                                                 \
    if (sp == stack_.end_pointer()) NUVRA_WITH_STACK(stack_.make_room());                        \
    if (pushed.is_shared()) stack_.add_extra(static_cast<std::int64_t>(value_size(pushed)) - 8); \
    ::new (static_cast<void*>(sp++)) Value(pushed);                                              \
  } while (false)
#define NUVRA_DEPTH() static_cast<std::size_t>(sp - stack_.base_pointer())

  try {
    NUVRA_NEXT();

  End:
    --ip;
    goto finished;

  PushNumber:
    NUVRA_CHECKS();
    if (sp == stack_.end_pointer()) NUVRA_WITH_STACK(stack_.make_room());
    (sp++)->overwrite_plain(Value::number(step->number));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  PushText:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(push(texts_[step->index]));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  LoadVar:
    NUVRA_CHECKS();
  loadvar_checked:
    NUVRA_PUSH_COPY(load(*step));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  StoreVar:
    NUVRA_CHECKS();
  storevar_checked : {
    // A number over a number changes neither the count of variables nor their size.
    if (NUVRA_DEPTH() > 0 && sp[-1].is_number()) {
      Value* slot = nullptr;
      if (step->local >= 0 && !frames_.empty()) {
        LocalSlot& local = locals_[step->local];
        if (local.activation == activation_) slot = &local.value;
      } else {
        slot = &globals_[step->index];
      }
      if (slot && slot->is_number()) {
        slot->overwrite_plain(sp[-1]);
        (--sp)->clear_plain();
        NUVRA_NEXT();
      }
    }
    NUVRA_WITH_STACK(store(*step, pop()));
    NUVRA_NEXT();
  }
  StoreIndexed:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(store_indexed(*step));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  NegateNumber:
    NUVRA_CHECKS();
    if (NUVRA_DEPTH() == 0) fail(Problem::InternalError);
    if (!sp[-1].is_number()) fail(Problem::ExpectedNumber);
    sp[-1].overwrite_plain(Value::number(-sp[-1].as_number()));
    NUVRA_NEXT();
  BinaryOp:
    NUVRA_CHECKS();
  binaryop_checked:
    NUVRA_WITH_STACK(binary(*step));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  PrintValue:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(print());
    NUVRA_NEXT();
  JumpIfFalse:
    NUVRA_CHECKS();
    if (NUVRA_DEPTH() > 0 && sp[-1].is_bool()) {
      if (!sp[-1].as_bool()) ip = code + step->target;
      (--sp)->clear_plain();
      NUVRA_NEXT();
    }
    NUVRA_WITH_STACK(if (!is_truthy(pop())) ip = code + step->target);
    NUVRA_NEXT();
  Jump:
    NUVRA_CHECKS();
    ip = code + step->target;
    NUVRA_NEXT();
  RepeatStart:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(if (repeat_start()) ip = code + step->target);
    NUVRA_NEXT();
  RepeatEnd:
    NUVRA_CHECKS();
    {
      const std::size_t floor = frames_.empty() ? 0 : frames_.back().loop_base;
      if (loops_.size() <= floor) fail(Problem::InternalError);
      if (loops_.back() == 1) {
        loops_.pop_back();
      } else {
        --loops_.back();
        ip = code + step->target;
      }
      NUVRA_NEXT();
    }
  Turtle:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(turtle(*step));
    NUVRA_NEXT();
  CallBuiltin:
    NUVRA_CHECKS();
    if (step->operand > static_cast<std::uint64_t>(BuiltinFunction::Ayyr)) {
      fail(Problem::InternalError);
    }
    NUVRA_WITH_STACK(call_builtin(static_cast<BuiltinFunction>(step->operand)));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  MakeArray:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(make_array(*step));
    NUVRA_CHECK_MEMORY_AND_NEXT();
  IndexGet:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(index_get());
    NUVRA_CHECK_MEMORY_AND_NEXT();
  CallFunction:
    NUVRA_CHECKS();
    {
      if (step->operand >= functions_.size()) fail(Problem::InternalError);
      FunctionLayout& function = functions_[step->operand];
      if (frames_.size() >= MachineLimits::max_call_depth) fail(Problem::CallDepthLimit);
      const std::size_t k = function.params;
      if (NUVRA_DEPTH() < k) fail(Problem::InternalError);
      Value* const arguments = sp - k;
      std::uint64_t bytes = 0;
      for (std::size_t i = 0; i < k; ++i) bytes += value_size(arguments[i]);
      if (variable_count_ + k > MachineLimits::max_variables ||
          variable_bytes_ + bytes > MachineLimits::max_memory_bytes) {
        fail(Problem::MemoryLimit);
      }
      if constexpr (Watched) note_call(arguments, k);
      frames_.push() = CallFrame{saved_.size(),     static_cast<std::uint64_t>(ip - code),
                                 NUVRA_DEPTH() - k, loops_.size(),
                                 locals_,           activation_};
      LocalSlot* const locals = function.storage.data();
      const std::uint64_t activation = ++activations_;
      // The arguments become the parameters; what the slots held goes aside until the return.
      // The check above covered them all together.
      for (std::size_t i = 0; i < k; ++i) {
        LocalSlot& local = locals[i];
        SavedLocal& saved = saved_.push();
        saved.slot = static_cast<std::uint32_t>(i);
        saved.activation = local.activation;
        saved.value.take_over(local.value);
        local.value.take_over(arguments[i]);
        local.activation = activation;
      }
      sp -= k;
      stack_.add_extra(static_cast<std::int64_t>(8 * k) - static_cast<std::int64_t>(bytes));
      variable_bytes_ += bytes;
      variable_count_ += k;
      locals_ = locals;
      activation_ = activation;
      ip = code + function.entry;  // made no later than the end when linked
      NUVRA_NEXT();
    }
  ReturnValue:
    NUVRA_CHECKS();
    {
      if (frames_.empty() || NUVRA_DEPTH() == 0) fail(Problem::InternalError);
      if constexpr (Watched) note_return(sp[-1]);
      const CallFrame& frame = frames_.back();
      // Every slot this activation assigned gets back what it held before the call.
      while (saved_.size() > frame.saved_base) {
        SavedLocal& saved = saved_.back();
        LocalSlot& local = locals_[saved.slot];
        --variable_count_;
        variable_bytes_ -= value_size(local.value);
        local.value = std::move(saved.value);
        local.activation = saved.activation;
        saved_.pop();
      }
      locals_ = frame.caller_locals;
      activation_ = frame.caller_activation;
      // The result takes the place of the callee's first entry on the stack.
      if (NUVRA_DEPTH() != frame.stack_base + 1)
        NUVRA_WITH_STACK(stack_.keep_top_at(frame.stack_base));
      if (loops_.size() > frame.loop_base) loops_.resize(frame.loop_base);
      ip = code + frame.return_pc;
      frames_.pop();
      NUVRA_NEXT();
    }
  Pop:
    NUVRA_CHECKS();
    NUVRA_WITH_STACK(pop());
    NUVRA_NEXT();

    // Each falls back to the general handler of its instruction when the fast case is not met.
  LoadLocal:
    NUVRA_CHECKS();
    if (!frames_.empty()) {
      const LocalSlot& local = locals_[step->local];
      if (local.activation == activation_) {
        NUVRA_PUSH_COPY(local.value);
        NUVRA_CHECK_MEMORY_AND_NEXT();
      }
    }
    goto loadvar_checked;
  StoreLocal:
    NUVRA_CHECKS();
    if (!frames_.empty() && NUVRA_DEPTH() > 0 && sp[-1].is_number()) {
      LocalSlot& local = locals_[step->local];
      if (local.activation == activation_ && local.value.is_number()) {
        local.value.overwrite_plain(sp[-1]);
        (--sp)->clear_plain();
        NUVRA_NEXT();
      }
    }
    goto storevar_checked;

#define NUVRA_NUMBERS_GIVE(make)                   \
  do {                                             \
    if (NUVRA_DEPTH() >= 2) {                      \
      Value& left = sp[-2];                        \
      const Value& right = sp[-1];                 \
      if (left.is_number() && right.is_number()) { \
        const double a = left.as_number();         \
        const double b = right.as_number();        \
        make;                                      \
        (--sp)->clear_plain();                     \
        NUVRA_NEXT();                              \
      }                                            \
    }                                              \
    goto binaryop_checked;                         \
  } while (false)
#define NUVRA_NUMBER(expression)                              \
  const double result = expression;                           \
  if (!std::isfinite(result)) fail(Problem::NonFiniteResult); \
  left.overwrite_plain(Value::number(result))
  Add:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(NUVRA_NUMBER(a + b));
  Subtract:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(NUVRA_NUMBER(a - b));
  Multiply:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(NUVRA_NUMBER(a * b));
  Equal:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(left.overwrite_plain(Value::boolean(a == b)));
  NotEqual:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(left.overwrite_plain(Value::boolean(a != b)));
  Less:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(left.overwrite_plain(Value::boolean(a < b)));
  LessEqual:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(left.overwrite_plain(Value::boolean(a <= b)));
  Greater:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(left.overwrite_plain(Value::boolean(a > b)));
  GreaterEqual:
    NUVRA_CHECKS();
    NUVRA_NUMBERS_GIVE(left.overwrite_plain(Value::boolean(a >= b)));
#undef NUVRA_NUMBER
#undef NUVRA_NUMBERS_GIVE

    // A local, a number and an operator: the load runs alone when a budget could stop one of
    // the three, when the local is not a number of this activation, or when the result is not
    // finite, so every stop and every fault comes at the instruction it would without the
    // join. A watched run stops before each statement, so it runs them one by one.
#define NUVRA_LOCAL_AND(make)                                                                  \
  do {                                                                                         \
    if constexpr (!Watched) {                                                                  \
      if (countdown > 3 && !frames_.empty() && stack_.end_pointer() - sp >= 2) {               \
        const LocalSlot& local = locals_[step->local];                                         \
        if (local.activation == activation_ && local.value.is_number() &&                      \
            variable_bytes_ + stack_.bytes_below(sp + 2) <= MachineLimits::max_memory_bytes) { \
          const double a = local.value.as_number();                                            \
          const double b = step[1].number;                                                     \
          make;                                                                                \
        }                                                                                      \
      }                                                                                        \
    }                                                                                          \
    goto LoadLocal;                                                                            \
  } while (false)
#define NUVRA_GIVE(value)                                               \
  if (cancel.load(std::memory_order_relaxed)) fail(Problem::Cancelled); \
  (sp++)->overwrite_plain(value);                                       \
  countdown -= 3;                                                       \
  ip += 2;                                                              \
  NUVRA_NEXT()
#define NUVRA_GIVE_NUMBER(expression)  \
  const double result = expression;    \
  if (std::isfinite(result)) {         \
    NUVRA_GIVE(Value::number(result)); \
  }
  LocalAndAdd:
    NUVRA_LOCAL_AND(NUVRA_GIVE_NUMBER(a + b));
  LocalAndSubtract:
    NUVRA_LOCAL_AND(NUVRA_GIVE_NUMBER(a - b));
  LocalAndMultiply:
    NUVRA_LOCAL_AND(NUVRA_GIVE_NUMBER(a * b));
  LocalAndEqual:
    NUVRA_LOCAL_AND(NUVRA_GIVE(Value::boolean(a == b)));
  LocalAndNotEqual:
    NUVRA_LOCAL_AND(NUVRA_GIVE(Value::boolean(a != b)));
  LocalAndLess:
    NUVRA_LOCAL_AND(NUVRA_GIVE(Value::boolean(a < b)));
  LocalAndLessEqual:
    NUVRA_LOCAL_AND(NUVRA_GIVE(Value::boolean(a <= b)));
  LocalAndGreater:
    NUVRA_LOCAL_AND(NUVRA_GIVE(Value::boolean(a > b)));
  LocalAndGreaterEqual:
    NUVRA_LOCAL_AND(NUVRA_GIVE(Value::boolean(a >= b)));
#undef NUVRA_GIVE_NUMBER
#undef NUVRA_GIVE
#undef NUVRA_LOCAL_AND
  } catch (...) {
    stack_.set_top(sp);
    executed_ = NUVRA_EXECUTED();
    current_ = step;
    throw;
  }
finished:
  stack_.set_top(sp);
  pc_ = static_cast<std::uint64_t>(ip - code);
  executed_ = NUVRA_EXECUTED();

#undef step
#undef NUVRA_RELOAD_COUNTDOWN
#undef NUVRA_EXECUTED
#undef NUVRA_DEPTH
#undef NUVRA_PUSH_COPY
#undef NUVRA_WITH_STACK
#undef NUVRA_CHECK_MEMORY_AND_NEXT
#undef NUVRA_NEXT
}
#pragma GCC diagnostic pop

}  // namespace nuvra
