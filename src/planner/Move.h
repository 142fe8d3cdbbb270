#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "planner/Random.h"
#include "planner/Solution.h"

namespace qx {

// Each piece's nearest pieces, nearest first: where the moves look for partners.
struct Neighbours {
  Neighbours(const PlanInstance& instance, std::size_t count);
  std::vector<std::vector<int>> near;
};

// One kind of change of a plan. propose() draws a change at random and weighs it without
// making it: the change of the penalised cost, or nothing when there was none to draw; apply()
// makes the change last proposed. The search draws the kinds by their weights and counts,
// for each, how often it was tried and how often it made the plan cheaper.
class Move {
 public:
  Move(const char* name, double weight) : name_(name), weight(weight) {}
  virtual ~Move() = default;
  Move(const Move&) = delete;
  Move& operator=(const Move&) = delete;

  const char* name() const { return name_; }
  virtual std::optional<double> propose(const Solution& solution, Random& random) = 0;
  virtual void apply(Solution& solution) = 0;
  // A move that rebuilds much of a plan draws and makes its change in place instead, between
  // the plan's mark() and its keep() or undo(), and gives the change of the penalised cost.
  virtual bool inPlace() const { return false; }
  virtual std::optional<double> change(Solution&, Random&) { return std::nullopt; }

 private:
  const char* name_;

 public:
  double weight;
  long long tries = 0;     // proposals weighed
  long long accepted = 0;  // applied
  long long gains = 0;     // applied and cheaper
};

// A change of up to two runs, described by where the pieces go: what the node moves share.
class EditMove : public Move {
 public:
  EditMove(const char* name, double weight, const Neighbours& neighbours)
      : Move(name, weight), neighbours_(neighbours) {}
  std::optional<double> propose(const Solution& solution, Random& random) final;
  void apply(Solution& solution) final;

 protected:
  // Draws the change (draw; by default piece u at random and v among its nearest) and works
  // out its edits (edits), with the new runs' visits when `visits`; false when the draw
  // found nothing to change.
  virtual bool draw(const Solution& solution, Random& random) { return drawPair(solution, random); }
  virtual bool edits(const Solution& solution, bool visits) = 0;
  // A partner of piece u among its nearest.
  int partner(int u, Random& random) const;
  // Piece u at random and v among its nearest: false when there is no other.
  bool drawPair(const Solution& solution, Random& random);

  const Neighbours& neighbours_;
  std::vector<Solution::RunEdit> edits_;
  int u_ = 0, v_ = 0;
};

// Piece u after (or before) a near piece v, or alone in a new run of any truck.
class RelocateMove : public EditMove {
 public:
  explicit RelocateMove(const Neighbours& n, double weight = 1) : EditMove("relocate", weight, n) {}

 private:
  bool draw(const Solution& solution, Random& random) override;
  bool edits(const Solution& solution, bool visits) override;
  bool before_ = false;
  bool newRun_ = false;
  std::size_t truck_ = 0, run_ = 0;
};

// Pieces u and v change places.
class SwapMove : public EditMove {
 public:
  explicit SwapMove(const Neighbours& n, double weight = 1) : EditMove("swap", weight, n) {}

 private:
  bool edits(const Solution& solution, bool visits) override;
};

// Two runs exchange their ends: after u the rest of v's run, after v the rest of u's.
class TailExchangeMove : public EditMove {
 public:
  explicit TailExchangeMove(const Neighbours& n, double weight = 1)
      : EditMove("tail exchange", weight, n) {}

 private:
  bool edits(const Solution& solution, bool visits) override;
};

// Within one run, the stretch from after u to v driven the other way (2-opt).
class ReverseMove : public EditMove {
 public:
  explicit ReverseMove(const Neighbours& n, double weight = 1) : EditMove("reverse", weight, n) {}

 private:
  bool edits(const Solution& solution, bool visits) override;
};

// Two or three pieces from u on, after a near piece v, as they were or backwards.
class StringMove : public EditMove {
 public:
  explicit StringMove(const Neighbours& n, double weight = 1) : EditMove("string", weight, n) {}

 private:
  bool draw(const Solution& solution, Random& random) override;
  bool edits(const Solution& solution, bool visits) override;
  std::size_t length_ = 2;
  bool backwards_ = false;
};

// A whole run to another place in the day of its truck or of another truck.
class RunMove : public Move {
 public:
  explicit RunMove(double weight = 1) : Move("run", weight) {}
  std::optional<double> propose(const Solution& solution, Random& random) override;
  void apply(Solution& solution) override;

 private:
  std::vector<Solution::RunEdit> edits_;
};

// Ruin and recreate after Christiaens and Vanden Berghe (2020), slack induction by string
// removals: strings of consecutive visits are taken out of a few runs near a piece drawn at
// random, then every piece taken out goes back where it costs least, skipping each place
// with a small chance (blinks), or into a new run (or, where leaf may be left, nowhere).
class RuinRecreateMove : public Move {
 public:
  RuinRecreateMove(const Neighbours& neighbours, double weight = 1)
      : Move("ruin and recreate", weight), neighbours_(neighbours) {}
  std::optional<double> propose(const Solution& solution, Random& random) override;
  void apply(Solution& solution) override;
  bool inPlace() const override { return true; }
  std::optional<double> change(Solution& solution, Random& random) override;

  // Puts every left-out piece back, in the order given, each where it costs least; with
  // `neighbours`, in a plan of many runs, only in the runs of its nearest pieces or a new one.
  static void recreate(Solution& solution, std::vector<int>& pieces, Random& random,
                       double blinkRate, const Neighbours* neighbours = nullptr);

 private:
  const Neighbours& neighbours_;
  std::unique_ptr<Solution> trial_;
};

}  // namespace qx
