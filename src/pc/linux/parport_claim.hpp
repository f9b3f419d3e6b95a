// The claim of the kernel's parport device for the chosen port, so that no
// printer driver moves the lines while the programmer drives them.
#pragma once

#include <cstdint>
#include <string>

// The device node (dev/parport<n> under `root`) of the lowest-numbered
// kernel parport whose base address is `base`; empty when there is none.
std::string parport_device_for(const std::string& root, uint16_t base);

enum parport_claim_status {
    PARPORT_CLAIMED = 0,
    // No device, or one this process may not open or claim: the run goes on
    // without it.
    PARPORT_UNCLAIMED = 1,
    // The kernel refused the claim because another program holds the port;
    // `message` names the device and the kernel's answer.
    PARPORT_BUSY = 2,
};

// Claims that device for the rest of the process, exclusively where no other
// driver shares the port, and releases it at exit.
parport_claim_status parport_claim(const std::string& root, uint16_t base, std::string& message);
