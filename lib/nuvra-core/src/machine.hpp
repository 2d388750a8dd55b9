// The machine of one run. Internal to the core: the public face is run() in vm.hpp.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nuvra/core/compiler.hpp"
#include "nuvra/core/input.hpp"
#include "nuvra/core/observer.hpp"
#include "nuvra/core/value.hpp"
#include "nuvra/core/vm.hpp"
#include "turtle.hpp"
#include "value_stack.hpp"

namespace nuvra {

// Thrown by an instruction that fails; the loop adds the instruction's position.
struct RunError {
  Problem problem;
  std::string argument = {};  // E200's variable name
};

// Handlers of their own for the commonest forms of some instructions, picked once when the
// program is linked: each runs and counts as the instruction it stands for, without looking
// again at what its operands already say. A LocalAnd handler runs a local's load, the number
// pushed after it and the operator after that in one go, counted as the three, when none of the
// three could stop the run; otherwise the load runs alone.
#define NUVRA_NUMBER_OPERATORS(X) \
  X(Add)                          \
  X(Subtract)                     \
  X(Multiply)                     \
  X(Equal)                        \
  X(NotEqual)                     \
  X(Less)                         \
  X(LessEqual)                    \
  X(Greater)                      \
  X(GreaterEqual)
#define NUVRA_SPECIAL_HANDLERS(X) \
  X(LoadLocal)                    \
  X(StoreLocal)                   \
  NUVRA_NUMBER_OPERATORS(X)       \
  X(LocalAndAdd)                  \
  X(LocalAndSubtract)             \
  X(LocalAndMultiply)             \
  X(LocalAndEqual)                \
  X(LocalAndNotEqual)             \
  X(LocalAndLess)                 \
  X(LocalAndLessEqual)            \
  X(LocalAndGreater)              \
  X(LocalAndGreaterEqual)         \
  X(End)

enum class Handler : std::uint8_t {
#define NUVRA_HANDLER_ENUMERATOR(name, ...) name,
  NUVRA_INSTRUCTIONS(NUVRA_HANDLER_ENUMERATOR) NUVRA_SPECIAL_HANDLERS(NUVRA_HANDLER_ENUMERATOR)
#undef NUVRA_HANDLER_ENUMERATOR
      Count
};

static_assert(static_cast<std::size_t>(Handler::Pop) == static_cast<std::size_t>(Op::Pop),
              "an instruction's own handler has its number");
static_assert(static_cast<int>(Handler::LocalAndGreaterEqual) -
                      static_cast<int>(Handler::LocalAndAdd) ==
                  static_cast<int>(Handler::GreaterEqual) - static_cast<int>(Handler::Add),
              "an operator's LocalAnd handler is as far from the first as its own");

// An instruction as the machine runs it, 32 bytes: variable names resolved to slots.
struct Step {
  Op op;
  bool starts_statement;  // where a watched run stops to show the child
  BinaryOperator binary_op;
  Handler handler;
  std::int32_t local;   // variable instructions in a function body: the frame slot, or -1
  std::uint32_t index;  // variables: the global slot; PushText: the constant
  std::uint32_t line;   // sources are at most 1 MiB, so positions fit
  std::uint32_t column;
  std::uint32_t target;  // jumps: the operand, or the end of the code for one beyond it
  union {
    double number;          // PushNumber
    std::uint64_t operand;  // everything else
  };
};
static_assert(sizeof(Step) == 32, "two instructions to a cache line");

// A function's variables live in one array per function, shared by all its activations
// (shallow binding): a slot belongs to the running activation only when it carries that
// activation's number, and the value it held before is kept aside until the call returns. So a
// call costs what it assigns, not how many names its body could assign.
struct LocalSlot {
  Value value;
  std::uint64_t activation = 0;  // the activation that assigned it; 0 for none
};

struct FunctionLayout {
  std::uint64_t entry;
  std::size_t params;
  std::size_t slots;                      // params first, then every other name the body assigns
  std::vector<LocalSlot> storage;         // one for each slot
  std::vector<std::uint32_t> slot_names;  // each slot's name, as an index into the names
};

// What a slot held before the running activation first assigned it.
struct SavedLocal {
  std::uint32_t slot = 0;
  std::uint64_t activation = 0;
  Value value;
};

struct CallFrame {
  std::size_t saved_base = 0;  // the callee's entries in saved_ begin here
  std::uint64_t return_pc = 0;
  std::size_t stack_base = 0;
  std::size_t loop_base = 0;
  LocalSlot* caller_locals = nullptr;
  std::uint64_t caller_activation = 0;
};

// A stack that never holds more than N entries, made once: a push is a store, never a move of
// the whole. The budgets keep it within N (the call depth, the count of variables).
template <typename T, std::size_t N>
class BoundedStack {
 public:
  BoundedStack() : items_(std::make_unique<T[]>(N)) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& back() { return items_[size_ - 1]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  // The next entry, for the caller to fill; it holds what pop() left there.
  T& push() { return items_[size_++]; }
  void pop() { --size_; }

 private:
  std::unique_ptr<T[]> items_;
  std::size_t size_ = 0;
};

class Machine {
 public:
  Machine(const CompiledProgram& program, const RunLimits& limits, const std::atomic<bool>& cancel,
          InputProvider& input, RunObserver* observer);
  RunResult run();

