// The machine of one run. Internal to the core: the public face is run() in vm.hpp.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "nuvra/core/compiler.hpp"
#include "nuvra/core/input.hpp"
#include "nuvra/core/value.hpp"
#include "nuvra/core/vm.hpp"
#include "turtle.hpp"

namespace nuvra {

// Thrown by an instruction that fails; the loop adds the instruction's position.
struct RunError {
  Problem problem;
  std::string argument = {};  // E200's variable name
};

// An instruction as the machine runs it: variable names resolved to slots.
struct Step {
  Op op;
  TokenKind binary_op;
  std::int32_t local;   // variable instructions in a function body: the frame slot, or -1
  std::uint32_t index;  // variables: the global slot; PushText: the constant
  double number;
  std::uint64_t operand;
  Position at;
};

struct FunctionLayout {
  std::uint64_t entry;
  std::size_t params;
  std::size_t slots;  // params first, then every other name the body assigns
};

struct CallFrame {
  std::size_t function;
  std::size_t locals_base;
  std::uint64_t return_pc;
  std::size_t stack_base;
  std::size_t loop_base;
};

class Machine {
 public:
  Machine(const CompiledProgram& program, const RunLimits& limits, const std::atomic<bool>& cancel,
          InputProvider& input);
  RunResult run();

 private:
  using Clock = std::chrono::steady_clock;

  void link(const CompiledProgram& program);
  void execute(const Step& step);
  void call_builtin(BuiltinFunction function);
  Value giriz(const Value& prompt);

  bool timed_out();
  void check_memory(const Step& step);
  // Work that grows with the data (long texts, big arrays) makes the next budget check read the
  // clock, so a timeout is noticed promptly even when each instruction is slow.
  void read_clock_soon() { clock_countdown_ = 1; }

  void push(Value v) {
    stack_bytes_ += value_size(v);
    stack_.push_back(std::move(v));
  }
  Value pop() {
    if (stack_.empty()) throw RunError{Problem::InternalError};
    Value v = std::move(stack_.back());
    stack_.pop_back();
    stack_bytes_ -= value_size(v);
    return v;
  }
  void drop_stack_to(std::size_t height) {
    while (stack_.size() > height) pop();
  }

  const Value& load(const Step& step) const;
  void store(const Step& step, Value value);

  std::vector<Step> code_;
  std::vector<FunctionLayout> functions_;
  std::vector<Value> texts_;
  std::vector<std::string> names_;

  RunLimits limits_;
  const std::atomic<bool>& cancel_;
  InputProvider& input_;

  std::vector<Value> stack_;
  std::uint64_t stack_bytes_ = 0;
  std::vector<std::uint64_t> loops_;
  std::string output_;
  std::vector<Value> globals_;
  std::vector<Value> locals_;
  std::vector<CallFrame> frames_;
  std::uint64_t variable_count_ = 0;
  std::uint64_t variable_bytes_ = 0;

  Clock::time_point start_;
  Clock::duration input_wait_{0};
  std::uint32_t clock_countdown_ = 1;
  std::uint64_t pc_ = 0;
  std::uint64_t executed_ = 0;
  Turtle turtle_;
};

}  // namespace nuvra
