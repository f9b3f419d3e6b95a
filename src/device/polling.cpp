// A paged part's flash is written a page at a time and each page read back
// once the chip is ready (its writes are polled through RDY/BSY, or waited
// out), its EEPROM alike where the part has EEPROM pages, else a byte at a
// time, each write so waited for and its byte then read once.
//
// While a write is under way, reading the byte being programmed gives what
// the chip shows while busy: for flash the part's busy value (0xFF on the
// AT90S1200), so any other value is the chip's answer once done. EEPROM shows P1 while it erases the byte, then P2,
// values the datasheet does not fix for every part: its reads count only
// when they show the byte, and the bytes most likely to be P1 or P2 (0x00
// and 0xFF) are read once, after the longest write cycle. Whatever a read
// shows once that cycle has passed is the byte; 0xFF then is a chip that
// never answered.
#include "device/polling.hpp"

#include <algorithm>
#include <array>

#include "device/chip_ops.hpp"
#include "device/instructions.hpp"
#include "device/memory.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "device/waits.hpp"
#include "link/time_base.hpp"

namespace {

constexpr uint8_t EEPROM_LIKELY_P1 = 0x00;
constexpr uint8_t EEPROM_LIKELY_P2 = 0xFF;

// A byte that polling can tell from busy.
bool pollable(device_context& device, uint8_t value, uint8_t region)
{
    if (region == REGION_FLASH)
        return value != device.part->flash_busy;
    return value != EEPROM_LIKELY_P1 && value != EEPROM_LIKELY_P2;
}

// Byte i of a range is one its writes take (erased false) or one they skip
// and a later read takes (erased true).
bool picked(std::span<const uint8_t> source, std::span<const bool> wanted, bool erased, unsigned i)
{
    return wanted[i] && (source[i] == ERASED_BYTE) == erased;
}

// op(i) for each byte picked, in address order, with progress told; stops at
// the first op that gives non-zero, which is the result, `at` its index.
template <typename byte_op>
int each_picked(device_context& device, std::span<const uint8_t> source, std::span<const bool> wanted,
                bool erased, block_kind kind, byte_op op, unsigned& at)
{
    unsigned total = 0;
    for (unsigned i = 0; i < source.size(); ++i)
        total += picked(source, wanted, erased, i) ? 1 : 0;
    unsigned done = 0;
    int status = 0;
    for (unsigned i = 0; i < source.size() && status == 0; ++i) {
        if (!picked(source, wanted, erased, i))
            continue;
        memory_tell_progress(device, kind, done++, total);
        status = op(i);
        at = i;
    }
    memory_tell_progress(device, kind, total, total);
    return status;
}

// A paged part's flash, and EEPROM where the part has EEPROM pages, is
// written a page at a time.
bool by_pages(device_context& device, uint8_t region)
{
    return region == REGION_FLASH ? device.part->paging != nullptr : eeprom_page_bytes(device) > 1;
}

unsigned page_of(device_context& device, uint8_t region)
{
    return region == REGION_FLASH ? 2 * device.part->paging->page_words : eeprom_page_bytes(device);
}

// Reads back the bytes picked in [first, end) of a page just written; a
// byte that still reads as the busy value (EEPROM: as erased), the chip
// being ready, never took.
polled_range read_page_back(device_context& device, std::span<const uint8_t> source,
                            std::span<const bool> wanted, uint32_t adr0, unsigned first, unsigned end,
                            uint8_t region, std::span<uint8_t> read_back)
{
    const uint8_t untaken = region == REGION_FLASH ? device.part->flash_busy : ERASED_BYTE;
    for (unsigned i = first; i < end; ++i) {
        if (!picked(source, wanted, false, i))
            continue;
        if (read_byte(device, adr0 + i, read_back[i], region) != 0)
            return {POLL_TRANSFER_FAILED, i};
        if (read_back[i] != source[i] && read_back[i] == untaken)
            return {POLL_NEVER, i};
    }
    return {POLL_WRITTEN, 0};
}

// The bytes picked in [first, last] into one page: in flash a byte between
// them not picked as 0xFF (which programs nothing), in EEPROM only the
// bytes picked loaded.
int write_picked_page(device_context& device, std::span<const uint8_t> source, std::span<const bool> wanted,
                      uint32_t adr0, unsigned first, unsigned last, uint8_t region)
{
    std::array<uint8_t, PART_MAX_PAGE_BYTES> bytes{};
    std::array<bool, PART_MAX_PAGE_BYTES> loaded{};
    const unsigned count = last - first + 1;
    for (unsigned j = first; j <= last; ++j) {
        loaded[j - first] = picked(source, wanted, false, j);
        bytes[j - first] = loaded[j - first] ? source[j] : ERASED_BYTE;
    }
    if (region == REGION_FLASH)
        return write_page_bytes(device, {bytes.data(), count}, adr0 + first);
    return write_eeprom_page_bytes(device, {bytes.data(), count}, {loaded.data(), count}, adr0 + first);
}

// Each page that holds bytes picked is written once, from its first picked
// byte to its last; its picked bytes are then read back.
polled_range write_pages_polled(device_context& device, std::span<const uint8_t> source,
                                std::span<const bool> wanted, uint32_t adr0, uint8_t region,
                                std::span<uint8_t> read_back)
{
    const unsigned page = page_of(device, region);
    const auto size = static_cast<unsigned>(source.size());
    for (unsigned i = 0; i < size;) {
        const unsigned end = std::min(size, (adr0 + i) / page * page + page - adr0);
        memory_tell_progress(device, BLOCK_WRITE, i, size);
        unsigned first = end;
        unsigned last = i;
        for (unsigned j = i; j < end; ++j) {
            if (picked(source, wanted, false, j)) {
                first = std::min(first, j);
                last = j;
            }
        }
        i = end;
        if (first == end)
            continue;
        if (write_picked_page(device, source, wanted, adr0, first, last, region) != 0)
            return {POLL_TRANSFER_FAILED, first};
        const polled_range r =
            read_page_back(device, source, wanted, adr0, first, last + 1, region, read_back);
        if (r.status != POLL_WRITTEN)
            return r;
    }
    memory_tell_progress(device, BLOCK_WRITE, size, size);
    return {POLL_WRITTEN, 0};
}

}  // namespace

