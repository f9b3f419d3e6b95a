// Flash is addressed by 16-bit word: an odd byte address is the high byte of
// its word. Nothing is masked to the region: the chip ignores the high bits.
// A paged part's flash is written through its page buffer: the bytes of a
// range that fall in one page are loaded, then the page is written; EEPROM
// pages alike, where the part has them. A flash beyond 64K words takes its
// word address's bits above 16 from Load Extended Address, sent only when
// the chip does not hold them already.
#include "device/memory.hpp"

#include <algorithm>

#include "device/instructions.hpp"
#include "device/parts.hpp"
#include "link/spi.hpp"

namespace {

// The region code is bit 7 of each memory instruction's byte 0.
static_assert(REGION_FLASH == 0 && (ISP_READ_FLASH.byte0 & REGION_EEPROM) == 0 &&
              (ISP_WRITE_FLASH.byte0 & REGION_EEPROM) == 0);
static_assert(ISP_READ_EEPROM.byte0 == (ISP_READ_FLASH.byte0 | REGION_EEPROM));
static_assert(ISP_WRITE_EEPROM.byte0 == (ISP_WRITE_FLASH.byte0 | REGION_EEPROM));

const isp_instruction& reading(uint8_t region)
{
    return region == REGION_FLASH ? ISP_READ_FLASH : ISP_READ_EEPROM;
}

const isp_instruction& writing(uint8_t region)
{
    return region == REGION_FLASH ? ISP_WRITE_FLASH : ISP_WRITE_EEPROM;
}

void set_instruction(device_context& device, const isp_instruction& instruction, uint32_t address,
                     uint8_t region, uint8_t byte3)
{
    uint8_t first = instruction.byte0;
    uint32_t target = address;
    if (region == REGION_FLASH) {
        target = address >> 1;
        if (address & 1)
            first |= ISP_FLASH_HIGH_BYTE;
    }
    device.frame.tx[0] = first;
    device.frame.tx[1] = static_cast<uint8_t>(target >> 8);
    device.frame.tx[2] = static_cast<uint8_t>(target);
    device.frame.tx[3] = byte3;
}

// How many bytes of `region` one write of the run's part takes: its page,
// or 1 where it writes the memory a byte at a time.
uint32_t page_bytes(device_context& device, uint8_t region)
{
    const part_paging* paging = device.part->paging;
    if (paging == nullptr)
        return 1;
    if (region == REGION_FLASH)
        return 2 * paging->page_words;
    return paging->eeprom_page_bytes != 0 ? paging->eeprom_page_bytes : 1;
}

// Gives the chip the bits of `word` above 16 where its flash has them and it
// does not hold them yet. 0, or 1 when the transfer failed.
int select_extended(device_context& device, uint32_t word)
{
    const auto extended = static_cast<int>((word >> 16) & 0xFF);
    if (device.part->flash_word_bits <= 16 || extended == device.chip_extended)
        return 0;
    isp_opcode(device, ISP_LOAD_EXTENDED_ADDRESS);
    device.frame.tx[2] = static_cast<uint8_t>(extended);
    device.frame.tx[3] = 0x00;
    const int status = isp_transfer(device, ISP_LOAD_EXTENDED_ADDRESS);
    device.chip_extended = status == 0 ? extended : EXTENDED_UNKNOWN;
    return status;
}

int load_page_byte(device_context& device, uint32_t address, uint8_t value)
{
    set_instruction(device, ISP_LOAD_PAGE, address, REGION_FLASH, value);
    return isp_transfer(device, ISP_LOAD_PAGE);
}

int write_page(device_context& device, uint32_t first_word)
{
    if (select_extended(device, first_word) != 0)
        return 1;
    isp_opcode(device, ISP_WRITE_PAGE);
    device.frame.tx[1] = static_cast<uint8_t>(first_word >> 8);
    device.frame.tx[2] = static_cast<uint8_t>(first_word);
    device.frame.tx[3] = 0x00;
    return isp_transfer(device, ISP_WRITE_PAGE);
}

// Writes byte_at(i) to adr0 + i for the i in [from, to), all in one page:
// whole words are loaded, low byte first as the datasheets ask, the half
// of a word outside the range as 0xFF, which programs no bit of it.
template <typename byte_source>
int write_in_page(device_context& device, byte_source byte_at, uint32_t adr0, uint32_t from, uint32_t to)
{
    const uint32_t first = (adr0 + from) & ~1u;
    const uint32_t end = adr0 + to;
    int status = 0;
    for (uint32_t a = first; a < end && status == 0; ++a) {
        const bool inside = a >= adr0 + from;
        status = load_page_byte(device, a, inside ? byte_at(a - adr0) : ERASED_BYTE);
        if (status == 0 && (a & 1) == 0 && a + 1 == end)
            status = load_page_byte(device, a + 1, ERASED_BYTE);
    }
    return status == 0 ? write_page(device, first / 2) : status;
}

int load_eeprom_page_byte(device_context& device, uint32_t address, uint8_t value)
{
    isp_opcode(device, ISP_LOAD_EEPROM_PAGE);
    device.frame.tx[2] = static_cast<uint8_t>(address % page_bytes(device, REGION_EEPROM));
    device.frame.tx[3] = value;
    return isp_transfer(device, ISP_LOAD_EEPROM_PAGE);
}

int write_eeprom_page(device_context& device, uint32_t address)
{
    const uint32_t first = address / page_bytes(device, REGION_EEPROM) * page_bytes(device, REGION_EEPROM);
    isp_opcode(device, ISP_WRITE_EEPROM_PAGE);
    device.frame.tx[1] = static_cast<uint8_t>(first >> 8);
    device.frame.tx[2] = static_cast<uint8_t>(first);
    device.frame.tx[3] = 0x00;
    return isp_transfer(device, ISP_WRITE_EEPROM_PAGE);
}

// Writes byte_at(i) to adr0 + i for the i in [from, to) that `loaded`
// takes, all in one EEPROM page: each loaded, then the page written once.
template <typename byte_source, typename byte_taken>
int write_in_eeprom_page(device_context& device, byte_source byte_at, byte_taken loaded, uint32_t adr0,
                         uint32_t from, uint32_t to)
{
    int status = 0;
    for (uint32_t i = from; i < to && status == 0; ++i)
        if (loaded(i))
            status = load_eeprom_page_byte(device, adr0 + i, byte_at(i));
    return status == 0 ? write_eeprom_page(device, adr0 + from) : status;
}

// Writes byte_at(i) to adr0 + i: a byte at a time, or a page at a time on
// a paged part's flash and where the part has EEPROM pages.
template <typename byte_source>
int write_range(device_context& device, byte_source byte_at, uint32_t adr0, uint32_t num, uint8_t region)
{
    const uint32_t page = page_bytes(device, region);
    const auto every = [](uint32_t) { return true; };
    int status = 0;
    for (uint32_t i = 0; i < num && status == 0;) {
        memory_tell_progress(device, BLOCK_WRITE, i, num);
        const uint32_t page_end = (adr0 + i) / page * page + page;
        const uint32_t next = std::min(page_end - adr0, num);
        if (page == 1)
            status = write_byte(device, adr0 + i, byte_at(i), region);
        else if (region == REGION_FLASH)
            status = write_in_page(device, byte_at, adr0, i, next);
        else
            status = write_in_eeprom_page(device, byte_at, every, adr0, i, next);
        i = next;
    }
    memory_tell_progress(device, BLOCK_WRITE, num, num);
    return status;
}

}  // namespace

