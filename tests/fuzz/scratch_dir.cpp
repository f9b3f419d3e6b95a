// libFuzzer ends the process through exit, so an exit handler clears up.
#include "scratch_dir.hpp"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path made;

void remove_made()
{
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
}

}  // namespace

const std::filesystem::path& fuzz_scratch_dir()
{
    if (made.empty()) {
        std::string name =
            (std::filesystem::temp_directory_path() / "lpt1200-fuzz-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        made = name;
        std::atexit(remove_made);
    }
    return made;
}
