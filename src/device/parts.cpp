// The rows come from each part's datasheet: its signature bytes, the address
// fields of its Read and Write Program Memory and EEPROM instructions, its
// serial programming algorithm (whether Programming Enable echoes 0x53), its
// data polling (a flash byte being written reads $7F on the AT90S2313, 4414
// and 8515, $FF on the AT90S1200, 2323, 2343, 4433 and 8535, the ATtiny12
// and 15 and the paged parts) and its tables of least waits after a write
// and after Chip Erase. The byte parts take the AT90S1200's instructions as
// they are; only their address fields are wider. The paged parts add their
// page size (the offset bits of Load Program Memory Page), their single row
// of waits (t_WD_FLASH, t_WD_EEPROM, t_WD_ERASE, t_WD_FUSE), whether they
// answer Poll RDY/BSY, their fuse bytes and where SPIEN, RSTDISBL, DWEN and
// CKSEL lie in them. Signatures, sizes, page sizes and fuse layouts agree
// with avr-libc's device headers (SIGNATURE_0..2, FLASHEND, E2END,
// SPM_PAGESIZE, FUSE_*). The ATmega2560 alone has flash beyond 64K words:
// its word addresses take bits 16 and up from Load Extended Address
// (memory.cpp), as its flash_word_bits above 16 say.
// Then the least SCK high phase in periods of the part's clock: more than 4
// on the AT90S1200, as application note AVR910 quotes its datasheet, more
// than 2 on the AT90S2313, 2323, 2343 and 8535, at least 2 on the ATtiny12
// and 15, and more than 2 below 12 MHz on the paged parts; the AT90S4414's,
// 4433's and 8515's figures were not to be had. After it, the architecture
// avr-gcc's -mmcu gives each part (__AVR_ARCH__), and the lowest supply of
// its serial programming: 2.7 V on the AT90S parts, the ATtiny15, the
// ATmega8, 8515, 8535, 16 and 32 (the L versions), 2.2 V on the ATtiny12,
// 1.8 V on the others (their V versions). The ATmega1280's and 2560's table
// of waits was not to be had: they are given their family's (the ATmega8's,
// 64's and 128's 9.0 ms after an EEPROM byte and Chip Erase, 4.5 ms after a
// page or fuse byte), the bounds of their polling.
#include "device/parts.hpp"

#include <algorithm>
#include <iterator>

#include "device/memory.hpp"

