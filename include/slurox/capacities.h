/*
 * The fixed capacities of a run, each under one name, shared by the C interface
 * (slurox.h) and the C++ one (legacy.hpp, case.hpp) and used by the
 * core itself.
 */
#ifndef SLUROX_CAPACITIES_H
#define SLUROX_CAPACITIES_H

/* Nodes a column can hold: the room in every node array of a host. */
#define SLUROX_NODE_CAPACITY 20000
/* Nodes of the base grid: a new or continued column, and every column after a
 * redistribution (10 x 51 - 9, 500 elements). */
#define SLUROX_BASE_NODES 501
/* Rows of a listing: every tenth node of the base grid, from the top down. */
#define SLUROX_RESULT_ROWS 51
/* Entries of the time tables: the output times and the filling stages. */
#define SLUROX_TABLE_CAPACITY 50

#ifdef __cplusplus
namespace slurox::inline v1 {
inline constexpr int kNodeCapacity = SLUROX_NODE_CAPACITY;
inline constexpr int kBaseNodes = SLUROX_BASE_NODES;
inline constexpr int kResultRows = SLUROX_RESULT_ROWS;
inline constexpr int kTableCapacity = SLUROX_TABLE_CAPACITY;
static_assert(kBaseNodes == 10 * kResultRows - 9, "the listing shows every tenth base node");
}  // namespace slurox::inline v1
#endif

#endif /* SLUROX_CAPACITIES_H */
