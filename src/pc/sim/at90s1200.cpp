// The AT90S1200 model: frames the serial bits into instructions, carries them
// out on the chip's memories and lock bits, keeps the write and erase cycles
// and the clock widths, and tells the event log what it saw.
#include "pc/sim/at90s1200.hpp"

#include <string>

#include "pc/sim/chip_timing.hpp"

namespace {

constexpr uint64_t DEFAULT_WRITE_TIME_NS = 3900000;
constexpr uint64_t ERASE_TIME_NS = 9000000;
constexpr uint64_t ENABLE_RESET_NS = 20000000;
constexpr unsigned SCK_LOW_CLOCKS = 1;
constexpr unsigned SCK_HIGH_CLOCKS = 4;
constexpr uint8_t SIGNATURE[4] = {0x1E, 0x90, 0x01, 0xFF};

enum class kind {
    unknown,
    enable,
    erase,
    read_flash,
    write_flash,
    read_eeprom,
    write_eeprom,
    write_lock,
    read_signature,
};

using frame_bytes = std::array<uint8_t, 4>;

// Byte 0 is matched in full; byte 1 only where the instruction table fixes it.
kind decode(const frame_bytes& b)
{
    switch (b[0]) {
    case 0x20:
    case 0x28:
        return kind::read_flash;
    case 0x40:
    case 0x48:
        return kind::write_flash;
    case 0xA0:
        return kind::read_eeprom;
    case 0xC0:
        return kind::write_eeprom;
    case 0x30:
        return kind::read_signature;
    case 0xAC:
        if (b[1] == 0x53)
            return kind::enable;
        if ((b[1] & 0xE0) == 0x80)
            return kind::erase;
        if ((b[1] & 0xE0) == 0xE0)
            return kind::write_lock;
        return kind::unknown;
    default:
        return kind::unknown;
    }
}

bool is_read(kind k)
{
    return k == kind::read_flash || k == kind::read_eeprom || k == kind::read_signature;
}

// 9-bit word address; the address bits above it are not wired.
unsigned flash_word(const frame_bytes& b) { return ((b[1] & 0x01u) << 8) | b[2]; }
bool flash_high(const frame_bytes& b) { return (b[0] & 0x08) != 0; }
unsigned flash_index(const frame_bytes& b) { return flash_word(b) * 2 + (flash_high(b) ? 1 : 0); }
unsigned eeprom_index(const frame_bytes& b) { return b[2] & 0x3Fu; }

// In Write Lock Bits a 0 programs the bit.
bool programs_lb1(const frame_bytes& b) { return (b[1] & 0x02) == 0; }
bool programs_lb2(const frame_bytes& b) { return (b[1] & 0x04) == 0; }

std::string hex(unsigned value, int digits)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = DIGITS[value & 0x0F];
    return text;
}

std::string ns(uint64_t duration) { return std::to_string(duration) + " ns"; }

std::string describe(kind k, const frame_bytes& b)
{
    std::string text = hex(b[0], 2) + " " + hex(b[1], 2) + " " + hex(b[2], 2) + " " + hex(b[3], 2) + " ";
    const std::string word = "word 0x" + hex(flash_word(b), 3) + (flash_high(b) ? " high" : " low");
    const std::string address = "address 0x" + hex(eeprom_index(b), 2);
    switch (k) {
    case kind::enable:
        return text + "Programming Enable";
    case kind::erase:
        return text + "Chip Erase";
    case kind::read_flash:
        return text + "Read Program Memory " + word;
    case kind::write_flash:
        return text + "Write Program Memory " + word + " = 0x" + hex(b[3], 2);
    case kind::read_eeprom:
        return text + "Read EEPROM " + address;
    case kind::write_eeprom:
        return text + "Write EEPROM " + address + " = 0x" + hex(b[3], 2);
    case kind::write_lock:
        text += "Write Lock Bits";
        if (!programs_lb1(b) && !programs_lb2(b))
            return text + " (none programmed)";
        return text + (programs_lb1(b) ? " LB1" : "") + (programs_lb2(b) ? " LB2" : "");
    case kind::read_signature:
        return text + "Read Signature Byte " + std::to_string(b[2] & 0x03u);
    case kind::unknown:
        break;
    }
    return text + "unknown instruction";
}

}  // namespace

struct at90s1200::impl {
    chip_state& state;
    event_log& log;
    uint32_t clock_hz;
    uint64_t write_time_ns = DEFAULT_WRITE_TIME_NS;
    std::vector<chip_instruction> taken;

    bool started = false;         // the first pins() call has been seen
    bool reset = true;
    bool sck = false;
    uint64_t reset_fall_ns = 0;
    bool reset_low_long = false;  // RESET was already low when the run began
    uint64_t sck_low_ns = 0;      // start of the current SCK low phase
    uint64_t sck_rise_ns = 0;
    bool rise_counted = false;    // the current SCK high phase began with a counted edge

