// The chip's inner state, shared by the half that watches its pins and
// their timing (sim_chip.cpp) and the half that carries out the
// instructions on the memories (chip_execute.cpp).
#pragma once

#include <string>
#include <vector>

#include "pc/sim/sim_chip.hpp"
#include "pc/sim/chip_fuses.hpp"
#include "pc/sim/chip_instructions.hpp"
#include "pc/sim/chip_timing.hpp"

// What the serial interface does with the bits it is clocked.
enum class chip_mode {
    running,      // RESET high: the interface is off
    waiting,      // RESET low: only Programming Enable is carried out
    programming,  // Programming Enable accepted
    unpowered,    // out of its socket: nothing more
};

// An SCK phase as the chip's clock saw it.
enum class sck_phase {
    kept,    // long enough
    broken,  // too short, but seen
    missed,  // too short and not seen
};

// The write cycle a write instruction started: what it programs, so that
// a poll of that location is answered, a cut short one undone and lock bits
// set at its end.
struct write_cycle {
    chip_op op = chip_op::unknown;  // unknown: no cycle has begun in this run
    uint64_t start_ns = 0;          // the instruction's last rising edge
    unsigned index = 0;             // the byte in flash or EEPROM; the page's first; the fuse byte
    uint8_t value = 0;              // the byte written
    uint8_t before = 0;             // the byte as it was
    bool lb1 = false;               // the lock bits it programs
    bool lb2 = false;
    bool ended = true;    // run to its end, or stopped
    bool stopped = false; // cut short by RESET or by the supply's loss
    timing_rule* rule = nullptr;       // its length; nullptr: the write_wait rule
    std::vector<uint8_t> page_before;  // a page write's bytes as they were
    uint8_t loaded = 0;  // an EEPROM page write's bytes: bit i for the page's byte i
};

struct sim_chip::impl {
    impl(chip_state& s, event_log& l, const chip_conditions& conditions);

    // The pins and their timing.
    [[gnu::noinline]] void start(uint64_t t, bool new_reset, bool new_sck, bool new_mosi);
    void pins(uint64_t t, bool new_reset, bool new_sck, bool new_mosi);
    // Out of line, as start: SCK's edges, the pins' common change, save no registers for them.
    [[gnu::noinline]] void reset_changes(uint64_t t, bool new_reset, bool new_sck);
    void reset_falls(uint64_t t);
    void reset_rises(uint64_t t);
    void judge_entry(uint64_t t);
    void sck_rises(uint64_t t);
    void sck_falls(uint64_t t);
    void take_held_rise();
    void settle_by(uint64_t t);
    void take_bit(uint64_t t, bool bit, uint64_t setup_ns, uint64_t hold_ns, uint64_t hold_at_ns);
    void mosi_changes(uint64_t t);
    void judge_hold(uint64_t t, uint64_t hold);
    [[gnu::noinline]] void note_short_hold(uint64_t t, uint64_t hold);
    void start_frame(uint64_t t);
    sck_phase judge_phase(uint64_t t, uint64_t from, timing_rule& rule, unsigned clocks);
    // Out of line, with the notes of what broke: the kept phase, every
    // edge's, saves no registers for them.
    [[gnu::noinline]] sck_phase judge_short_phase(uint64_t t, uint64_t from, timing_rule& rule, unsigned clocks);
    void note_phase(uint64_t t, sck_phase phase, bool bit_lost);
    void choose_output(uint64_t t);
    void judge_step();

    // The instructions.
    void complete(uint64_t t);
    std::string refusal(chip_op op);
    std::string frame_timing(bool poll);
    bool carry_out(chip_op op, uint64_t t, std::string& text);
    bool enable(std::string& text);
    bool write_memory(chip_op op, uint64_t t, std::string& text);
    bool writes_fail(std::string& text) const;
    void end_cycle();
    void stop_cycle(uint64_t t, const char* why);
    void finish_erase(uint64_t t, const char* why);
    void erase_all();
    void end_of_run(uint64_t t);
    void power_off(uint64_t t);
    bool read_locked() const { return state.lb1 && state.lb2; }
    // Lock mode 3 keeps these from being read: flash, EEPROM and a byte
    // part's signature; fuses, lock bits and calibration stay readable.
    static bool reads_memory(chip_op op)
    {
        return op == chip_op::read_flash || op == chip_op::read_eeprom || op == chip_op::read_signature;
    }
    timing_rule& cycle_rule() { return cycle.rule != nullptr ? *cycle.rule : rules.write_wait; }
    bool busy_at(uint64_t t) const
    {
        const uint64_t least = cycle.rule != nullptr ? cycle.rule->least_ns : rules.write_wait.least_ns;
        return cycle.op != chip_op::unknown && !cycle.stopped && t - cycle.start_ns < least;
    }
    // The paged parts'.
    bool paged() const { return state.part->paging != nullptr; }
    bool carry_out_paged(chip_op op, uint64_t t, std::string& text);
    bool write_page(uint64_t t, std::string& text);
    bool write_eeprom_page(uint64_t t, std::string& text);
    bool write_fuse(uint64_t t, std::string& text);
    void start_cycle(chip_op op, uint64_t t, timing_rule& rule);
    void end_paged_cycle();
    void erase_part(uint64_t elapsed, const char* why, uint64_t t);
    uint8_t paged_read_value(chip_op op, uint64_t t) const;
    bool polls(chip_op op, uint64_t t) const;
    uint8_t poll_value(uint64_t t);
    std::string cut_cycle_result();
    uint8_t read_value(chip_op op) const;

