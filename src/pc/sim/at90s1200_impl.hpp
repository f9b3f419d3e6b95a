// The chip's inner state, shared by the half that watches its pins and
// their timing (at90s1200.cpp) and the half that carries out the
// instructions on the memories (chip_execute.cpp).
#pragma once

#include <string>
#include <vector>

#include "pc/sim/at90s1200.hpp"
#include "pc/sim/chip_instructions.hpp"
#include "pc/sim/chip_timing.hpp"

// What the serial interface does with the bits it is clocked.
enum class chip_mode {
    running,      // RESET high: the interface is off
    waiting,      // RESET low: only Programming Enable is carried out
    programming,  // Programming Enable accepted
    out_of_step,  // a bit lost or counted twice: nothing until a RESET pulse
};

struct at90s1200::impl {
    impl(chip_state& s, event_log& l, const chip_conditions& conditions);

    // The pins and their timing.
    void start(uint64_t t, bool new_reset, bool new_sck, bool new_mosi);
    void pins(uint64_t t, bool new_reset, bool new_sck, bool new_mosi);
    void reset_falls(uint64_t t);
    void reset_rises(uint64_t t);
    void judge_entry(uint64_t t);
    void sck_rises(uint64_t t);
    void sck_falls(uint64_t t);
    void mosi_changes(uint64_t t);
    void start_frame(uint64_t t);
    void check_phase(uint64_t t, uint64_t width, timing_rule& rule);
    void lose_step(uint64_t t, const std::string& why);
    void choose_output();

    // The instructions.
    void complete(uint64_t t);
    std::string refusal(chip_op op);
    std::string frame_timing();
    bool carry_out(chip_op op, uint64_t t, std::string& text);
    bool enable(std::string& text);
    bool write_memory(chip_op op, std::string& text);
    void write_lock();
    void finish_erase(uint64_t t);
    void erase_all();
    void end_of_run(uint64_t t);
    bool read_locked() const { return state.lb1 && state.lb2; }
    bool busy() const { return wait_ns < rules.write_wait.least_ns; }
    uint8_t read_value(chip_op op) const;

    chip_state& state;
    event_log& log;
    chip_rules rules;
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
    uint64_t low_since_ns = 0;     // start of the SCK low phase the interface sees
    bool rise_counted = false;     // the current SCK high phase began with a counted edge
    uint64_t mosi_change_ns = 0;
    bool hold_open = false;        // MOSI unchanged since the last counted rise
    bool entry_pending = false;    // RESET fell; no edge taken since
    uint64_t entry_pulse_ns = NOT_SEEN;    // how long RESET was high before it fell
    uint64_t entry_sck_low_ns = NOT_SEEN;  // how long SCK had been low when it fell

    // The instruction being clocked in.
    unsigned bit_count = 0;
    frame_bytes frame{};
    uint64_t frame_start_ns = 0;      // its first rising edge
    uint64_t frame_setup_ns = NOT_SEEN;  // the narrowest MOSI setup and hold of its bits
    uint64_t frame_hold_ns = NOT_SEEN;
    uint64_t wait_ns = NOT_SEEN;      // from the last write's end to its first edge
    uint8_t shift = 0;                // the serial shift register: MOSI in, MISO out
    bool miso_bit = true;
    uint8_t read_data = 0;            // what byte 3 of a read shifts out

    bool echo_armed = false;  // Programming Enable accepted since RESET fell
    bool driving = false;     // MISO driven: from the first SCK fall after that

    // The memories' cycles.
    bool written = false;  // a write cycle has begun in this run
    uint64_t write_end_ns = 0;
    bool erasing = false;  // Chip Erase runs until RESET rises
    uint64_t erase_start_ns = 0;
};
