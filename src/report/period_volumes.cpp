/*
 * Lays the periods' water volumes out as bands of a stacked chart, with water gained piled up from
 * zero and water taken away piled down. The list in period_volumes sets the names, the directions
 * and the stacking order, earlier entries lying nearer the axis.
 */
#include "report/period_volumes.h"

namespace slurox::report {

const std::vector<PeriodVolume>& period_volumes() {
  static const std::vector<PeriodVolume> volumes{
      {"bleed", &PeriodRow::bleed, false},
      {"expelled top", &PeriodRow::expelled_top, false},
      {"expelled base", &PeriodRow::expelled_base, false},
      {"rain", &PeriodRow::rain, false},
      {"evaporation", &PeriodRow::evaporation, true},
      {"decant", &PeriodRow::decant, true},
  };
  return volumes;
}

std::vector<StackedArea> stacked_period_volumes(const std::vector<PeriodRow>& periods,
                                                double start) {
  // The height reached so far up and down in each period.
  std::vector<double> above(periods.size(), 0.0);
  std::vector<double> below(periods.size(), 0.0);
  std::vector<StackedArea> areas;
  for (const PeriodVolume& v : period_volumes()) {
    StackedArea area{v.name, v.taken_away, true, {}, {}};
    std::vector<double>& reached = v.taken_away ? below : above;
    // The copy has to be taken before the loop raises the heights in place: after a bleed of 5, an
    // expelled top of 2 has its foot at 5 and its edge at 7.
    std::vector<double> feet = reached;
    for (std::size_t k = 0; k < periods.size(); ++k) {
      const double volume = periods[k].*v.field;
      if (volume != 0.0) area.empty = false;
      reached[k] += v.taken_away ? -volume : volume;
    }
    for (std::size_t k = 0; k < periods.size(); ++k) {
      // A row holds only its end, so a period begins where the row before ended, and the first at
      // `start`.
      const double begin = k == 0 ? start : periods[k - 1].time;
      area.time.insert(area.time.end(), {begin, periods[k].time});
      area.volume.insert(area.volume.end(), {reached[k], reached[k]});
    }
    // The outline ran forward along the outer edge and now returns along the feet, last period
    // first, which closes the band.
    for (std::size_t k = periods.size(); k-- > 0;) {
      const double begin = k == 0 ? start : periods[k - 1].time;
      area.time.insert(area.time.end(), {periods[k].time, begin});
      area.volume.insert(area.volume.end(), {feet[k], feet[k]});
    }
    areas.push_back(std::move(area));
  }
  return areas;
}

}  // namespace slurox::report
