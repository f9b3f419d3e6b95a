// A strict reader of the dump's tokens: declarations, then timestamps, the
// initial $dumpvars block and scalar changes; anything else is an error.
#include "support/vcd_reader.hpp"

#include <sstream>

namespace {

// The tokens up to the next $end, joined by single spaces.
bool until_end(std::istringstream& in, std::string& text)
{
    text.clear();
    std::string token;
    while (in >> token) {
        if (token == "$end")
            return true;
        text += (text.empty() ? "" : " ") + token;
    }
    return false;
}

int fail(std::string& error, const std::string& text)
{
    error = text;
    return 1;
}

int declaration(std::istringstream& in, const std::string& keyword, vcd_file& file,
                std::map<std::string, std::string>& names, std::string& error)
{
    std::string text;
    if (!until_end(in, text))
        return fail(error, keyword + " without $end");
    if (keyword == "$timescale") {
        file.timescale = text;
    } else if (keyword == "$scope") {
        file.scopes.push_back(text);
    } else if (keyword == "$var") {
        std::istringstream var(text);
        std::string type, id, name;
        unsigned width = 0;
        if (!(var >> type >> width >> id >> name) || type != "wire")
            return fail(error, "bad $var: " + text);
        names[id] = name;
        file.wires.push_back(name);
        file.widths.push_back(width);
    } else if (keyword != "$upscope" && keyword != "$version" && keyword != "$comment" &&
               keyword != "$date") {
        return fail(error, "unknown declaration " + keyword);
    }
    return 0;
}

int value(const std::string& token, const std::map<std::string, std::string>& names, bool& level,
          std::string& wire, std::string& error)
{
    auto it = names.find(token.substr(1));
    if ((token[0] != '0' && token[0] != '1') || it == names.end())
        return fail(error, "bad value change " + token);
    level = token[0] == '1';
    wire = it->second;
    return 0;
}

}  // namespace

int vcd_parse(const std::string& text, vcd_file& file, std::string& error)
{
    file = vcd_file{};
    std::map<std::string, std::string> names;
    std::istringstream in(text);
    std::string token;
    bool defined = false;
    bool in_dumpvars = false;
    uint64_t now = 0;
    while (in >> token) {
        if (!defined) {
            if (token == "$enddefinitions") {
                std::string rest;
                if (!until_end(in, rest))
                    return fail(error, "$enddefinitions without $end");
                defined = true;
            } else if (declaration(in, token, file, names, error) != 0) {
                return 1;
            }
            continue;
        }
        if (token[0] == '#') {
            now = std::stoull(token.substr(1));
            file.stamps.push_back(now);
        } else if (token == "$dumpvars") {
            in_dumpvars = true;
        } else if (token == "$end" && in_dumpvars) {
            in_dumpvars = false;
        } else {
            bool level = false;
            std::string wire;
            if (value(token, names, level, wire, error) != 0)
                return 1;
            if (in_dumpvars)
                file.initial[wire] = level;
            else
                file.changes.push_back({now, wire, level});
        }
    }
    if (!defined)
        return fail(error, "no $enddefinitions");
    return 0;
}

std::map<std::string, bool> vcd_levels_at(const vcd_file& file, uint64_t time_ns)
{
    std::map<std::string, bool> levels = file.initial;
    for (const vcd_change& c : file.changes) {
        if (c.time_ns > time_ns)
            break;
        levels[c.wire] = c.level;
    }
    return levels;
}

std::vector<spi_byte> vcd_spi_bytes(const vcd_file& file)
{
    std::vector<spi_byte> bytes;
    std::map<std::string, bool> levels = file.initial;
    spi_byte current{0, 0, 0, 0, 0};
    unsigned bits = 0;
    for (size_t i = 0; i < file.changes.size();) {
        const uint64_t t = file.changes[i].time_ns;
        const bool sck_before = levels["SCK"];
        for (; i < file.changes.size() && file.changes[i].time_ns == t; ++i)
            levels[file.changes[i].wire] = file.changes[i].level;
        if (!sck_before && levels["SCK"]) {
            if (bits == 0)
                current = {0, 0, t, 0, 0};
            current.mosi = static_cast<uint8_t>(current.mosi << 1 | (levels["MOSI"] ? 1 : 0));
            current.miso = static_cast<uint8_t>(current.miso << 1 | (levels["MISO"] ? 1 : 0));
            current.last_rise_ns = t;
            if (++bits == 8) {
                bits = 0;
                bytes.push_back(current);
            }
        } else if (sck_before && !levels["SCK"] && bits == 0 && !bytes.empty() &&
                   bytes.back().last_fall_ns == 0) {
            bytes.back().last_fall_ns = t;
        }
    }
    return bytes;
}
