// Two threads of one host that call SLUROX at the same moment: the calls run
// one after the other, so each gets the results it would get alone, and the
// shared files and the console hold the two runs whole, one after the other,
// byte for byte as when the host makes the two calls in turn (in the order in
// which the threads happened to come in).

#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "host_call.h"

namespace slurox::test {
namespace {

using ConcurrentCalls = ChildProcessTest;

// Two runs of some hundred steps each: the slurry on an impervious base and a
// thinner one on a pervious base.
HostCall first_run() {
  HostCall h;
  h.MAXDT = 5.0;
  h.NO = 2;
  h.OPT[0] = 100.0;
  h.OPT[1] = 1000.0;
  return h;
}
HostCall second_run() {
  HostCall h = first_run();
  h.H0 = 5.0;
  h.bottom_code = 3;
  return h;
}

// The result arrays of a host, kept as a file of the child that ran it.
void save_arrays(const HostCall& h, const char* name) {
  std::FILE* out = std::fopen(name, "wb");
  if (out == nullptr) return;
  for (const std::vector<double>* a : {&h.RNODE, &h.RELEV, &h.RVOID, &h.RHEIGHT, &h.RTIME}) {
    std::fwrite(a->data(), sizeof(double), a->size(), out);
  }
  std::fclose(out);
}

const char* const kSharedFiles[] = {"console", "input",       "vd.out",
                                    "ts.out",  "heights.out", "voids.out", "tc.out"};

TEST_F(ConcurrentCalls, RunOneAfterTheOther) {
  const auto in_turn = [](bool first_first) {
    return [first_first] {
      HostCall a = first_run();
      HostCall b = second_run();
      if (first_first) {
        a.call();
        b.call();
      } else {
        b.call();
        a.call();
      }
      save_arrays(a, "arrays_first");
      save_arrays(b, "arrays_second");
    };
  };
  ASSERT_EQ(status_of(in_turn(true), "first_then_second"), kReturned);
  ASSERT_EQ(status_of(in_turn(false), "second_then_first"), kReturned);
  ASSERT_EQ(status_of(
                [] {
                  HostCall a = first_run();
                  HostCall b = second_run();
                  std::latch ready(2);
                  const auto call = [&ready](HostCall& h) {
                    ready.arrive_and_wait();
                    h.call();
                  };
                  std::thread one(call, std::ref(a));
                  std::thread two(call, std::ref(b));
                  one.join();
                  two.join();
                  save_arrays(a, "arrays_first");
                  save_arrays(b, "arrays_second");
                },
                "together"),
            kReturned);

  const std::string together = text("together/input");
  const std::string order =
      together == text("first_then_second/input") ? "first_then_second" : "second_then_first";
  for (const char* name : kSharedFiles) {
    EXPECT_EQ(text("together/" + std::string(name)), text(order + "/" + name)) << name;
  }
  for (const char* name : {"arrays_first", "arrays_second"}) {
    EXPECT_EQ(text("together/" + std::string(name)), text(order + "/" + name)) << name;
    EXPECT_FALSE(text(order + "/" + name).empty());
  }
  // The two orders do differ: the comparison can tell them apart.
  EXPECT_NE(text("first_then_second/vd.out"), text("second_then_first/vd.out"));
}

}  // namespace
}  // namespace slurox::test
