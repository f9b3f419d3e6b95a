// The one scratch directory of a fuzzing process, for the files its inputs
// become: made on first use under $TMPDIR (else /tmp), removed at exit.
#pragma once

#include <filesystem>

const std::filesystem::path& fuzz_scratch_dir();
