// Whole runs of the built lpt1200-sim choosing the part: --part ? lists the
// table, a name it lacks is refused before anything runs, and --part auto
// takes the part from the signature or refuses one it does not know.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/sim_run_test.hpp"

namespace {

using parts_run_test = sim_run_test;

TEST_F(parts_run_test, the_list_names_every_part_with_its_signature_and_sizes)
{
    const sim_run r = run({}, {"--part", "?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "PART        SIGNATURE  FLASH  EEPROM\n"
                     "at90s1200   1E 90 01   1024      64  (default)\n"
                     "at90s2313   1E 91 01   2048     128\n"
                     "at90s8515   1E 93 01   8192     512\n"
                     "attiny12    1E 90 05   1024      64\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(chip)) << "the list touches no chip";
}

TEST_F(parts_run_test, a_part_the_table_lacks_is_refused_before_the_run)
{
    const sim_run r = run({"sign"}, {"--part", "at90s9999"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lpt1200-sim: --part: 'at90s9999' is no part this programmer knows "
                     "(--part ? lists them)\n");
    EXPECT_FALSE(std::filesystem::exists(chip));
}

// The default part and the part named in any case are the same run.
TEST_F(parts_run_test, the_default_named_or_found_by_its_signature_runs_as_without_the_option)
{
    write_file("in.bin", bytes(1024, 0x5A));
    const std::string plain = out({"wf", "in.bin"});
    for (const char* part : {"at90s1200", "AT90S1200", "auto"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(out({"erase"}, {"--part", part}), out({"erase"}));
        EXPECT_EQ(out({"wf", "in.bin"}, {"--part", part}), plain);
        EXPECT_EQ(out({"rf", "back.bin"}, {"--part", part}),
                  "\n\tData read: adr0=0, num=1024 ... Ok.\n\tSave data to file \"back.bin\" ... Ok.\n");
        EXPECT_EQ(read_file("back.bin"), bytes(1024, 0x5A));
    }
}

// A read-locked chip answers its signature's indexes, no part's signature.
TEST_F(parts_run_test, auto_refuses_a_signature_it_does_not_know_and_leaves_the_chip)
{
    write_file("in.bin", bytes(64, 0x11));
    out({"we", "in.bin"});
    out({"lr"});
    const bytes before = read_file("chip");
    const sim_run r = run({"ee"}, {"--part", "auto"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n\tError: unknown part\n");
    EXPECT_EQ(r.err, "lpt1200-sim: --part auto: the signature 00 01 02 is no part this programmer "
                     "knows (--part ? lists them)\n");
    EXPECT_EQ(read_file("chip"), before);
}

}  // namespace
