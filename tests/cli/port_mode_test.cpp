// An ECP port left in ECP mode, on the simulator: the run sets PS/2 mode
// before it drives a line, and puts ECP mode back at its end, after the
// lines' last change, on a normal end, after a failure and through a
// signal; a port in standard mode, or whose ECR is not listed, is left alone.
#include <csignal>
#include <string>

#include "cli/sim_run_test.hpp"

namespace {

const std::string TO_PS2 = "port: mode ECP (ECR 75) set to PS/2 (ECR 35)";
const std::string TO_ECP = "port: mode PS/2 (ECR 35) set to ECP (ECR 75)";

struct port_mode_test : sim_run_test {};

TEST_F(port_mode_test, TheRunSetsPs2AndPutsEcpBackOnEveryWayOut)
{
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {"sign", {}, {"sign"}, "\n\tChip  : 1E 90 01, rc=00, Ok.\n"},
        {"Init error", {"--short-sck-after", "0"}, {"sign"}, "\n\tInit error\n"},
        {"syntax", {}, {"wf"}, "\n\tError: command syntax\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = {"--ecp", "--log"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const sim_run r = run(c.words, options);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(occurrences(r.err, TO_PS2), 1u) << r.err;
        EXPECT_EQ(occurrences(r.err, TO_ECP), 1u) << r.err;
        // PS/2 before anything the chip saw, ECP back after all of it: only
        // the chip's closing lines follow.
        EXPECT_TRUE(r.err.starts_with("         0.001000 ms  " + TO_PS2)) << r.err;
        const size_t after = r.err.find('\n', r.err.find(TO_ECP));
        for (size_t at = after + 1; at < r.err.size(); at = r.err.find('\n', at) + 1) {
            const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
            EXPECT_TRUE(line.find("narrowest") != std::string::npos || line.ends_with("end of run") ||
                        line.starts_with("lpt1200-sim: "))
                << line;
        }
    }
}

TEST_F(port_mode_test, ASignalPutsTheModeBackToo)
{
    write_file("big.bin", bytes(1024, 0x42));
    const sim_run r = run_sim_interrupted({"--chip", chip, "--ecp", "--realtime", "--log", "wf", "big.bin"},
                                          SIGTERM, "Write Program Memory", 10, {}, dir.path);
    EXPECT_EQ(r.status, 143);
    EXPECT_EQ(occurrences(r.err, TO_ECP), 1u) << r.err;
    EXPECT_GT(r.err.find(TO_ECP), r.err.rfind("Write Program Memory"));
}

TEST_F(port_mode_test, DiagnoseReportsTheMode)
{
    const sim_run r = run({"diagnose"}, {"--ecp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n\tPort at 0x0378 ... Ok, status 7F.\n\tPort mode (ECR at 0x077A) ... ECP, set to PS/2"
                         " for the run and back at its end.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(run({"diagnose"}).out.find("Port mode"), std::string::npos);
}

}  // namespace
