// Reads a value change dump as the simulator writes it (1-bit wires, one
// scope), and decodes SPI mode 0 from its SCK, MOSI and MISO wires, as a logic
// analyzer would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct vcd_change {
    uint64_t time_ns;
    std::string wire;
    bool level;
};

struct vcd_file {
    std::string timescale;                // the text between $timescale and $end
    std::vector<std::string> scopes;      // "module adapter", ...
    std::vector<std::string> wires;       // in the order declared
    std::vector<unsigned> widths;         // of each wire
    std::map<std::string, bool> initial;  // the $dumpvars at time 0
    std::vector<vcd_change> changes;      // everything after, in file order
    std::vector<uint64_t> stamps;         // every timestamp, in file order
};

// 0: `file` holds the dump. 1: `error` says what is malformed.
int vcd_parse(const std::string& text, vcd_file& file, std::string& error);

// The levels once every change up to and including `time_ns` is applied.
std::map<std::string, bool> vcd_levels_at(const vcd_file& file, uint64_t time_ns);

// One byte decoded on the wires: MOSI and MISO sampled at each rising edge of
// SCK (all changes at that instant applied), most significant bit first.
struct spi_byte {
    uint8_t mosi;
    uint8_t miso;
    uint64_t first_rise_ns;
    uint64_t last_rise_ns;
    uint64_t last_fall_ns;  // 0 when SCK had not fallen after the last bit
};

std::vector<spi_byte> vcd_spi_bytes(const vcd_file& file);
