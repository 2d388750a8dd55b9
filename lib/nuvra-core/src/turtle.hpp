// The turtle: a pen that moves, turns and changes colour, drawing one SVG path per move.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "nuvra/core/compiler.hpp"
#include "nuvra/core/observer.hpp"
#include "nuvra/core/value.hpp"

namespace nuvra {

class Turtle {
 public:
  explicit Turtle(std::uint64_t max_segments) : max_segments_(max_segments) {}

  std::expected<void, Problem> command(TurtleCommand command, const Value& argument);

  // The drawing as one SVG document, or none when nothing was drawn.
  std::optional<std::string> svg() const;

  // A watched run also gets each segment as it is drawn.
  void record_segments_into(std::vector<ObservedSegment>* segments) { recorded_ = segments; }
  double x() const { return x_; }
  double y() const { return y_; }
  double heading() const { return heading_; }

 private:
  std::expected<void, Problem> move(double distance);

  std::uint64_t max_segments_;
  double x_ = 0, y_ = 0;
  double heading_ = -90;  // degrees; 0 points to +x, 90 down
  std::string_view colour_ = "#3b82f6";
  double min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
  std::uint64_t segment_count_ = 0;
  std::string segments_;  // the path elements, in drawing order
  std::vector<ObservedSegment>* recorded_ = nullptr;
};

}  // namespace nuvra