 private:
  using Clock = std::chrono::steady_clock;

  void link(const CompiledProgram& program);
  // Instantiated twice: a watched run stops before each statement, the other runs as if no one
  // could watch.
  template <bool Watched>
  void execute_loop();
  void show_moment();
  void show_end();
  void fill_moment();
  // A watched run keeps each call's arguments, and tells which calls came back with what.
  void note_call(const Value* arguments, std::size_t count);
  void note_return(const Value& result);
  bool timed_out();
  // When the clock's countdown runs out: the time budget, then the instruction budget; the
  // next countdown ends at the clock's next turn or at the last instruction allowed.
  void check_budgets(std::uint64_t executed);
  [[noreturn]] static void fail(Problem problem);
  Clock::time_point time_up() const;
  // Work that grows with the data (long texts, big arrays) makes the next budget check read the
  // clock, so a timeout is noticed promptly even when each instruction is slow.
  void read_clock_soon() { clock_countdown_ = 1; }

  // The instructions off the hot path.
  void store_indexed(const Step& step);
  void turtle(const Step& step);
  void binary(const Step& step);
  void print();
  bool repeat_start();  // true when the count is 0 and the body is skipped
  void make_array(const Step& step);
  void index_get();
  void call_builtin(BuiltinFunction function);
  Value giriz(const Value& prompt);

  void push(Value v) { stack_.push(std::move(v)); }
  Value pop() {
    if (stack_.empty()) throw RunError{Problem::InternalError};
    return stack_.pop();
  }

  const Value& load(const Step& step) const {
    if (step.local >= 0 && !frames_.empty()) {
      const LocalSlot& local = locals_[step.local];
      if (local.activation == activation_) return local.value;
    }
    const Value& global = globals_[step.index];
    if (global.is_empty()) undefined_variable(step);
    return global;
  }
  [[noreturn]] void undefined_variable(const Step& step) const;
  void store(const Step& step, Value value);
  // Replaces a held value, counting the change against the memory budget.
  void replace_held(Value& slot, Value&& value);
  // Gives the running activation its own value in a local slot.
  void bind_local(std::uint32_t slot, Value&& value);

  std::vector<Step> code_;
  std::vector<FunctionLayout> functions_;
  std::vector<std::string> function_names_;
  std::vector<Value> texts_;
  std::vector<std::string> names_;

  RunLimits limits_;
  const std::atomic<bool>& cancel_;
  InputProvider& input_;

  ValueStack stack_;
  std::vector<std::uint64_t> loops_;
  std::string output_;
  std::vector<Value> globals_;
  BoundedStack<CallFrame, MachineLimits::max_call_depth> frames_;
  // Every entry is a variable the budget counts, so there are never more than it allows; the
  // values of popped entries have been moved out.
  BoundedStack<SavedLocal, MachineLimits::max_variables> saved_;
  LocalSlot* locals_ = nullptr;    // the running function's slots
  std::uint64_t activation_ = 0;   // the running activation's number
  std::uint64_t activations_ = 0;  // numbers handed out so far
  std::uint64_t variable_count_ = 0;
  std::uint64_t variable_bytes_ = 0;

  Clock::time_point start_;
  Clock::duration input_wait_{0};
  std::uint32_t clock_countdown_ = 1;
  std::uint64_t pc_ = 0;
  std::uint64_t executed_ = 0;
  const Step* current_ = nullptr;  // the instruction being checked or run
  Turtle turtle_;

  RunObserver* observer_;
  std::vector<Position> statement_at_;       // a watched run's statement positions, by instruction
  RunMoment moment_;                         // reused from statement to statement
  Position last_statement_{};                // where the last statement began
  std::vector<std::string> call_arguments_;  // a watched run's, one per frame
};

}  // namespace nuvra
