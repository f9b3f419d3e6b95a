// The parts this programmer knows, one row each: the AVRs that program the
// AT90S1200's way, a byte per instruction with the same serial instruction
// set, differing in their signature, their memories' sizes, the waits their
// write and erase cycles need, what data polling reads while a flash byte is
// written and whether Programming Enable echoes, and where a byte part's
// fuse bits are reachable serially, how; and the
// parts that write their flash a page at a time, report busy and have fuse
// bytes, whose rows say so in their paging.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The least waits a part needs at supplies from `from_mv` up to the row
// above; the last row holds below it too.
struct part_supply_waits {
    uint32_t from_mv;
    uint32_t write_us;  // after a byte of flash or EEPROM, or the lock bits
    uint32_t erase_us;  // after Chip Erase
};

constexpr unsigned PART_SIGNATURE_BYTES = 3;
using part_signature = std::array<uint8_t, PART_SIGNATURE_BYTES>;

// A fuse bit's place: its fuse byte (FUSE_LOW, FUSE_HIGH, FUSE_EXTENDED)
// and its bit. A part without the fuse has NO_FUSE_BIT.
enum fuse_byte : uint8_t { FUSE_LOW, FUSE_HIGH, FUSE_EXTENDED };
constexpr unsigned PART_MAX_FUSE_BYTES = 3;
struct fuse_bit {
    uint8_t byte;  // a fuse_byte, or PART_MAX_FUSE_BYTES for none
    uint8_t bit;
    constexpr bool present() const { return byte < PART_MAX_FUSE_BYTES; }
};
constexpr fuse_bit NO_FUSE_BIT = {PART_MAX_FUSE_BYTES, 0};

// What a part that writes its flash by the page adds to the byte parts'
// row. Its waits (part_row::waits) are one row: t_WD_EEPROM after an EEPROM
// byte, t_WD_ERASE after Chip Erase.
constexpr unsigned PART_MAX_PAGE_BYTES = 256;
struct part_paging {
    unsigned page_words;  // Load Program Memory Page fills this many words
    uint32_t flash_us;    // t_WD_FLASH, after Write Program Memory Page
    uint32_t fuse_us;     // t_WD_FUSE, after a fuse byte or the lock byte
    // The part answers Poll RDY/BSY; each wait is then the bound of polling.
    bool polls_ready;
    unsigned fuse_bytes;         // low, high and, with 3, extended
    unsigned calibration_bytes;  // Read Calibration Byte's indexes
    // The fuses that decide whether serial programming can be entered again:
    // SPIEN programmed allows it, RSTDISBL or DWEN programmed takes RESET away.
    fuse_bit spien;
    fuse_bit rstdisbl;
    fuse_bit dwen;
    uint8_t cksel_mask;  // the clock source's bits in the low fuse byte
    // The bits each fuse byte and the lock byte have; the others read 1
    // whatever is written, so a read-back is compared within these.
    std::array<uint8_t, PART_MAX_FUSE_BYTES> fuse_bits;
    uint8_t lock_bits;
    // Load and Write EEPROM Memory Page write this many bytes in one
    // t_WD_EEPROM; 0: the EEPROM is written a byte at a time.
    unsigned eeprom_page_bytes = 0;
};

// How a part's fuse instructions carry its fuse bytes and lock bits.
enum fuse_frame : uint8_t {
    // By fuse byte: Read Fuse 50 00, 58 08, 50 08 and Write Fuse AC A0,
    // A8, A4 with the value in byte 3; Read Lock Bits gives the lock byte.
    FUSE_FRAME_PAGED,
    // One byte: Read Fuse Bits 50, Write Fuse Bits AC A0 with the value in
    // byte 3; Read Lock Bits 58 answers LB1 at bit 1 and LB2 at bit 2.
    FUSE_FRAME_BYTE3,
    // One byte: Read Fuse Bits 50, Write Fuse Bits AC 101x xxxx with the
    // bits written in byte 1's place; the lock bits read as above.
    FUSE_FRAME_BYTE1,
    // Read Fuse and Lock Bits 58 answers LB1 at bit 7, LB2 at bit 6 and the
    // fuses below; Write FSTRT (or RCEN) AC 1011 111F.
    FUSE_FRAME_SHARED,
};