void memory_tell_progress(device_context& device, block_kind kind, unsigned done, unsigned total)
{
    if (device.progress != nullptr)
        device.progress(device, kind, done, total);
}

void memory_entered(device_context& device) { device.chip_extended = EXTENDED_UNKNOWN; }

chip_memory part_memory(const part_row& part, memory_name name)
{
    switch (name) {
    case MEMORY_FLASH:
        return {REGION_FLASH, part.flash_size()};
    case MEMORY_EEPROM:
        return {REGION_EEPROM, part.eeprom_size()};
    case MEMORY_NONE:
        break;
    }
    return NO_MEMORY;
}

int write_byte(device_context& device, uint32_t address, uint8_t value, uint8_t region)
{
    set_instruction(device, writing(region), address, region, value);
    return isp_transfer(device, writing(region));
}

int read_byte(device_context& device, uint32_t address, uint8_t& destination, uint8_t region)
{
    if (region == REGION_FLASH && select_extended(device, address >> 1) != 0)
        return 1;
    set_instruction(device, reading(region), address, region, ISP_READ_FILL);
    const int status = isp_transfer(device, reading(region), device.frame.rx);
    if (status == 0)
        destination = device.frame.rx[3];
    return status;
}

int write_block(device_context& device, std::span<const uint8_t> source, uint32_t adr0, uint8_t region)
{
    return write_range(device, [source](uint32_t i) { return source[i]; }, adr0,
                       static_cast<uint32_t>(source.size()), region);
}

int write_page_bytes(device_context& device, std::span<const uint8_t> bytes, uint32_t adr0)
{
    return write_in_page(
        device, [bytes](uint32_t i) { return bytes[i]; }, adr0, 0, static_cast<uint32_t>(bytes.size()));
}

int write_eeprom_page_bytes(device_context& device, std::span<const uint8_t> bytes,
                            std::span<const bool> loaded, uint32_t adr0)
{
    return write_in_eeprom_page(
        device, [bytes](uint32_t i) { return bytes[i]; }, [loaded](uint32_t i) { return loaded[i]; }, adr0, 0,
        static_cast<uint32_t>(bytes.size()));
}

uint32_t eeprom_page_bytes(device_context& device) { return page_bytes(device, REGION_EEPROM); }

int fill_block(device_context& device, uint8_t value, uint32_t adr0, uint32_t num, uint8_t region)
{
    return write_range(device, [value](uint32_t) { return value; }, adr0, num, region);
}

block_status read_block(device_context& device, std::span<uint8_t> destination, uint32_t adr0, uint8_t region)
{
    const auto num = static_cast<uint32_t>(destination.size());
    block_status result = BLOCK_BLANK;
    for (uint32_t i = 0; i < num && result != BLOCK_READ_FAILED; ++i) {
        memory_tell_progress(device, BLOCK_READ, i, num);
        if (read_byte(device, adr0 + i, destination[i], region) != 0)
            result = BLOCK_READ_FAILED;
        else if (destination[i] != ERASED_BYTE)
            result = BLOCK_DATA;
    }
    memory_tell_progress(device, BLOCK_READ, num, num);
    return result;
}

block_status verify_block(device_context& device, std::span<const uint8_t> expected,
                          std::span<uint8_t> read_back, uint32_t adr0, uint8_t region)
{
    const std::span<uint8_t> range = read_back.first(expected.size());
    const block_status r = read_block(device, range, adr0, region);
    if (r != BLOCK_READ_FAILED && !std::equal(expected.begin(), expected.end(), range.begin()))
        return BLOCK_DIFFER;
    return r;
}