namespace {

// The AT90S1200's t_WD_PROG and t_WD_ERASE at 5.0, 4.0, 3.6 and 3.2 V. The
// datasheet tabulates no voltage below 3.2 V although the chip runs from
// 2.7 V; there the cycles are its 3.2 V figures carried on along the trend
// from 3.6 to 3.2 V (2 ms and 4 ms more for each 0.4 V less) down to 2.7 V.
constexpr part_supply_waits AT90S1200_WAITS[] = {
    {5000, 4000, 8000},
    {4000, 6000, 12000},
    {3600, 7000, 14000},
    {3200, 9000, 18000},
    {2700, 11500, 23000},
};

// For a part whose datasheet tables of waits were not to be had: the
// longest waits the AT90S1200's row gives (at 2.7 V), at every supply. The
// chip is never polled, so a wait too long costs only time, one too short
// the data.
constexpr part_supply_waits LONGEST_WAITS[] = {
    {0, AT90S1200_WAITS[std::size(AT90S1200_WAITS) - 1].write_us,
     AT90S1200_WAITS[std::size(AT90S1200_WAITS) - 1].erase_us},
};

// The ATtiny15: t_WD_FLASH 4.1 ms, t_WD_EEPROM and t_WD_ERASE 8.2 ms; a
// byte part has one wait for both memories, the longer.
constexpr part_supply_waits ATTINY15_WAITS[] = {{0, 8200, 8200}};

// The paged parts' single rows: t_WD_EEPROM and t_WD_ERASE at any supply.
// The ATtiny4313's table was not to be had: it is given its newer
// siblings' (the ATtiny24A's, 261A's).
constexpr part_supply_waits ATTINY13_WAITS[] = {{0, 4000, 9000}};
constexpr part_supply_waits ATTINY2313_WAITS[] = {{0, 4000, 4000}};
constexpr part_supply_waits ATTINY25_WAITS[] = {{0, 4000, 9000}};
constexpr part_supply_waits ATMEGA8_WAITS[] = {{0, 9000, 9000}};
constexpr part_supply_waits ATMEGA48_WAITS[] = {{0, 3600, 9000}};
constexpr part_supply_waits ATTINY24_WAITS[] = {{0, 4000, 9000}};

constexpr fuse_bit fuse(fuse_byte byte, uint8_t bit) { return {byte, bit}; }

// Page words, t_WD_FLASH, t_WD_FUSE, RDY/BSY, fuse bytes, calibration
// bytes, SPIEN, RSTDISBL, DWEN, CKSEL, the bits of the fuse bytes and of
// the lock byte: the ATtiny13's high byte has five, the extended bytes one
// (SELFPRGEN) or three (BOOTSZ1..0 and BOOTRST; the ATmega328P's
// BODLEVEL2..0), the lock bytes LB2..1 and, where there is a boot section,
// BLB12..01 too; last, on the ATmega48/88/168/328 families, their EEPROM
// pages of 4 bytes.
constexpr part_paging ATTINY13_PAGING = {16, 4500, 4500, true, 2, 2,
    fuse(FUSE_LOW, 7), fuse(FUSE_HIGH, 0), fuse(FUSE_HIGH, 3), 0x03, {0xFF, 0x1F, 0x00}, 0x03};
constexpr part_paging ATTINY2313_PAGING = {16, 4500, 4500, true, 3, 2,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 0), fuse(FUSE_HIGH, 7), 0x0F, {0xFF, 0xFF, 0x01}, 0x03};
constexpr part_paging ATTINY25_PAGING = {16, 4500, 4500, true, 3, 2,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x01}, 0x03};
constexpr part_paging ATTINY85_PAGING = {32, 4500, 4500, true, 3, 2,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x01}, 0x03};
// No Poll RDY/BSY and no debugWIRE: the waits are waited out in full.
constexpr part_paging ATMEGA8_PAGING = {32, 4500, 4500, false, 2, 4,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), NO_FUSE_BIT, 0x0F, {0xFF, 0xFF, 0x00}, 0x3F};
constexpr part_paging ATMEGA48_PAGING = {32, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x01}, 0x03, 4};
constexpr part_paging ATMEGA88_PAGING = {32, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x07}, 0x3F, 4};
constexpr part_paging ATMEGA168_PAGING = {64, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x07}, 0x3F, 4};
// The ATmega8515, 8535, 16 and 32: no Poll RDY/BSY (the ATmega16A's and
// 32A's answer it; the older chips' do not, and a wait in full suits both),
// no RSTDISBL and no debugWIRE (the 16 and 32 have JTAG), two fuse bytes;
// one calibration byte on the 8515, four (1, 2, 4, 8 MHz) on the others.
constexpr part_paging ATMEGA8515_PAGING = {32, 4500, 4500, false, 2, 1,
    fuse(FUSE_HIGH, 5), NO_FUSE_BIT, NO_FUSE_BIT, 0x0F, {0xFF, 0xFF, 0x00}, 0x3F};
constexpr part_paging ATMEGA8535_PAGING = {32, 4500, 4500, false, 2, 4,
    fuse(FUSE_HIGH, 5), NO_FUSE_BIT, NO_FUSE_BIT, 0x0F, {0xFF, 0xFF, 0x00}, 0x3F};
constexpr part_paging ATMEGA16_PAGING = {64, 4500, 4500, false, 2, 4,
    fuse(FUSE_HIGH, 5), NO_FUSE_BIT, NO_FUSE_BIT, 0x0F, {0xFF, 0xFF, 0x00}, 0x3F};