// A paged part's erase ends by itself, polled or waited out as its row
// says; a byte part's only with RESET raised, and entry starts over.
int erase_for_writing(device_context& device)
{
    if (device.part->paging != nullptr) {
        isp_opcode(device, ISP_CHIP_ERASE);
        return isp_transfer(device, ISP_CHIP_ERASE);
    }
    // Whatever supply the run was told of, the erase is given the longest cycle.
    const device_waits_record told = device.waits;
    device.waits.after_erase = device_waits_longest(*device.part).after_erase;
    const int status = chip_erase(device);
    device.waits = told;
    if (status != 0)
        return status;
    return restart_programming(device) == ENTRY_OK ? 0 : 1;
}

poll_status write_polled(device_context& device, uint32_t address, uint8_t value, uint8_t region,
                         uint8_t& read_back)
{
    if (write_byte(device, address, value, region) != 0)
        return POLL_TRANSFER_FAILED;
    // write_byte has waited the supply's write time since the write.
    const ticks longest = device_waits_longest(*device.part).after_write;
    const ticks rest = longest > device.waits.after_write ? longest - device.waits.after_write : 0;
    deadline bound;
    deadline_start(bound, rest);
    if (!pollable(device, value, region))
        tb_wait(rest);
    for (;;) {
        const bool last = deadline_expired(bound) != 0;
        if (read_byte(device, address, read_back, region) != 0)
            return POLL_TRANSFER_FAILED;
        if (read_back == value)
            return POLL_WRITTEN;
        if (region == REGION_FLASH && read_back != device.part->flash_busy)
            return POLL_DIFFERENT;
        if (last)
            return read_back == device.part->flash_busy ? POLL_NEVER : POLL_DIFFERENT;
    }
}

polled_range write_polled_range(device_context& device, std::span<const uint8_t> source,
                                std::span<const bool> wanted, uint32_t adr0, uint8_t region,
                                std::span<uint8_t> read_back)
{
    if (by_pages(device, region))
        return write_pages_polled(device, source, wanted, adr0, region, read_back);
    // A byte that differs is the verify's finding, not a failed write.
    const auto write = [&](unsigned i) {
        const poll_status s =
            write_polled(device, adr0 + i, source[i], region, read_back[i]);
        return s == POLL_DIFFERENT ? POLL_WRITTEN : s;
    };
    unsigned at = 0;
    const int status = each_picked(device, source, wanted, false, BLOCK_WRITE, write, at);
    return {static_cast<poll_status>(status), at};
}

int read_skipped_range(device_context& device, std::span<const uint8_t> source, std::span<const bool> wanted,
                       uint32_t adr0, uint8_t region, std::span<uint8_t> read_back)
{
    const auto read = [&](unsigned i) {
        return read_byte(device, adr0 + i, read_back[i], region);
    };
    unsigned at = 0;
    return each_picked(device, source, wanted, true, BLOCK_READ, read, at);
}
