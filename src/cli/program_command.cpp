// Nothing is sent to the chip until both images are loaded and judged, and
// nothing is erased until the chip has answered as the run's part (or --force
// says to go on: an erase is how a chip locked for reading comes back). A
// written byte's confirming read is its verify; the bytes the writes skipped
// are read after them, so no byte is read twice.
#include "cli/program_command.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/fuse_plan.hpp"
#include "cli/fuses.hpp"
#include "cli/options.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/stdio_files.hpp"
#include "cli/report.hpp"
#include "device/chip_ops.hpp"
#include "device/memory.hpp"
#include "device/parts.hpp"
#include "device/polling.hpp"
#include "image/held_runs.hpp"
#include "image/image.hpp"
#include "pc/text.hpp"

namespace {

// One memory's image and what the chip answered for each of its bytes.
struct program_image {
    const char* memory_name;  // in the load line and the reasons
    const char* line_name;    // at the start of the write and verify lines
    ::memory_name memory;
    chip_memory on_chip;  // the memory of the run's part, once a chip is programmed
    image_memory which;
    const char* file_name;  // nullptr: none given
    bool from_flash_file;   // the EEPROM part of the flash image's file
    std::string note;       // what the file held for the other memory, left out
    image_map map;
    std::vector<uint8_t> chip;  // as long as the memory once loaded
    uint32_t adr0;  // the held bytes' window
    uint32_t num;
};

program_image images[] = {
    {"flash", "Flash", MEMORY_FLASH, NO_MEMORY, IMAGE_FLASH, nullptr, false, {}, {}, {}, 0, 0},
    {"EEPROM", "EEPROM", MEMORY_EEPROM, NO_MEMORY, IMAGE_EEPROM, nullptr, false, {}, {}, {}, 0, 0},
};
program_image& flash_image = images[0];
program_image& eeprom_image = images[1];

// What the file last read holds for both memories.
image_contents contents;
// What the flash image's file holds for the chip's own bytes: the fuses and
// lock byte it sets, the signature it was built for.
image_chip_bytes file_chip{};

chip_memory memory_of(const program_image& image) { return image.on_chip; }

std::span<const uint8_t> bytes_of(const program_image& image)
{
    return {image.map.bytes.data(), memory_of(image).size};
}

std::span<const bool> held_of(const program_image& image)
{
    return {std::begin(image.map.held), memory_of(image).size};
}

std::span<uint8_t> chip_of(program_image& image) { return {image.chip.data(), memory_of(image).size}; }

bool holds_any(const image_map& map)
{
    return std::any_of(std::begin(map.held), std::end(map.held), [](bool held) { return held; });
}

// A raw image is taken from its start for the memory's size: a longer one
// would lose its end unseen. (The readers of the other formats refuse a
// byte beyond its memory.)
bool longer_than_memory(const program_image& image, std::string& reason)
{
    std::error_code error;
    const auto length = std::filesystem::file_size(image.file_name, error);
    if (contents.format != IMAGE_RAW || error || length <= memory_of(image).size)
        return false;
    reason = "it holds " + std::to_string(length) + " bytes, more than the " +
             image.memory_name + "'s " + std::to_string(memory_of(image).size);
    return true;
}

// What the file holds for the other memory: a toolchain's whole program
// gives the EEPROM image too, unless one is named; a named image wins, and
// the file's part for its memory is noted as left out.
void take_other_memory(program_image& image)
{
    program_image& other = &image == &flash_image ? eeprom_image : flash_image;
    if (!holds_any(contents.memory[other.which]))
        return;
    if (&image == &flash_image && other.file_name == nullptr) {
        other.file_name = image.file_name;
        other.from_flash_file = true;
        other.map = contents.memory[other.which];
        return;
    }
    if (std::string(other.file_name) == image.file_name)
        return;
    image.note += std::string(image.note.empty() ? "" : "; ") + "its " + other.memory_name +
                  " data are left out: the " + other.memory_name + " image is " + other.file_name;
}

image_status read_contents(device_context& device, program_image& image, std::string& reason)
{
    const image_request request = {
        {part_memory(*device.part, MEMORY_FLASH).size, part_memory(*device.part, MEMORY_EEPROM).size},
        image.which,
        0,
        memory_of(image).size,
        device.part->architecture,
        shared_options.force,
        part_fuse_bytes(*device.part),
        device.part->paging != nullptr};
    const std::string path = stdio_input(image.file_name, reason);
    if (path.empty())
        return IMAGE_CANT_OPEN;
    const image_status status = image_read(path.c_str(), request, contents, reason);
    if (status != IMAGE_OK)
        return status;
    image.map = contents.memory[image.which];
    image.note = contents.note;
    if (&image == &flash_image)
        file_chip = contents.chip;
    if (longer_than_memory(image, reason))
        return IMAGE_CANT_READ;
    take_other_memory(image);
    return IMAGE_OK;
}

image_status load_contents(device_context& device, program_image& image, std::string& reason)
{
    const image_status status = image.from_flash_file ? IMAGE_OK : read_contents(device, image, reason);
    if (status != IMAGE_OK)
        return status;
    image.chip.assign(memory_of(image).size, 0);
    image.adr0 = 0;
    image.num = memory_of(image).size;
    narrow_to_held(image.map, image.adr0, image.num);
    if (image.num == 0) {
        reason = std::string("it holds no byte for the ") + image.memory_name;
        if (&image == &flash_image && eeprom_image.from_flash_file)
            reason += ", only EEPROM data: `we` writes them alone";
        return IMAGE_CANT_READ;
    }
    return IMAGE_OK;
}

bool load_image(device_context& device, program_image& image, const char* group)
{
    step_begin({"load", region_word(memory_of(image).region), image.file_name}, "%s\tLoad %s from file \"%s\" ... ",
               group, image.memory_name, image.file_name);
    std::string reason;
    const image_status status = load_contents(device, image, reason);
    if (status != IMAGE_OK) {
        load_failure(status, image.file_name, reason);
        return false;
    }
    result_line(0);
    if (!image.note.empty())
        report_reason(std::string(image.file_name) + ": " + image.note);
    return true;
}

bool file_signature_held()
{
    return std::all_of(file_chip.signature_held.begin(), file_chip.signature_held.end(), [](bool held) { return held; });
}

// Why the chip's signature rules the run out, empty when it does not: not
// the run's part's, or not the one the flash image was built for.
std::string foreign_chip(device_context& device, std::span<const uint8_t> signature)
{
    if (!part_signature_is(*device.part, signature))
        return foreign_signature(device, signature);
    if (file_signature_held() && !std::equal(file_chip.signature.begin(), file_chip.signature.end(), signature.begin()))
        return "the signature " + signature_text(signature) + " is not the one " + flash_image.file_name +
               " was built for (" + signature_text(file_chip.signature) + ")";
    return {};
}

// True when the chip may be erased.
bool signature_accepted(device_context& device)
{
    uint8_t read[ISP_SIGNATURE_BYTES] = {};
    step_begin({"signature"});
    const int rc = read_signature(device, read);
    const std::span<const uint8_t> signature(read, PART_SIGNATURE_BYTES);
    const std::string foreign = rc == 0 ? foreign_chip(device, signature) : std::string();
    chip_line(signature, rc, rc == 0 && foreign.empty() ? 0 : 1);
    if (rc != 0) {
        report_transfer_failure(device);
        return false;
    }
    if (foreign.empty())
        return true;
    report_reason(foreign + (shared_options.force ? "; going on as --force asks"
                                                 : "; nothing was erased (--force goes on)"));
    return shared_options.force;
}

// The fuse bytes and lock byte the flash image's file sets, each under the
// one --fuses or --lock gives.
fuse_plan asked_plan()
{
    fuse_plan plan;
    for (unsigned i = 0; i < IMAGE_FUSE_BYTES && i < PART_MAX_FUSE_BYTES; ++i) {
        const bool option = shared_options.fuses_given[i];
        plan.fuses[i] = option ? shared_options.fuses[i] : file_chip.fuses[i];
        plan.given[i] = option || file_chip.fuse_held[i];
    }
    plan.lock = shared_options.lock_given ? shared_options.lock : file_chip.lock;
    plan.lock_given = shared_options.lock_given || file_chip.lock_held;
    return plan;
}

bool plan_empty(const fuse_plan& plan)
{
    return !plan.lock_given && std::none_of(plan.given.begin(), plan.given.end(), [](bool given) { return given; });
}

// A byte asked for that the part does not have ends the command before
// the chip is touched, as the fuse commands do.
bool part_has(device_context& device, const fuse_plan& plan)
{
    const part_paging* paging = device.part->paging;
    if (paging == nullptr)
        return plan_empty(plan) || no_such_fuse_byte(device, FUSE_BYTE_LOCK);
    for (unsigned i = 0; i < PART_MAX_FUSE_BYTES; ++i)
        if (plan.given[i] && i >= paging->fuse_bytes)
            return no_such_fuse_byte(device, i);
    return true;
}

bool write_image(device_context& device, program_image& image, const char* group)
{
    step_begin({"write", region_word(memory_of(image).region), image.file_name, image.adr0, image.num},
               "%s\t%s write: adr0=%d, num=%d ... ", group, image.line_name, image.adr0, image.num);
    const polled_range r = write_polled_range(device, bytes_of(image), held_of(image), 0,
                                              memory_of(image).region, chip_of(image));
    result_line(r.status == POLL_WRITTEN ? 0 : 1);
    if (r.status == POLL_TRANSFER_FAILED)
        report_transfer_failure(device);
    if (r.status == POLL_NEVER)
        report_reason(std::string("the ") + image.memory_name + " byte at 0x" + hex_text(r.index, 4) +
                      " never read back as written (0x" + hex_text(image.map.bytes[r.index], 2) +
                      "): it still read 0x" + hex_text(image.chip[r.index], 2) +
                      " once the longest write cycle had passed");
    return r.status == POLL_WRITTEN;
}

bool verify_image(device_context& device, program_image& image, const char* group)
{
    step_begin({"verify", region_word(memory_of(image).region), image.file_name, image.adr0, image.num},
               "%s\t%s verify: adr0=%d, num=%d ... ", group, image.line_name, image.adr0, image.num);
    if (read_skipped_range(device, bytes_of(image), held_of(image), 0, memory_of(image).region,
                           chip_of(image)) != 0) {
        result_line(1);
        report_transfer_failure(device);
        return false;
    }
    unsigned first = 0;
    const bool same = count_differences(image.map, chip_of(image), image.adr0, image.num, first) == 0;
    step_differences(image.map, chip_of(image), image.adr0, image.num);
    result_line(same ? 0 : 1);
    if (!same) {
        note_result(RESULT_DIFFERENT);
        report_differences(image.map, chip_of(image), image.adr0, image.num);
    }
    return true;
}

// `step` on each image given, the first line of the step after an empty
// one; false at the first that fails.
bool each_image(device_context& device, bool (*step)(device_context&, program_image&, const char*))
{
    const char* group = "\n";
    for (program_image& image : images) {
        if (image.file_name == nullptr)
            continue;
        if (!step(device, image, group))
            return false;
        group = "";
    }
    return true;
}

bool erased(device_context& device)
{
    step_begin({"erase"}, "\n\tErase chip ... ");
    const int status = erase_for_writing(device);
    chip_result(device, status);
    return status == 0;
}

}  // namespace

