#pragma once
// A stop met by a routine of the run: a condition the run cannot go on from,
// with the console records that say what it is. A routine writes nothing of
// its stop: it throws a RoutineStop, and the driver of the run writes the
// records on the console, where the routine met the stop (nothing is written
// between the throw and the driver), and ends the run with the stop's status
// and description. The driver is run_session for a run and the guard of an
// exported routine for a routine its host calls.

#include <initializer_list>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::solver {

class RoutineStop : public std::runtime_error {
 public:
  // Each record is a list of free-form items, as write_free writes them; the
  // records are formatted here, in their order.
  using Record = std::initializer_list<output::FreeItem>;
  RoutineStop(StopKind kind, const std::string& what, std::initializer_list<Record> records);

  StopKind kind() const { return kind_; }
  std::int32_t status() const { return static_cast<std::int32_t>(kind_); }
  // The records as the console takes them, each ending with CR LF.
  const std::string& console_records() const { return records_; }
  void write_to(std::ostream& console) const;

 private:
  StopKind kind_;
  std::string records_;
};

// A numerical failure (StopKind::NumericalFailure).
RoutineStop numerical_failure(const std::string& what,
                              std::initializer_list<RoutineStop::Record> records);

}  // namespace slurox::solver
