// Fuzz target: the ELF reader and libelf under it. Input: the file's bytes.
#include "image/elf.hpp"
#include "image_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_image_reader(elf_read, IMAGE_ELF, nullptr, data, size);
    return 0;
}
