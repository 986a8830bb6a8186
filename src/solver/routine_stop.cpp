/*
 * Carries a failure's console records inside the exception as text formatted at construction, so
 * whoever catches it can print them later, apart from the what() message.
 */
#include "solver/routine_stop.h"

#include <ostream>
#include <sstream>

namespace slurox::solver {

RoutineStop::RoutineStop(StopKind kind, const std::string& what,
                         std::initializer_list<Record> records)
    : std::runtime_error(what), kind_(kind) {
  // Formatted now because the list's backing array may be gone once the exception is caught.
  std::ostringstream text;
  for (const Record& record : records) output::write_free(text, record);
  records_ = text.str();
}

void RoutineStop::write_to(std::ostream& console) const { console << records_; }

RoutineStop numerical_failure(const std::string& what,
                              std::initializer_list<RoutineStop::Record> records) {
  return RoutineStop(StopKind::NumericalFailure, what, records);
}

}  // namespace slurox::solver
