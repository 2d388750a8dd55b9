// A run an observer watches: the instruction loop that stops before each statement, and what it
// shows there.
#include <algorithm>

#include "machine.hpp"
#include "machine_loop.hpp"

namespace nuvra {

template void Machine::execute_loop<true>();

// Shows the observer the run before the statement at pc_. For a watcher, neither building the
// moment nor its wait is run time: a watched run meets its time budget as the same run
// unwatched. An observer that takes run time (a trace) has all of it counted.
void Machine::show_moment() {
  last_statement_ = statement_at_[pc_];
  if (!observer_->wants_moment(last_statement_.line)) return;
  const Clock::time_point before = Clock::now();
  fill_moment();
  observer_->before_statement(moment_, cancel_);
  moment_.segments.clear();
  moment_.returned.clear();
  const bool run_time = observer_->takes_run_time();
  if (!run_time) input_wait_ += Clock::now() - before;
  if (cancel_.load()) throw RunError{Problem::Cancelled};
  if (run_time && timed_out()) throw RunError{Problem::Timeout};
}

void Machine::show_end() {
  fill_moment();
  observer_->run_ended(moment_);
}

void Machine::note_call(const Value* arguments, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ", ";
    text += written_preview(arguments[i], kObservedArgumentLength);
  }
  call_arguments_.push_back(std::move(text));
}

void Machine::note_return(const Value& result) {
  std::vector<ObservedReturn>& returned = moment_.returned;
  if (returned.size() == kObservedReturns) returned.erase(returned.begin());
  const Step& call = code_[frames_.back().return_pc - 1];
  returned.push_back({function_names_[call.operand], std::move(call_arguments_.back()),
                      written_preview(result, kObservedTextLength)});
  call_arguments_.pop_back();
}

void Machine::fill_moment() {
  RunMoment& m = moment_;
  m.line = last_statement_.line;
  m.column = last_statement_.column;
  m.depth = frames_.size();
  m.calls.clear();
  for (std::size_t f = frames_.size(); f-- > 0;) {
    const Step& call = code_[frames_[f].return_pc - 1];
    m.calls.push_back({function_names_[call.operand], call.line, call_arguments_[f]});
  }
  m.variables.clear();
  const auto add = [&](std::uint32_t name, ObservedVariable::Scope scope, const Value& value) {
    m.variables.push_back({names_[name], scope, written_preview(value, kObservedTextLength)});
  };
  if (!frames_.empty()) {
    const FunctionLayout& function = functions_[code_[frames_.back().return_pc - 1].operand];
    for (std::size_t slot = 0; slot < function.slots; ++slot) {
      if (locals_[slot].activation == activation_) {
        add(function.slot_names[slot], ObservedVariable::Scope::Local, locals_[slot].value);
      }
    }
  }
  const std::size_t locals = m.variables.size();
  for (std::uint32_t n = 0; n < globals_.size(); ++n) {
    if (!globals_[n].is_empty()) add(n, ObservedVariable::Scope::Global, globals_[n]);
  }
  const auto by_name = [](const ObservedVariable& a, const ObservedVariable& b) {
    return a.name < b.name;
  };
  std::sort(m.variables.begin(), m.variables.begin() + static_cast<std::ptrdiff_t>(locals),
            by_name);
  std::sort(m.variables.begin() + static_cast<std::ptrdiff_t>(locals), m.variables.end(), by_name);
  m.turtle_x = turtle_.x();
  m.turtle_y = turtle_.y();
  m.turtle_heading = turtle_.heading();
  m.output = output_;
  m.time_up = time_up();
}

}  // namespace nuvra
