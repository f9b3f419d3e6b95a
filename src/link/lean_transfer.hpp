// The lean serial transfer: each bit in the fewest port accesses that keep
// SCK's phases as long as the chip needs, beside the transfer whose every
// access is fixed (spi.cpp). A phase is counted in port accesses, whose
// least time is measured once on the run's clock; SCK is read back by the
// reads that fill its high phases (once a transfer where none need be), MISO
// read once a bit.
#pragma once

#include <cstdint>
#include <span>

#include "link/link_context.hpp"

// From now on the lean transfer, each phase at least `part_phase_ns` unless
// a delay says otherwise; the first call measures a port access.
void spi_lean_use(link_context& link, uint32_t part_phase_ns);
// From now on the fixed transfer.
void spi_exact_use(link_context& link);
// Each phase of the lean transfer at least `us` microseconds, the accesses
// in it counted; 0: as long as the part needs.
void spi_lean_delay(link_context& link, uint32_t us);

// How long each phase lasts at least, in picoseconds, as measured.
uint64_t spi_lean_phase_ps(link_context& link);

// Bits `first` to `end` - 1, as spi_transfer_part moves them.
[[nodiscard]] int lean_transfer(link_context& link, std::span<const uint8_t> tx, std::span<uint8_t> rx,
                                uint16_t first, uint16_t end);
