// Safe mode refuses a fuse value that leaves SPIEN unprogrammed, programs
// RSTDISBL or DWEN (each takes serial programming away: only a high-voltage
// programmer gets the chip back) or changes the bits that choose the clock
// source (CKSEL, the AT90S2343's RCEN: a clock the board may not have stops
// the chip). SPIEN is judged alike where a serial write cannot change it.
#include "cli/fuse_rules.hpp"

#include "pc/text.hpp"

std::string fuse_hex(unsigned value) { return "0x" + hex_text(value, 2); }

std::string fuses_text(const part_row& part, const fuse_set& fuses)
{
    std::string text;
    for (unsigned i = 0; i < part_fuse_layout(part).fuse_bytes; ++i)
        text += std::string(i == 0 ? "" : ", ") + FUSE_NAMES[i] + " " + fuse_hex(fuses[i]);
    return text;
}

uint8_t fuse_mask(const fuse_bit& fuse, unsigned byte)
{
    if (!fuse.present() || fuse.byte != byte)
        return 0;
    return static_cast<uint8_t>(1u << fuse.bit);
}

bool fuse_programmed(const fuse_set& fuses, const fuse_bit& fuse)
{
    return fuse.present() && (fuses[fuse.byte] & fuse_mask(fuse, fuse.byte)) == 0;
}

uint8_t fuse_compared_bits(const part_row& part, unsigned which)
{
    const part_fuses layout = part_fuse_layout(part);
    const uint8_t spien = layout.spien_written ? uint8_t{0} : fuse_mask(layout.spien, which);
    return static_cast<uint8_t>(layout.fuse_bits[which] & ~spien);
}

fuse_refusal safe_mode_refusal(const part_row& part, const fuse_set& before, const fuse_set& after)
{
    const part_fuses p = part_fuse_layout(part);
    if (!fuse_programmed(after, p.spien))
        return {p.spien.byte, "SPIEN unprogrammed switches serial programming off"};
    if (fuse_programmed(after, p.rstdisbl) && !fuse_programmed(before, p.rstdisbl))
        return {p.rstdisbl.byte,
                "RSTDISBL programmed makes RESET a port pin: serial programming can no longer be entered"};
    if (fuse_programmed(after, p.dwen) && !fuse_programmed(before, p.dwen))
        return {p.dwen.byte,
                "DWEN programmed gives RESET to debugWIRE: serial programming can no longer be entered"};
    const unsigned was = before[FUSE_LOW] & p.cksel_mask;
    const unsigned now = after[FUSE_LOW] & p.cksel_mask;
    if (was != now)
        return {FUSE_LOW, std::string(p.cksel_name).append(" ").append(fuse_hex(now)) +
                              " selects another clock source than the chip runs on (" + p.cksel_name + " " +
                              fuse_hex(was) + "): without that clock the chip stops"};
    return {FUSE_LOW, ""};
}