// The ATmega644's, 644P's, 1284P's, 1280's and 2560's pages of 128 words;
// their extended byte BODLEVEL2..0.
constexpr part_paging ATMEGA644_PAGING = {128, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), NO_FUSE_BIT, NO_FUSE_BIT, 0x0F, {0xFF, 0xFF, 0x07}, 0x3F};
// The ATmega162's extended byte: BODLEVEL2..0 and M161C.
constexpr part_paging ATMEGA162_PAGING = {64, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), NO_FUSE_BIT, NO_FUSE_BIT, 0x0F, {0xFF, 0xFF, 0x1E}, 0x3F};
// The ATtiny24/44/84 and 261/461/861 as the ATtiny25/45/85, one calibration
// byte; the ATtiny4313 as the ATtiny2313.
constexpr part_paging ATTINY24_PAGING = {16, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x01}, 0x03};
constexpr part_paging ATTINY44_PAGING = {32, 4500, 4500, true, 3, 1,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 7), fuse(FUSE_HIGH, 6), 0x0F, {0xFF, 0xFF, 0x01}, 0x03};
constexpr part_paging ATTINY4313_PAGING = {32, 4500, 4500, true, 3, 2,
    fuse(FUSE_HIGH, 5), fuse(FUSE_HIGH, 0), fuse(FUSE_HIGH, 7), 0x0F, {0xFF, 0xFF, 0x01}, 0x03};

// The byte parts whose fuse bits the serial instructions reach. The
// ATtiny12 and 15 write every bit of their byte serially, SPIEN and
// RSTDISBL too, either of which ends serial programming from the next
// start; the ATtiny12's CKSEL3..0 choose its clock, the ATtiny15's
// CKSEL1..0 only its start-up time (its RC oscillator is its one clock).
// The AT90S2323 and 8535 read SPIEN and FSTRT (a start-up time), the
// AT90S2343 SPIEN and RCEN (its internal RC oscillator, else the clock
// pin), and write FSTRT or RCEN alone; the AT90S4433 reads SPIEN,
// BODLEVEL, BODEN and CKSEL2..0 (start-up times for its one oscillator)
// and writes all but SPIEN.
constexpr part_byte_fuses ATTINY12_FUSES = {FUSE_FRAME_BYTE3, 0xFF, fuse(FUSE_LOW, 5), true, fuse(FUSE_LOW, 4),
                                            0x0F, "CKSEL", 1,
                                            "BODLEVEL BODEN SPIEN RSTDISBL CKSEL3 CKSEL2 CKSEL1 CKSEL0"};
constexpr part_byte_fuses ATTINY15_FUSES = {FUSE_FRAME_BYTE3, 0xF3, fuse(FUSE_LOW, 5), true, fuse(FUSE_LOW, 4),
                                            0x00, "CKSEL", 1, "BODLEVEL BODEN SPIEN RSTDISBL - - CKSEL1 CKSEL0"};
constexpr part_byte_fuses AT90S2323_FUSES = {FUSE_FRAME_SHARED, 0x21, fuse(FUSE_LOW, 5), false, NO_FUSE_BIT,
                                             0x00, "CKSEL", 0, "- - SPIEN - - - - FSTRT"};
constexpr part_byte_fuses AT90S2343_FUSES = {FUSE_FRAME_SHARED, 0x21, fuse(FUSE_LOW, 5), false, NO_FUSE_BIT,
                                             0x01, "RCEN", 0, "- - SPIEN - - - - RCEN"};
constexpr part_byte_fuses AT90S4433_FUSES = {FUSE_FRAME_BYTE1, 0x3F, fuse(FUSE_LOW, 5), false, NO_FUSE_BIT,
                                             0x00, "CKSEL", 0, "- - SPIEN BODLEVEL BODEN CKSEL2 CKSEL1 CKSEL0"};

constexpr uint32_t V1_8 = 1800;
constexpr uint32_t V2_2 = 2200;
constexpr uint32_t V2_7 = 2700;