    chip_state& state;
    event_log& log;
    // A paged part's fuses as the chip started: their effect this run.
    std::array<uint8_t, 3> latched_fuses;
    uint32_t clock_hz;
    chip_rules rules;
    bool in_range;  // the clock and supply are in the speed grade's range
    std::vector<chip_instruction> taken;
    chip_mode mode = chip_mode::running;

    // The pins as last seen, and when they last changed.
    bool started = false;
    bool reset = true;
    bool sck = false;
    bool mosi = false;
    bool reset_low_long = false;   // RESET low since before the run
    bool reset_high_long = true;   // RESET high since before the run
    bool sck_low_long = false;     // SCK low since before the run
    uint64_t reset_fall_ns = 0;
    uint64_t reset_rise_ns = 0;
    uint64_t sck_fall_ns = 0;
    uint64_t sck_rise_ns = 0;
    uint64_t low_since_ns = 0;     // start of the SCK low phase on the pin
    uint64_t mosi_change_ns = 0;
    bool entry_pending = false;    // RESET fell; no edge taken since
    uint64_t entry_pulse_ns = NOT_SEEN;    // how long RESET was high before it fell
    uint64_t entry_sck_low_ns = NOT_SEEN;  // how long SCK had been low when it fell

    // SCK as the chip's clock sees it: high from a rise it saw to a fall it
    // saw. A rise on the pin is held until its high phase ends, when the chip
    // has seen it or not.
    bool seen_high = false;
    bool rise_held = false;         // the pin's rise is waiting for its high phase's end
    bool held_bit = false;          // MOSI at that rise
    uint64_t held_setup_ns = 0;     // MOSI steady before it
    uint64_t held_hold_ns = NOT_SEEN;  // MOSI steady after it, once MOSI changed
    uint64_t held_hold_at_ns = 0;
    bool rise_on_pin = false;       // SCK rose on the pin since it last fell or RESET changed
    bool hold_open = false;         // MOSI unchanged since the last rise taken
    std::string broken;             // the rule the last phase too short broke, for the log
    bool violation_told = false;    // since RESET fell
    bool shifted = false;           // a bit lost or added since RESET fell

    // The instruction being clocked in.
    unsigned bit_count = 0;
    frame_bytes frame{};
    uint64_t frame_start_ns = 0;      // its first rising edge
    uint64_t frame_setup_ns = NOT_SEEN;  // the narrowest MOSI setup and hold of its bits
    uint64_t frame_hold_ns = NOT_SEEN;
    uint64_t wait_ns = NOT_SEEN;      // from the last write's end to its first edge
    uint8_t echo = 0;                 // the byte MISO shifts out: the last one taken in
    bool miso_bit = true;
    uint8_t read_data = 0;            // what byte 3 of a read shifts out
    bool poll_frame = false;          // the read is a poll of the byte being written
    std::string poll_note;            // what the poll answered while the byte was written

    bool echo_armed = false;  // Programming Enable accepted since RESET fell
    bool in_step = false;     // a part that echoes has taken bytes 0 and 1 of Programming Enable
    bool driving = false;     // MISO driven: from the first SCK fall after that

    // The memories' cycles.
    write_cycle cycle;
    std::array<uint8_t, SIM_MAX_PAGE_BYTES> page_buffer;  // a paged part's, by byte: 0xFF where not loaded
    std::array<uint8_t, SIM_MAX_EEPROM_PAGE_BYTES> eeprom_buffer{};  // where the part has EEPROM pages
    uint8_t eeprom_loaded = 0;  // its bytes loaded since the last page write: bit i for byte i
    uint8_t extended_address = 0;  // what Load Extended Address last gave, 0 from each entry
    bool polling_told = false;
    bool erasing = false;  // Chip Erase runs until RESET rises
    uint64_t erase_start_ns = 0;
};
