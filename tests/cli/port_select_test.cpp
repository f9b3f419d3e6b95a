// Port selection against BIOS tables, the port list and the usage text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "cli/port_select.hpp"
#include "link/port_lines.hpp"
#include "support/script_pc.hpp"

namespace {

struct port_select_test : ::testing::Test {
    script_pc pc;
    void SetUp() override { pc_install(&pc); }
    void TearDown() override { pc_install(nullptr); }
};

TEST_F(port_select_test, chooses_by_word_and_table)
{
    const uint16_t usual[4] = {0x378, 0x278, 0, 0};
    const uint16_t second_only[4] = {0, 0x278, 0, 0};
    const uint16_t none[4] = {0, 0, 0, 0};
    const uint16_t fourth_only[4] = {0, 0, 0, 0x3BC};
    struct {
        const uint16_t* bios;
        const char* word;
        uint16_t base;
    } cases[] = {
        {usual, "0x378", 0x378},
        {none, "0x378", 0x378},  // a typed address needs no table entry
        {none, "0x3bc", 0x3BC},
        {none, "0x12345", 0},  // more than 16 bits: no I/O address
        {none, "0x7fffffffff", 0},
        {none, "0xffff", 0xFFFF},
        {usual, "0x", 0},
        {usual, "0x0", 0},
        {none, "10x5", 10},
        {usual, "1", 0x378},
        {usual, "2", 0x278},
        {second_only, "1", 0},  // no fallback to another entry
        {usual, "3", 0},
        {usual, "378", 0},      // LPT3: its first digit from 1 to 4
        {fourth_only, "4", 0x3BC},
        {usual, "12", 0x378},
        {usual, "5", 0},
        {usual, "0", 0},
        {usual, "9", 0},
        {usual, "*", 0x378},
        {second_only, "*", 0x278},
        {fourth_only, "erase", 0x3BC},
        {none, "*", 0},
        {none, "sign", 0},
    };
    for (const auto& c : cases) {
        std::copy(c.bios, c.bios + 4, pc.bios);
        lpt_port_record port = {0x1111, 0x2222, 0, 0};
        testing::internal::CaptureStdout();
        const uint16_t base = select_port(c.word, nullptr, port);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(base, c.base) << c.word;
        if (c.base != 0) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(port.data_addr, c.base);
            EXPECT_EQ(port.ctrl_addr, static_cast<uint16_t>(c.base + 2));
        } else {
            EXPECT_EQ(out, "\n\tError: port is not detected\n") << c.word;
            EXPECT_EQ(port.data_addr, 0x1111);  // untouched
        }
        EXPECT_TRUE(pc.log.empty()) << "no port is probed";
        // As a run typed in capitals would reach it.
        std::string typed = c.word;
        for (char& ch : typed)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        char program[] = "lpt1200";
        char* argv[] = {program, typed.data(), nullptr};
        EXPECT_EQ(port_of_run(2, argv), c.base) << typed;
        EXPECT_EQ(port_of_run(1, argv), 0) << "no words: the usage text";
    }
}

