#pragma once

#include <string>

namespace devadire::test {

// A realistic folder for benchmarks, made once per process under $TMPDIR and removed at exit:
// 200 MiB in 40 files of 5 MiB, 16 of text, 12 of random bytes (as compressed data is) and 12 of
// zeros, in the sub-folders "text", "packed" and "zeros".
const std::string& MixedFolder();

} // namespace devadire::test
