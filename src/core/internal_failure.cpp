// internal_failure.cpp: the cold paths that raise InternalFailure.
#include "core/internal_failure.h"

#include <cstdio>
#include <string>

namespace tesvori {

void internal_failure(const std::string& message, CodeLocation where) {
  // Reported on standard error as well, since a caller may swallow the exception.
  std::fprintf(stderr, "tesvori: internal failure at %s:%u: %s\n", where.file, where.line, message.c_str());
  std::fflush(stderr);
  throw InternalFailure(message, where);
}

void index_out_of_range(uint64_t index, uint64_t length, CodeLocation where) {
  internal_failure("index out of bounds: the len is " + std::to_string(length) + " but the index is " +
                       std::to_string(index),
                   where);
}

void missing_key(const std::string& key, CodeLocation where) {
  internal_failure("no entry found for key `" + key + "`", where);
}

}  // namespace tesvori