// A byte part's fuse bits that its serial instructions reach: one fuse
// byte, no debugWIRE.
struct part_byte_fuses {
    fuse_frame frame;
    uint8_t fuse_bits;  // the bits the byte has; the others read 1
    fuse_bit spien;
    bool spien_written;  // a serial write changes SPIEN too
    fuse_bit rstdisbl;
    uint8_t clock_mask;      // the bits that choose the clock source
    const char* clock_name;  // as messages name them: "CKSEL", "RCEN"
    unsigned calibration_bytes;
    const char* bit_names;  // bits 7 to 0, "-" for one the byte lacks
};

// What the fuse commands know of a part, a paged part's as its paging has
// it: none (fuse_bytes 0) on a part whose fuses no serial instruction
// reaches. The lock byte is shown with its bits where the part's Write
// Lock Bits takes them: a paged part's LB1 at bit 0, a byte part's at bit 1.
struct part_fuses {
    fuse_frame frame;
    unsigned fuse_bytes;
    unsigned calibration_bytes;
    fuse_bit spien;
    bool spien_written;
    fuse_bit rstdisbl;
    fuse_bit dwen;
    uint8_t cksel_mask;
    const char* cksel_name;
    std::array<uint8_t, PART_MAX_FUSE_BYTES> fuse_bits;
    uint8_t lock_bits;
    uint8_t read_lock;  // LB1 and LB2: both programmed lock reading
    const char* bit_names;  // a byte part's, as part_byte_fuses; else nullptr
};

struct part_row {
    const char* name;   // as --part takes it, lower case
    const char* title;  // as messages name it
    part_signature signature;
    // The instructions' address fields: flash by word, EEPROM by byte.
    unsigned flash_word_bits;
    unsigned eeprom_address_bits;
    // The chip answers byte 1 of Programming Enable (0x53) while it takes
    // byte 2, when it is in step with the clock.
    bool echoes_enable;
    // What a read of the flash byte being written gives until it is done.
    uint8_t flash_busy;
    std::span<const part_supply_waits> waits;  // highest supply first
    const part_paging* paging;  // nullptr: a byte per write
    // An SCK high phase must last more than this many periods of the chip's
    // clock; 0 where the datasheet's figure was not to be had.
    unsigned sck_high_clocks;
    // The AVR architecture avr-gcc builds the part's code for (its -mmcu's
    // __AVR_ARCH__), as an ELF file's e_flags name it: 1 for avr1, 25 for avr25.
    uint8_t architecture;
    // The lowest supply its datasheet programs it at serially, the least
    // --supply takes for it.
    uint32_t supply_min_mv;
    // A byte part's fuse bits, where its serial instructions reach them.
    const part_byte_fuses* byte_fuses = nullptr;

    constexpr uint32_t flash_size() const { return 2u << flash_word_bits; }
    constexpr uint32_t eeprom_size() const { return 1u << eeprom_address_bits; }
};

extern const std::span<const part_row> part_table;
// The first row, the AT90S1200, which every run programs unless told otherwise.
const part_row& default_part();
// The part whose memories are the largest, whose bounds hold every part's.
const part_row& largest_part();
// The largest memory a part's row may have: a flash of 2^24 words, as far as
// the 16-bit word address and Load Extended Address's byte above it reach.
// Nothing is sized by it: the buffers are the run's part's.
constexpr uint32_t PART_MAX_MEMORY = 2u << 24;
// The lowest supply any part is programmed at.
uint32_t part_lowest_supply();

// The row named `name`, nullptr when there is none.
const part_row* part_by_name(const std::string& name);
// The row whose signature the chip gave, nullptr when there is none.
const part_row* part_by_signature(std::span<const uint8_t> signature);
// How many fuse bytes a toolchain file may set on `part`: none but on a
// paged part (a byte part's fuse byte is written by its own command alone).
unsigned part_fuse_bytes(const part_row& part);
// The fuses the fuse commands reach on `part`.
part_fuses part_fuse_layout(const part_row& part);
// True when `signature` (at least PART_SIGNATURE_BYTES) is `part`'s.
bool part_signature_is(const part_row& part, std::span<const uint8_t> signature);
