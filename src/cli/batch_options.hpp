// The batch command's options (--count, --batch-log, --serial, --serial-burn) and the serial
// number's layout in the chip: where it goes, how many bytes, how written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum serial_format { SERIAL_LE, SERIAL_BE, SERIAL_ASCII, SERIAL_BCD };

struct serial_spec {
    bool given = false;
    bool eeprom = true;  // false: flash
    uint32_t address = 0;
    unsigned bytes = 0;
    serial_format format = SERIAL_LE;
    uint64_t start = 1;
    uint64_t step = 1;
};

struct batch_options_record {
    uint64_t count = 0;    // good chips before the loop ends; 0: no end
    std::string log;       // empty: no log
    serial_spec serial;
    bool serial_burn = false;  // a chip that fails once its number was written uses it up
};

// The option rows' actions, each filling its field of `options`.
int option_count(batch_options_record& options, const std::string& value, std::string& error);
int option_log(batch_options_record& options, const std::string& value, std::string& error);
int option_serial(batch_options_record& options, const std::string& value, std::string& error);
int option_serial_burn(batch_options_record& options, const std::string& value, std::string& error);

// The largest number `spec` holds in its bytes.
uint64_t serial_largest(const serial_spec& spec);
// `number` as `spec` writes it, spec.bytes long; it must not exceed
// serial_largest.
std::vector<uint8_t> serial_bytes(const serial_spec& spec, uint64_t number);