// The first rows keep their places: the list and the messages name the
// parts in this order. A signature several versions share is one row: the
// ATtiny13A, ATtiny2313A, ATmega8A, ATmega16A, ATmega32A and the P and PA
// versions differ from the row's part in speed and supply, the 16A and 32A
// in answering Poll RDY/BSY too; the ATtiny2313A ships another low fuse.
constexpr part_row ROWS[] = {
    {"at90s1200", "AT90S1200", {0x1E, 0x90, 0x01}, 9, 6, false, 0xFF, AT90S1200_WAITS, nullptr, 4, 1, V2_7},
    {"at90s2313", "AT90S2313", {0x1E, 0x91, 0x01}, 10, 7, true, 0x7F, LONGEST_WAITS, nullptr, 2, 2, V2_7},
    {"at90s8515", "AT90S8515", {0x1E, 0x93, 0x01}, 12, 9, true, 0x7F, LONGEST_WAITS, nullptr, 0, 2, V2_7},
    {"attiny12", "ATtiny12", {0x1E, 0x90, 0x05}, 9, 6, true, 0xFF, LONGEST_WAITS, nullptr, 2, 1, V2_2,
     &ATTINY12_FUSES},
    {"attiny13", "ATtiny13", {0x1E, 0x90, 0x07}, 9, 6, true, 0xFF, ATTINY13_WAITS, &ATTINY13_PAGING, 2, 25, V1_8},
    {"attiny2313", "ATtiny2313", {0x1E, 0x91, 0x0A}, 10, 7, true, 0xFF, ATTINY2313_WAITS, &ATTINY2313_PAGING, 2, 25,
     V1_8},
    {"attiny25", "ATtiny25", {0x1E, 0x91, 0x08}, 10, 7, true, 0xFF, ATTINY25_WAITS, &ATTINY25_PAGING, 2, 25, V1_8},
    {"attiny45", "ATtiny45", {0x1E, 0x92, 0x06}, 11, 8, true, 0xFF, ATTINY25_WAITS, &ATTINY85_PAGING, 2, 25, V1_8},
    {"attiny85", "ATtiny85", {0x1E, 0x93, 0x0B}, 12, 9, true, 0xFF, ATTINY25_WAITS, &ATTINY85_PAGING, 2, 25, V1_8},
    {"atmega8", "ATmega8", {0x1E, 0x93, 0x07}, 12, 9, true, 0xFF, ATMEGA8_WAITS, &ATMEGA8_PAGING, 2, 4, V2_7},
    {"atmega48", "ATmega48", {0x1E, 0x92, 0x05}, 11, 8, true, 0xFF, ATMEGA48_WAITS, &ATMEGA48_PAGING, 2, 4, V1_8},
    {"atmega88", "ATmega88", {0x1E, 0x93, 0x0A}, 12, 9, true, 0xFF, ATMEGA48_WAITS, &ATMEGA88_PAGING, 2, 4, V1_8},
    {"atmega168", "ATmega168", {0x1E, 0x94, 0x06}, 13, 9, true, 0xFF, ATMEGA48_WAITS, &ATMEGA168_PAGING, 2, 5, V1_8},
    {"atmega328p", "ATmega328P", {0x1E, 0x95, 0x0F}, 14, 10, true, 0xFF, ATMEGA48_WAITS, &ATMEGA168_PAGING, 2, 5,
     V1_8},
    {"at90s2323", "AT90S2323", {0x1E, 0x91, 0x02}, 10, 7, true, 0xFF, LONGEST_WAITS, nullptr, 2, 2, V2_7,
     &AT90S2323_FUSES},
    {"at90s2343", "AT90S2343", {0x1E, 0x91, 0x03}, 10, 7, true, 0xFF, LONGEST_WAITS, nullptr, 2, 2, V2_7,
     &AT90S2343_FUSES},
    {"at90s4414", "AT90S4414", {0x1E, 0x92, 0x01}, 11, 8, true, 0x7F, LONGEST_WAITS, nullptr, 0, 2, V2_7},
    {"at90s4433", "AT90S4433", {0x1E, 0x92, 0x03}, 11, 8, true, 0xFF, LONGEST_WAITS, nullptr, 0, 2, V2_7,
     &AT90S4433_FUSES},
    {"at90s8535", "AT90S8535", {0x1E, 0x93, 0x03}, 12, 9, true, 0xFF, LONGEST_WAITS, nullptr, 2, 2, V2_7,
     &AT90S2323_FUSES},
    {"attiny15", "ATtiny15", {0x1E, 0x90, 0x06}, 9, 6, true, 0xFF, ATTINY15_WAITS, nullptr, 2, 1, V2_7,
     &ATTINY15_FUSES},
    {"atmega48p", "ATmega48P", {0x1E, 0x92, 0x0A}, 11, 8, true, 0xFF, ATMEGA48_WAITS, &ATMEGA48_PAGING, 2, 4, V1_8},
    {"atmega88p", "ATmega88P", {0x1E, 0x93, 0x0F}, 12, 9, true, 0xFF, ATMEGA48_WAITS, &ATMEGA88_PAGING, 2, 4, V1_8},
    {"atmega168p", "ATmega168P", {0x1E, 0x94, 0x0B}, 13, 9, true, 0xFF, ATMEGA48_WAITS, &ATMEGA168_PAGING, 2, 5,
     V1_8},
    {"atmega328", "ATmega328", {0x1E, 0x95, 0x14}, 14, 10, true, 0xFF, ATMEGA48_WAITS, &ATMEGA168_PAGING, 2, 5, V1_8},
    {"atmega8515", "ATmega8515", {0x1E, 0x93, 0x06}, 12, 9, true, 0xFF, ATMEGA8_WAITS, &ATMEGA8515_PAGING, 2, 4,
     V2_7},
    {"atmega8535", "ATmega8535", {0x1E, 0x93, 0x08}, 12, 9, true, 0xFF, ATMEGA8_WAITS, &ATMEGA8535_PAGING, 2, 4,
     V2_7},
    {"atmega162", "ATmega162", {0x1E, 0x94, 0x04}, 13, 9, true, 0xFF, ATMEGA8_WAITS, &ATMEGA162_PAGING, 2, 5, V1_8},
    {"atmega16", "ATmega16", {0x1E, 0x94, 0x03}, 13, 9, true, 0xFF, ATMEGA8_WAITS, &ATMEGA16_PAGING, 2, 5, V2_7},
    {"atmega32", "ATmega32", {0x1E, 0x95, 0x02}, 14, 10, true, 0xFF, ATMEGA8_WAITS, &ATMEGA16_PAGING, 2, 5, V2_7},
    {"atmega644", "ATmega644", {0x1E, 0x96, 0x09}, 15, 11, true, 0xFF, ATMEGA8_WAITS, &ATMEGA644_PAGING, 2, 5, V1_8},
    {"atmega644p", "ATmega644P", {0x1E, 0x96, 0x0A}, 15, 11, true, 0xFF, ATMEGA8_WAITS, &ATMEGA644_PAGING, 2, 5,
     V1_8},
    {"atmega1284p", "ATmega1284P", {0x1E, 0x97, 0x05}, 16, 12, true, 0xFF, ATMEGA48_WAITS, &ATMEGA644_PAGING, 2, 51,
     V1_8},
    {"attiny24", "ATtiny24", {0x1E, 0x91, 0x0B}, 10, 7, true, 0xFF, ATTINY24_WAITS, &ATTINY24_PAGING, 2, 25, V1_8},
    {"attiny44", "ATtiny44", {0x1E, 0x92, 0x07}, 11, 8, true, 0xFF, ATTINY24_WAITS, &ATTINY44_PAGING, 2, 25, V1_8},
    {"attiny84", "ATtiny84", {0x1E, 0x93, 0x0C}, 12, 9, true, 0xFF, ATTINY24_WAITS, &ATTINY44_PAGING, 2, 25, V1_8},
    {"attiny261", "ATtiny261", {0x1E, 0x91, 0x0C}, 10, 7, true, 0xFF, ATTINY24_WAITS, &ATTINY24_PAGING, 2, 25, V1_8},
    {"attiny461", "ATtiny461", {0x1E, 0x92, 0x08}, 11, 8, true, 0xFF, ATTINY24_WAITS, &ATTINY44_PAGING, 2, 25, V1_8},
    {"attiny861", "ATtiny861", {0x1E, 0x93, 0x0D}, 12, 9, true, 0xFF, ATTINY24_WAITS, &ATTINY44_PAGING, 2, 25, V1_8},
    {"attiny4313", "ATtiny4313", {0x1E, 0x92, 0x0D}, 11, 8, true, 0xFF, ATTINY24_WAITS, &ATTINY4313_PAGING, 2, 25,
     V1_8},
    {"atmega1280", "ATmega1280", {0x1E, 0x97, 0x03}, 16, 12, true, 0xFF, ATMEGA8_WAITS, &ATMEGA644_PAGING, 2, 51,
     V1_8},
    {"atmega2560", "ATmega2560", {0x1E, 0x98, 0x01}, 17, 12, true, 0xFF, ATMEGA8_WAITS, &ATMEGA644_PAGING, 2, 6,
     V1_8},
};