TEST_F(port_select_test, a_question_mark_lists_the_table)
{
    const uint16_t bios[4] = {0x378, 0, 0xBC, 0xFFFF};
    std::copy(bios, bios + 4, pc.bios);
    for (const char* word : {"?", "?anything"}) {
        testing::internal::CaptureStdout();
        lpt_port_record port = {0, 0, 0, 0};
        EXPECT_EQ(select_port(word, nullptr, port), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\n\tLPT1: 0378\n\tLPT2: 0000\n\tLPT3: 00BC\n\tLPT4: FFFF\n");
    }
}

std::string usage_for(const char* path)
{
    char* argv[] = {const_cast<char*>(path), nullptr};
    testing::internal::CaptureStdout();
    print_usage(argv);
    return testing::internal::GetCapturedStdout();
}

// The lines the usage text always had come first, as they always read, and
// every command added since follows them the same way.
TEST(print_usage, the_whole_text)
{
    const std::string expected =
        "  SPI-programmator software for Atmel AT90S1200\n"
        "\n"
        "  Use: prog.exe [<port>] <command> [<param> ...]\n"
        "\n"
        "  <port>:  ? | n | 0x<hexnum> | *\n"
        "     ?: all LPTs info\n"
        "     n: use LPT num = 1|2|3|4\n"
        "     0x<hexnum>: set base address LPT\n"
        "     * or nothing: first available LPT\n"
        "  <command>: ERase,EE,WF,WE,RF,RE,VF,VE,LW,LR,Sign,Check,RST\n"
        "     ERASE  erase chip /flash,eeprom,lock bits/\n"
        "     EE [<adr0> [<num>]]\n"
        "        erase EEPROM /<num> bytes begin from <adr0>/\n"
        "     WF <infile> [<adr0> [<num>]]\n"
        "        write to flash /from <infile> <num> bytes begin from <adr0>/\n"
        "     WE <infile> [<adr0> [<num>]]\n"
        "        write to EEPROM /from <infile> <num> bytes begin from <adr0>/\n"
        "     RF <outfile> [<adr0> [<num>]]\n"
        "        read from flash /from <adr0> <num> bytes and write to <outfile>/\n"
        "     RE <outfile> [<adr0> [<num>]]\n"
        "        read from EEPROM /from <adr0> <num> bytes and write to <outfile>/\n"
        "     VF <infile> [<adr0> [<num>]]\n"
        "        verify flash /compare <infile> <num> bytes with flash <adr0>/\n"
        "     VE <infile> [<adr0> [<num>]]\n"
        "        verify EEPROM /compare <infile> <num> bytes with EEPROM <adr0>/\n"
        "     LW  lock write operation, read is possible\n"
        "     LR  lock read and write operations\n"
        "     SIGN  read signature\n"
        "     CHECK  check memory (empty or not)\n"
        "     RST reset chip\n"
        "     EF [<adr0> [<num>]]\n"
        "        erase EEPROM as EE does /<num> bytes begin from <adr0>/\n"
        "     PROGRAM <flashfile> [<eepromfile>]\n"
        "        check the signature, erase, write and verify in one run\n"
        "     FUSES  read fuse bytes, lock byte and calibration bytes\n"
        "     FL <value>\n"
        "        write low fuse byte /<value> 0 to 0xFF, checked by safe mode/\n"
        "     FH <value>\n"
        "        write high fuse byte /<value> 0 to 0xFF, checked by safe mode/\n"
        "     FX <value>\n"
        "        write extended fuse byte /<value> 0 to 0xFF, checked by safe mode/\n"
        "     LB <value>\n"
        "        write lock byte /<value> 0 to 0xFF/\n"
        "     DIAGNOSE  find why a setup fails /writes nothing to the chip/\n"
        "     RUN <file>\n"
        "        run the commands of <file>, a line each, in one entry /- reads standard input/\n"
        "     TERMINAL  commands typed at a prompt, in one entry /help lists them/\n"
        "     BATCH <flashfile> [<eepromfile>]\n"
        "        program chip after chip as PROGRAM does /--count, --serial, --batch-log/\n"
        "  default values: <adr0>=0, <num>=min(MEMSIZE-<adr0>,size(<infile>))\n";
    EXPECT_EQ(usage_for("C:\\TOOLS\\PROG.EXE"), expected);
}

TEST(print_usage, the_program_name)
{
    struct {
        const char* path;
        const char* line;
    } cases[] = {
        {"C:\\TOOLS\\PROG.EXE", "  Use: prog.exe [<port>]"},
        {"/usr/bin/LPT1200-sim", "  Use: /usr/bin/lpt1200-sim [<port>]"},  // only \ separates
        {"lpt1200", "  Use: lpt1200 [<port>]"},
        {"", "  Use:  [<port>]"},
    };
    for (const auto& c : cases)
        EXPECT_NE(usage_for(c.path).find(std::string("\n\n") + c.line), std::string::npos)
            << c.path;
}

}  // namespace
