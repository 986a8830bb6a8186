/*
 * Writes a run's closing profile, final height and stopping time to one stream, in that order.
 */
#include "output/conpro.h"

#include <ostream>

#include "base/one_based.h"
#include "output/record_writer.h"

namespace slurox::output {
namespace {

constexpr FieldList kFinalHeight{"(' ',G10.5,'\t\tFINAL HEIGHT OF SOIL')"};
constexpr FieldList kStoppingTime{"(' ',G10.5,'\t\tSTOPPING TIME')"};

}  // namespace

void conpro(std::ostream& input, std::span<const double> ZNODE_storage,
            std::span<const double> EVOID_storage, double TIME, double K0, std::int32_t NLIST,
            double HREF) {
  const OneBased ZNODE(ZNODE_storage);
  const OneBased EVOID(EVOID_storage);
  const std::int32_t N = NLIST;
  // With 501 nodes this writes 51 pairs, from node 501 down to node 1; with 500 it would end at
  // node 10.
  for (std::int32_t i = N; i >= 1; i -= 10) write_free(input, {EVOID(i), ZNODE(i)});
  write_record(input, kFinalHeight, {ZNODE(N)});
  // HREF / K0 turns the normalised time into real time.
  write_record(input, kStoppingTime, {TIME * HREF / K0});
}

}  // namespace slurox::output
