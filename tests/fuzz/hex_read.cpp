// Fuzz target: the Intel HEX reader. Input: the file's bytes.
#include "image/intel_hex.hpp"
#include "image_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_image_reader(hex_read, IMAGE_INTEL_HEX, hex_format, data, size);
    return 0;
}
