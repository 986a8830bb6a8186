#include "legacy/process_streams.h"

#include <fstream>
#include <iostream>

namespace slurox::legacy {

namespace {
std::ofstream* opened_vd_out = nullptr;
}

std::ostream& console() { return std::cout; }

std::ostream& vd_out() {
  static std::ofstream file("vd.out", std::ios::binary | std::ios::trunc);
  opened_vd_out = &file;
  return file;
}

void flush_all() {
  std::cout.flush();
  if (opened_vd_out != nullptr) opened_vd_out->flush();
}

}  // namespace slurox::legacy
