// Fuzz target: the Motorola S-record reader. Input: the file's bytes.
#include "image/srec.hpp"
#include "image_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_image_reader(srec_read, IMAGE_SREC, srec_format, data, size);
    return 0;
}