// The row with the largest flash, which has the largest EEPROM too.
constexpr const part_row& largest_row()
{
    const part_row* largest = &ROWS[0];
    for (const part_row& row : ROWS)
        if (row.flash_size() > largest->flash_size())
            largest = &row;
    return *largest;
}
static_assert(std::all_of(std::begin(ROWS), std::end(ROWS), [](const part_row& row) {
    return row.eeprom_size() <= largest_row().eeprom_size();
}));
static_assert(std::all_of(std::begin(ROWS), std::end(ROWS), [](const part_row& row) {
    return row.flash_size() <= PART_MAX_MEMORY && row.eeprom_address_bits <= 16;
}));
static_assert(std::all_of(std::begin(ROWS), std::end(ROWS), [](const part_row& row) {
    return row.paging == nullptr || 2 * row.paging->page_words <= PART_MAX_PAGE_BYTES;
}));
static_assert(ROWS[0].flash_size() == FLASH_SIZE && ROWS[0].eeprom_size() == EEPROM_SIZE,
              "the first row is the AT90S1200, whose sizes the defaults are");

}  // namespace

const std::span<const part_row> part_table(ROWS);

const part_row& default_part() { return ROWS[0]; }

const part_row& largest_part() { return largest_row(); }

uint32_t part_lowest_supply()
{
    uint32_t lowest = UINT32_MAX;
    for (const part_row& row : ROWS)
        lowest = std::min(lowest, row.supply_min_mv);
    return lowest;
}