    unsigned bit_count = 0;       // bits of the current instruction taken so far
    frame_bytes frame{};
    uint64_t frame_start_ns = 0;  // the instruction's first rising edge
    uint8_t shift = 0;            // the serial shift register: MOSI in, MISO out
    bool miso_bit = true;
    uint8_t read_data = 0;        // what byte 3 of a read shifts out
    uint64_t read_busy_ns = 0;    // busy time left when that byte was chosen

    bool enabled = false;         // Programming Enable accepted since RESET fell
    bool driving = false;         // MISO driven: from the first SCK fall after that
    bool out_of_step = false;
    bool erased = false;          // a Chip Erase ran since RESET fell
    uint64_t erase_end_ns = 0;
    uint64_t busy_until_ns = 0;

    timing_rule sck_low_rule;
    timing_rule sck_high_rule;

    impl(chip_state& s, event_log& l, uint32_t hz)
        : state(s),
          log(l),
          clock_hz(hz),
          sck_low_rule(clock_rule("SCK low", SCK_LOW_CLOCKS, true, hz)),
          sck_high_rule(clock_rule("SCK high", SCK_HIGH_CLOCKS, true, hz))
    {
    }

    void pins(uint64_t t, bool new_reset, bool new_sck, bool mosi);
    void reset_falls(uint64_t t);
    void reset_rises(uint64_t t);
    void sck_rises(uint64_t t, bool mosi);
    void sck_falls(uint64_t t);
    void check_width(uint64_t t, uint64_t width, timing_rule& rule);
    void choose_output(uint64_t t);
    void complete(uint64_t t);
    bool carry_out(kind k, uint64_t t, std::string& text);
    bool enable(std::string& text);
    bool finish_read(std::string& text) const;
    bool write_memory(kind k, uint64_t t, std::string& text);
    void erase(uint64_t t);
    void write_lock(uint64_t t);

    uint64_t busy_left(uint64_t t) const { return busy_until_ns > t ? busy_until_ns - t : 0; }
    bool read_locked() const { return state.lb1 && state.lb2; }
    uint8_t read_value(kind k) const;
};

void at90s1200::impl::pins(uint64_t t, bool new_reset, bool new_sck, bool mosi)
{
    if (!started) {
        started = true;
        reset = new_reset;
        sck = new_sck;
        if (!reset) {
            reset_low_long = true;
            sck_low_ns = t;
        }
        return;
    }
    if (new_reset != reset) {
        reset = new_reset;
        sck = new_sck;
        if (reset)
            reset_rises(t);
        else
            reset_falls(t);
        return;
    }
    if (new_sck == sck)
        return;
    sck = new_sck;
    if (reset)
        return;  // running normally: the serial interface is off
    if (sck)
        sck_rises(t, mosi);
    else
        sck_falls(t);
}

void at90s1200::impl::reset_falls(uint64_t t)
{
    reset_fall_ns = t;
    reset_low_long = false;
    bit_count = 0;
    sck_low_ns = t;
    rise_counted = false;
}

void at90s1200::impl::reset_rises(uint64_t t)
{
    if (bit_count != 0)
        log.note(t, "instruction cut short after " + std::to_string(bit_count) +
                        (bit_count == 1 ? " bit" : " bits"));
    if (erased && t < erase_end_ns)
        log.note(t, "timing violation: RESET raised " + ns(t - (erase_end_ns - ERASE_TIME_NS)) +
                        " after Chip Erase, needs " + ns(ERASE_TIME_NS));
    if (enabled)
        log.note(t, "leave programming mode");
    enabled = false;
    driving = false;
    out_of_step = false;
    erased = false;
    bit_count = 0;
}

void at90s1200::impl::sck_rises(uint64_t t, bool mosi)
{
    check_width(t, t - sck_low_ns, sck_low_rule);
    sck_rise_ns = t;
    rise_counted = true;
    if (bit_count == 0)
        frame_start_ns = t;
    uint8_t& byte = frame[bit_count / 8];
    byte = static_cast<uint8_t>(byte << 1 | (mosi ? 1 : 0));
    shift = static_cast<uint8_t>(shift << 1 | (mosi ? 1 : 0));
    ++bit_count;
    if (bit_count == 24) {
        choose_output(t);
    } else if (bit_count == 32) {
        bit_count = 0;
        complete(t);
    }
}

void at90s1200::impl::sck_falls(uint64_t t)
{
    if (rise_counted)
        check_width(t, t - sck_rise_ns, sck_high_rule);
    rise_counted = false;
    sck_low_ns = t;
    miso_bit = (shift & 0x80) != 0;
    driving = enabled;
}

// A phase too short for the chip's clock loses a bit or counts one twice.
void at90s1200::impl::check_width(uint64_t t, uint64_t width, timing_rule& rule)
{
    if (rule_kept(rule, width) || out_of_step)
        return;
    out_of_step = true;
    log.note(t, "timing violation: " + rule_text(rule, width) + "; out of step until a RESET pulse");
}

