// The legacy entry: one whole run on the process-wide session, with the
// host's variables read and rewritten through their addresses. Calls from
// several threads run one after the other (the session's lock).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "legacy/console_window.h"
#include "legacy/guard.h"
#include "legacy/process_session.h"
#include "slurox/slurox.h"

namespace {

constexpr std::size_t kNodes = SLUROX_NODE_CAPACITY;

// The console flag of the process: non-zero while the entry holds a console
// it allocated. A run that stops keeps it (the process ends), a normal end
// releases it.
std::int32_t ICONSOLE = 0;

// A host hands over the addresses of 8-byte IEEE reals and 32-bit codes, in
// the 32-bit Windows build as in every other.
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559,
              "reals of the interface are 8-byte IEEE doubles");
static_assert(sizeof(std::int32_t) == 4, "codes of the interface are 32-bit integers");
// On 32-bit x86 the x87 unit would round differently from every other build
// and change the digits of the files: the arithmetic must be SSE2's.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "build for 32-bit x86 with -msse2 -mfpmath=sse (see cmake/toolchains)"
#endif

}  // namespace

extern "C" SLUROX_API void SLUROX(double* A1, double* B1, double* Z1, double* C, double* D,
                                  double* GS, double* GW, double* H0, int32_t* top_code,
                                  int32_t* bottom_code, double* ME, double* starting_time,
                                  double* MAXDT, int32_t* ND, double* ZNODE, double* ERATIO,
                                  int32_t* desiccation_code, int32_t* staged_filling_code,
                                  int32_t* NO, double* OPT, int32_t* continue_code,
                                  double* RNODE, double* RELEV, double* RVOID, double* RHEIGHT,
                                  double* RTIME) {
  slurox::legacy::guarded_in_session([&] {
    slurox::RunInputs in;
    in.A1 = *A1;
    in.B1 = *B1;
    in.Z1 = *Z1;
    in.C = *C;
    in.D = *D;
    in.GS = *GS;
    in.GW = *GW;
    in.H0 = *H0;
    in.top_code = *top_code;
    in.bottom_code = *bottom_code;
    in.ME = *ME;
    in.starting_time = *starting_time;
    in.MAXDT = *MAXDT;
    in.ND = *ND;
    in.given_ZNODE = std::span<const double>(ZNODE, kNodes);
    in.given_ERATIO = std::span<const double>(ERATIO, kNodes);
    in.desiccation_code = *desiccation_code;
    in.staged_filling_code = *staged_filling_code;
    in.NO = *NO;
    std::copy_n(OPT, slurox::kTableCapacity, in.OPT.begin());
    in.continue_code = *continue_code;

    // The extents a host declares for the result arrays; an NO outside 0..50
    // is refused by the run before anything is stored.
    const auto columns = static_cast<std::size_t>(std::clamp(*NO, 0, slurox::kTableCapacity) + 2);
    const slurox::ResultArrays arrays{{RNODE, slurox::kResultRows * columns},
                                      {RELEV, slurox::kResultRows * columns},
                                      {RVOID, slurox::kResultRows * columns},
                                      {RHEIGHT, columns},
                                      {RTIME, columns}};

    if (ICONSOLE == 0) ICONSOLE = slurox::legacy::allocate_console();
    const slurox::RunResult result = slurox::legacy::process_session().run(in, arrays);
    if (result.status == 0 && ICONSOLE != 0) {
      slurox::legacy::release_console();
      ICONSOLE = 0;
    }

    *top_code = in.top_code;
    *bottom_code = in.bottom_code;
    *desiccation_code = in.desiccation_code;
    *H0 = in.H0;
    std::copy(in.OPT.begin(), in.OPT.end(), OPT);
    if (!result.ZNODE.empty()) {
      std::copy(result.ZNODE.begin(), result.ZNODE.end(), ZNODE);
      std::copy(result.ERATIO.begin(), result.ERATIO.end(), ERATIO);
    }
    if (result.status != 0) {
      throw slurox::RunStop(static_cast<slurox::StopKind>(result.status), result.message);
    }
  });
}
