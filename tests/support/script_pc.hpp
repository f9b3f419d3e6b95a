// A PC whose port reads follow a script: for unit tests that need exact
// register values (a given timer count, a given MISO sequence).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "pc/pc_machine.hpp"

struct script_access {
    uint16_t address;
    uint8_t value;
    bool write;
};

class script_pc : public pc_machine {
public:
    // Reads of `address` return these values in turn, then `fallback`.
    std::map<uint16_t, std::deque<uint8_t>> reads;
    uint8_t fallback = 0xFF;
    // Called before each access with the number of accesses so far.
    std::function<void(size_t)> before_access;
    std::vector<script_access> log;
    int_handler vectors[256] = {};
    uint16_t bios[4] = {0x378, 0, 0, 0};

    void port_out(uint16_t address, uint8_t value) override;
    uint8_t port_in(uint16_t address) override;
    int_handler vector_get(uint8_t number) override { return vectors[number]; }
    void vector_set(uint8_t number, int_handler handler) override { vectors[number] = handler; }
    uint16_t lpt_base(unsigned n) override { return bios[n - 1]; }
    bool lpt_extended(uint16_t) const override { return false; }

    size_t count(uint16_t address, bool write) const;
};