// Byte 2 of a read is in: load the shift register with what byte 3 shifts out.
// Where the chip does not answer, the echo of byte 2 stays.
void at90s1200::impl::choose_output(uint64_t t)
{
    const kind k = decode(frame);
    if (!is_read(k))
        return;
    read_data = shift;
    read_busy_ns = 0;
    if (!enabled || out_of_step || erased)
        return;
    read_busy_ns = busy_left(t);
    if (read_busy_ns != 0)
        read_data = 0xFF;
    else if (!read_locked())
        read_data = read_value(k);
    shift = read_data;
}

uint8_t at90s1200::impl::read_value(kind k) const
{
    if (k == kind::read_flash)
        return state.flash[flash_index(frame)];
    if (k == kind::read_eeprom)
        return state.eeprom[eeprom_index(frame)];
    return SIGNATURE[frame[2] & 0x03];
}

void at90s1200::impl::complete(uint64_t t)
{
    const kind k = decode(frame);
    const bool was_enabled = enabled;
    std::string text = describe(k, frame);
    bool done = false;
    if (out_of_step) {
        text += ": not carried out, out of step";
    } else if (k == kind::unknown) {
        out_of_step = true;
        text += ": out of step, nothing is carried out until a RESET pulse";
    } else if (!enabled && k != kind::enable) {
        text += ": not carried out, not in programming mode";
    } else if (erased) {
        text += ": not carried out, Chip Erase ran, needs a RESET pulse first";
    } else {
        done = carry_out(k, t, text);
    }
    taken.push_back({t, frame, done});
    log.note(t, text);
    if (enabled && !was_enabled)
        log.note(t, "enter programming mode");
}

bool at90s1200::impl::carry_out(kind k, uint64_t t, std::string& text)
{
    if (k == kind::enable)
        return enable(text);
    if (is_read(k))
        return finish_read(text);
    const uint64_t left = busy_left(t);
    if (left != 0) {
        text += ": not carried out, timing violation: chip busy for another " + ns(left);
        return false;
    }
    switch (k) {
    case kind::erase:
        erase(t);
        return true;
    case kind::write_lock:
        write_lock(t);
        return true;
    default:
        return write_memory(k, t, text);
    }
}

bool at90s1200::impl::enable(std::string& text)
{
    const uint64_t held = frame_start_ns - reset_fall_ns;
    if (!reset_low_long && held < ENABLE_RESET_NS) {
        text += ": not carried out, timing violation: RESET low " + ns(held) + ", needs at least " +
                ns(ENABLE_RESET_NS);
        return false;
    }
    enabled = true;
    return true;
}

bool at90s1200::impl::finish_read(std::string& text) const
{
    text += " -> 0x" + hex(read_data, 2);
    if (read_busy_ns != 0) {
        text += ": not carried out, timing violation: chip busy for another " + ns(read_busy_ns);
        return false;
    }
    if (read_locked()) {
        text += ": not carried out, read locked (LB1 LB2)";
        return false;
    }
    return true;
}

bool at90s1200::impl::write_memory(kind k, uint64_t t, std::string& text)
{
    if (state.lb1) {
        text += ": not carried out, write locked (LB1)";
        return false;
    }
    const uint8_t value = frame[3];
    // Flash bits only fall without an erase; EEPROM erases its byte itself.
    uint8_t& cell = k == kind::write_flash ? state.flash[flash_index(frame)] : state.eeprom[eeprom_index(frame)];
    cell = k == kind::write_flash ? static_cast<uint8_t>(cell & value) : value;
    if (cell != value)
        text += " (stored 0x" + hex(cell, 2) + ")";
    busy_until_ns = t + write_time_ns;
    return true;
}

void at90s1200::impl::erase(uint64_t t)
{
    state.flash.fill(0xFF);
    state.eeprom.fill(0xFF);
    state.lb1 = false;
    state.lb2 = false;
    erased = true;
    busy_until_ns = t + ERASE_TIME_NS;
    erase_end_ns = busy_until_ns;
}

// Lock bits can only be programmed; only Chip Erase clears them.
void at90s1200::impl::write_lock(uint64_t t)
{
    state.lb1 = state.lb1 || programs_lb1(frame);
    state.lb2 = state.lb2 || programs_lb2(frame);
    busy_until_ns = t + write_time_ns;
}

at90s1200::at90s1200(chip_state& state, event_log& log, uint32_t clock_hz)
    : self(std::make_unique<impl>(state, log, clock_hz))
{
}

at90s1200::~at90s1200() = default;

void at90s1200::pins(uint64_t time_ns, bool reset, bool sck, bool mosi) { self->pins(time_ns, reset, sck, mosi); }

miso_drive at90s1200::miso(uint64_t) const
{
    if (!self->driving)
        return miso_drive::none;
    return self->miso_bit ? miso_drive::high : miso_drive::low;
}

const std::vector<chip_instruction>& at90s1200::instructions() const { return self->taken; }

void at90s1200::end_of_run(uint64_t time_ns)
{
    report_margin(self->log, time_ns, self->sck_low_rule);
    report_margin(self->log, time_ns, self->sck_high_rule);
}

void at90s1200::set_write_time_ns(uint64_t ns) { self->write_time_ns = ns; }