const part_row* part_by_name(const std::string& name)
{
    const auto* row = std::find_if(std::begin(ROWS), std::end(ROWS),
                                   [&](const part_row& r) { return name == r.name; });
    return row == std::end(ROWS) ? nullptr : row;
}

unsigned part_fuse_bytes(const part_row& part) { return part.paging == nullptr ? 0 : part.paging->fuse_bytes; }

part_fuses part_fuse_layout(const part_row& part)
{
    if (const part_paging* p = part.paging; p != nullptr)
        return {FUSE_FRAME_PAGED, p->fuse_bytes, p->calibration_bytes, p->spien, false, p->rstdisbl, p->dwen,
                p->cksel_mask, "CKSEL", p->fuse_bits, p->lock_bits, 0x03, nullptr};
    const part_byte_fuses* b = part.byte_fuses;
    if (b == nullptr)
        return {FUSE_FRAME_PAGED, 0, 0, NO_FUSE_BIT, false, NO_FUSE_BIT, NO_FUSE_BIT, 0, "CKSEL", {}, 0, 0, nullptr};
    return {b->frame, 1, b->calibration_bytes, b->spien, b->spien_written, b->rstdisbl, NO_FUSE_BIT,
            b->clock_mask, b->clock_name, {b->fuse_bits, 0x00, 0x00}, 0x06, 0x06, b->bit_names};
}

bool part_signature_is(const part_row& part, std::span<const uint8_t> signature)
{
    return signature.size() >= PART_SIGNATURE_BYTES &&
           std::equal(part.signature.begin(), part.signature.end(), signature.begin());
}

const part_row* part_by_signature(std::span<const uint8_t> signature)
{
    const auto* row = std::find_if(std::begin(ROWS), std::end(ROWS),
                                   [&](const part_row& r) { return part_signature_is(r, signature); });
    return row == std::end(ROWS) ? nullptr : row;
}
