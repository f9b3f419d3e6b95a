// --realtime: holds virtual time back to the wall clock, so that a run lasts
// as long as it would on a real PC.
#pragma once

#include <cstdint>

class wall_pacer {
public:
    // Virtual time 0 is now on the wall clock.
    wall_pacer();

    // Returns once the wall clock has reached `virtual_ns`. It sleeps in naps
    // of at most 10 ms and looks for a signal between them, so Ctrl-C still
    // ends the run at once.
    void wait_for(uint64_t virtual_ns) const;

private:
    uint64_t wall_ns() const;

    uint64_t start_ns;
};
