// The mode of an ECP port, which its extended control register (ECR) sets:
// in its FIFO modes the data register's writes go to a FIFO, not the pins,
// so a run sets the port to PS/2 mode and puts the mode found back at its
// end. Only a port whose extended registers the platform lists is touched.
#pragma once

#include <cstdint>

// The ECR's mode field (bits 7 to 5).
enum ecr_mode : uint8_t {
    ECR_STANDARD = 0,
    ECR_PS2 = 1,
    ECR_FIFO = 2,
    ECR_ECP = 3,
    ECR_EPP = 4,
    ECR_TEST = 6,
    ECR_CONFIG = 7,
};

// What port_mode_take found.
struct port_mode_record {
    bool extended;  // the port has an ECR the run may touch
    uint8_t found;  // its value at the start of the run
    bool changed;   // the run set PS/2 mode, and puts `found` back at its end
};

// A port in a mode other than standard or PS/2 is set to PS/2 for the run;
// its ECR as found is written back on every way out, a signal's included.
// Returns what it found.
port_mode_record port_mode_take(uint16_t base);

uint8_t ecr_mode_of(uint8_t ecr);
// "standard", "PS/2", "FIFO", "ECP", "EPP", "test", "configuration", "reserved".
const char* ecr_mode_name(uint8_t mode);