// Safe mode judges the fuses asked for before anything is erased; they are
// written once flash and EEPROM verified, the lock byte last.
int program_chip(run_context& run, bool (*after_images)(run_context&))
{
    device_context& device = run.device;
    for (program_image& image : images)
        image.on_chip = part_memory(*device.part, image.memory);
    flash_image.file_name = run.request.file_name;
    eeprom_image.file_name = run.request.optional_file_name;
    if (!each_image(device, load_image)) {
        note_result(RESULT_FAILED);
        return RESULT_FAILED;
    }
    const fuse_plan plan = asked_plan();
    if (!part_has(device, plan))
        return RESULT_FAILED;
    if (!signature_accepted(device)) {
        note_result(RESULT_FAILED);
        return RESULT_FAILED;
    }
    fuse_set fuses{};
    if (!plan_empty(plan) && !fuse_plan_judge(device, plan, fuses))
        return RESULT_FAILED;
    if (!erased(device) || !each_image(device, write_image) || !each_image(device, verify_image) ||
        (after_images != nullptr && !after_images(run)))
        note_result(RESULT_FAILED);
    if (run_result() != 0 || plan_empty(plan))
        return run_result();
    if (!fuse_plan_write(device, plan, fuses))
        note_result(RESULT_FAILED);
    fuse_watch_take(fuses);
    return run_result();
}

void program_command(run_context& run) { program_chip(run); }

fuse_plan program_fuse_plan() { return asked_plan(); }
